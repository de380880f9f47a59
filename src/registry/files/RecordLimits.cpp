#include "registry/files/RecordLimits.hpp"

#include <algorithm>
#include <cstring>

namespace registry {

namespace {

// The first `wanted` byte in [from, end), or end.
const char* nextByte(const char* from, const char* end, char wanted) noexcept {
    const void* found = std::memchr(from, wanted, std::size_t(end - from));
    return found != nullptr ? static_cast<const char*>(found) : end;
}

} // namespace

RecordShape shapeOfRecordBytes(QByteArrayView bytes) noexcept {
    RecordShape shape;
    shape.fileBytes = bytes.size();
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // The next CR and the next LF are each looked for once, with memchr, and
    // kept until the walk passes them: files break with one kind or with CR LF.
    const char* nextCr = nextByte(p, end, '\r');
    const char* nextLf = nextByte(p, end, '\n');
    while (p != end) {
        const char* const lineEnd = std::min(nextCr, nextLf);
        ++shape.lines;
        shape.longestLine = std::max<qint64>(shape.longestLine, lineEnd - p);
        if (lineEnd == end) {
            shape.fileBytes += 2; // the save ends the last line
            break;
        }
        if (*lineEnd == '\r' && lineEnd + 1 != end && lineEnd[1] == '\n') {
            p = lineEnd + 2;
            nextLf = nextByte(p, end, '\n');
        } else {
            p = lineEnd + 1;
            ++shape.fileBytes; // a lone CR or LF is saved as CR LF
            if (*lineEnd == '\n') {
                nextLf = nextByte(p, end, '\n');
            }
        }
        if (nextCr < p) {
            nextCr = nextByte(p, end, '\r');
        }
    }
    return shape;
}

bool fitsRecordBox(const RecordShape& shape) noexcept {
    return shape.fileBytes <= RecordBoxCapacity && shape.lines <= RecordBoxLineCapacity &&
           shape.longestLine <= RecordBoxLineLength;
}

} // namespace registry
