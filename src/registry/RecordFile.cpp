#include "RecordFile.hpp"

#include "ByteTextCore.hpp"

#include <algorithm>

namespace registry {

namespace {

// What separates the lines of the text, and what ends them in the file.
constexpr char16_t lineSeparator = QChar::ParagraphSeparator;

} // namespace

QByteArray recordBytesFromText(QStringView text) {
    // Each separator becomes CR LF as the text is encoded, in one pass; only a
    // last line without a separator gets a break.
    //
    // Plain text needs about a byte per unit, so the buffer starts at that and
    // grows only before a piece that might not fit (no unit takes more than
    // three bytes): sizing the text exactly first would walk it twice.
    constexpr qsizetype pieceSize = 4096;
    QByteArray bytes(text.size() + text.size() / 16 + 2, Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = std::min(start + pieceSize, text.size());
        // A surrogate pair is encoded whole, so no piece ends between its halves.
        if (end < text.size() && QChar::isHighSurrogate(text[end - 1].unicode())) {
            ++end;
        }
        const qsizetype used = out - bytes.constData();
        const qsizetype room = used + 3 * (end - start) + 2;
        if (room > bytes.size()) {
            bytes.resize(std::max(room, 2 * bytes.size()));
            out = bytes.data() + used;
        }
        out = encodeRecordInto(text.sliced(start, end - start), out);
        start = end;
    }
    if (!text.isEmpty() && text.back() != lineSeparator) {
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

QString textFromRecordBytes(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return {};
    }
    // A byte gives at most one code unit and a break one, so the text fits in
    // as many units as bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    auto* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        const char* const lineEnd = decodeLineInto(p, end, out);
        if (lineEnd == end) {
            break;
        }
        *out++ = lineSeparator;
        p = lineEnd + 1;
        if (*lineEnd == '\r' && p != end && *p == '\n') {
            ++p;
        }
    }
    text.truncate(out - begin);
    if (text.size() < bytes.size() - bytes.size() / 8) {
        text.squeeze();
    }
    return text;
}

} // namespace registry
