#include "registry/files/RecordFile.hpp"

#include "registry/ByteTextBuffers.hpp"

#include <algorithm>
#include <utility>

namespace registry {

namespace {

// What separates the lines of the text, and what ends them in the file.
constexpr char16_t lineSeparator = QChar::ParagraphSeparator;

// The file's shape, counted as the text is encoded: each separator ends a
// line. A CR or LF in the text, which the record box never holds, is a break
// in the file too, and then the file is measured afresh.
class ShapeTally {
public:
    void lineEndsAt(qsizetype lineEnd) {
        ++shape_.lines;
        shape_.longestLine = std::max<qint64>(shape_.longestLine, lineEnd - lineStart_);
        lineStart_ = lineEnd + 2;
    }
    void sawBreakByte() { measureAfresh_ = true; }

    [[nodiscard]] RecordShape shapeOf(const QByteArray& bytes) const {
        if (measureAfresh_) {
            return shapeOfRecordBytes(bytes);
        }
        RecordShape shape = shape_;
        shape.fileBytes = bytes.size();
        return shape;
    }

private:
    RecordShape shape_;
    qsizetype lineStart_ = 0;
    bool measureAfresh_ = false;
};

// Encodes text to out as encodeInto does, but each separator as CR LF, and
// tallies the lines; base is where the file's bytes begin.
char* encodeRecordRun(QStringView text, char* out, const char* base, ShapeTally& tally) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t unit = *p;
        if (unit < 0x80) {
            // Both come before every printable unit: one test passes those.
            if (unit <= u'\r' && (unit == u'\r' || unit == u'\n')) {
                tally.sawBreakByte();
            }
            *out++ = static_cast<char>(unit);
            ++p;
        } else if (unit == lineSeparator) {
            tally.lineEndsAt(out - base);
            *out++ = '\r';
            *out++ = '\n';
            ++p;
        } else {
            // One unit, or a surrogate pair whole.
            const qsizetype units =
                QChar::isHighSurrogate(unit) && end - p > 1 && QChar::isLowSurrogate(p[1]) ? 2 : 1;
            out = encodeInto(QStringView(p, units), out);
            p += units;
        }
    }
    return out;
}

} // namespace

RecordBytes recordBytesAndShapeFromText(QStringView text) {
    // Each separator becomes CR LF as the text is encoded, in one pass that
    // also measures the file; only a last line without a separator gets a break.
    //
    // Plain text needs about a byte per unit, so the buffer starts at that and
    // grows only before a piece that might not fit (no unit takes more than
    // three bytes): sizing the text exactly first would walk it twice. Room
    // for one piece more keeps the buffer of a plain text (ASCII, lines of 16
    // units or more) from growing before its last pieces, whatever its length.
    constexpr qsizetype pieceSize = 4096;
    ShapeTally tally;
    QByteArray bytes(text.size() + text.size() / 16 + 3 * pieceSize + 2, Qt::Uninitialized);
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
        out = encodeRecordRun(text.sliced(start, end - start), out, bytes.constData(), tally);
        start = end;
    }
    if (!text.isEmpty() && text.back() != lineSeparator) {
        tally.lineEndsAt(out - bytes.constData());
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.truncate(out - bytes.constData());
    const RecordShape shape = tally.shapeOf(bytes);
    return {std::move(bytes), shape};
}

QString textFromRecordBytes(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return {};
    }
    // A break takes one code unit, CR LF as well as CR or LF alone.
    QString text = decodeLines(bytes, [](const char* at, const char* end, char16_t*& out) {
        *out++ = lineSeparator;
        const char* const next = at + 1;
        return *at == '\r' && next != end && *next == '\n' ? next + 1 : next;
    });
    if (text.size() < bytes.size() - bytes.size() / 8) {
        text.squeeze();
    }
    return text;
}

} // namespace registry
