#include "harness/ByteDecoding.hpp"

#include "registry/ByteTextCore.hpp"

namespace harness {

QString decodeBytes(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    auto* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        p = registry::decodeLineInto(p, end, out);
        if (p != end) {
            *out++ = char16_t(*p++);
        }
    }
    text.truncate(out - begin);
    return text;
}

} // namespace harness
