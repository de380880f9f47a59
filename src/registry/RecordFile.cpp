#include "RecordFile.hpp"

#include "ByteTextCore.hpp"

#include <algorithm>

namespace registry {

namespace {

// What ends each line of the text.
constexpr char16_t lineFeed = u'\n';
constexpr char16_t carriageReturn = u'\r';

} // namespace

QByteArray recordBytesFromText(QStringView text) {
    // The text already breaks its lines with CR LF, and a CR or LF on its own is
    // part of a line, so every unit is encoded as it stands; only a last line
    // without a break gets one.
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
        out = encodeInto(text.sliced(start, end - start), out);
        start = end;
    }
    if (!text.isEmpty() && !text.endsWith(u"\r\n")) {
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
    // A byte gives at most one code unit and a CR LF two, so the text fits in as
    // many units as bytes; a lone CR or LF becomes two units, for which the
    // text grows as it must (a file of LF-ended lines needs a few per cent).
    QString text(bytes.size() + bytes.size() / 16 + 2, Qt::Uninitialized);
    auto* begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        // A line is decoded with room for all the bytes left, and its break after it.
        const qsizetype used = out - begin;
        const qsizetype needed = used + (end - p) + 2;
        if (needed > text.size()) {
            text.resize(std::max(needed, text.size() + text.size() / 2));
            begin = reinterpret_cast<char16_t*>(text.data());
            out = begin + used;
        }
        const char* const lineEnd = decodeLineInto(p, end, out);
        if (lineEnd == end) {
            break;
        }
        *out++ = carriageReturn;
        *out++ = lineFeed;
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
