// Bytes of a record file to text and back: nothing may be lost, and the text
// must never hold a character the text document takes for a block break.

#include "FuzzCheck.hpp"
#include "registry/ByteText.hpp"
#include "registry/ByteTextBuffers.hpp"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QUtf8StringView>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace registry;

namespace {

bool isBreakInDocument(char32_t codePoint) {
    return codePoint == 0x2028 || codePoint == 0x2029 || codePoint == 0xFDD0 || codePoint == 0xFDD1;
}

// A well-formed UTF-8 sequence, after the table of well-formed byte sequences
// of the Unicode standard: the lead byte fixes the length and the range of
// the second byte; every later byte is 80..BF.
struct SequenceForm {
    unsigned char leadLow, leadHigh, secondLow, secondHigh;
    int length;
};

constexpr SequenceForm sequenceForms[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
    {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// The length of the well-formed sequence at bytes[at] and its code point, or 0.
int wellFormedAt(QByteArrayView bytes, qsizetype at, char32_t& codePoint) {
    const auto byte = [&](qsizetype i) {
        return static_cast<unsigned char>(bytes[at + i]);
    };
    for (const SequenceForm& form : sequenceForms) {
        if (byte(0) < form.leadLow || byte(0) > form.leadHigh) {
            continue;
        }
        if (bytes.size() - at < form.length || byte(1) < form.secondLow ||
            byte(1) > form.secondHigh) {
            return 0;
        }
        codePoint = byte(0) & (0x7F >> form.length);
        for (int i = 1; i < form.length; ++i) {
            if ((byte(i) & 0xC0) != 0x80) {
                return 0;
            }
            codePoint = codePoint << 6 | (byte(i) & 0x3F);
        }
        return form.length;
    }
    return 0;
}

// What decodeText promises, one byte or sequence at a time: ASCII as itself,
// a well-formed sequence as its character unless the text document would take
// it for a break, and any other byte as U+DC80 + (byte - 0x80).
QString referenceDecode(QByteArrayView bytes) {
    QString text;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        char32_t codePoint = 0;
        const int length = lead < 0x80 ? 0 : wellFormedAt(bytes, at, codePoint);
        if (lead < 0x80) {
            text += QChar(char16_t{lead});
            ++at;
        } else if (length > 0 && !isBreakInDocument(codePoint)) {
            if (QChar::requiresSurrogates(codePoint)) {
                text += QChar(QChar::highSurrogate(codePoint));
                text += QChar(QChar::lowSurrogate(codePoint));
            } else {
                text += QChar(static_cast<char16_t>(codePoint));
            }
            at += length;
        } else {
            text += QChar(static_cast<char16_t>(0xDC00 + lead));
            ++at;
        }
    }
    return text;
}

bool holdsBreakInDocument(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar unit) { return isBreakInDocument(unit.unicode()); });
}

// Text any user could type or paste: every surrogate is part of a pair.
bool isWellFormedUtf16(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return false;
        }
    }
    return true;
}

// Bytes to text and back.
void checkBytes(QByteArrayView bytes) {
    const QString text = decodeText(bytes);
    FUZZ_CHECK(!holdsBreakInDocument(text));
    FUZZ_CHECK(text.size() <= bytes.size());
    FUZZ_CHECK_EQ(encodeText(text), bytes.toByteArray());
    FUZZ_CHECK_EQ(text, referenceDecode(bytes));
    FUZZ_CHECK(encodedSize(text) == bytes.size());

    // Valid UTF-8 without break-like characters decodes as Qt decodes it, a
    // leading byte order mark kept as a character like any other.
    if (QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8()) {
        QStringDecoder utf8Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString utf8 = utf8Decoder(bytes);
        if (!holdsBreakInDocument(utf8)) {
            FUZZ_CHECK_EQ(text, utf8);
        }
    }

    // The buffer forms, on buffers of exactly the promised size so that any
    // write past them is caught.
    const auto units = std::make_unique<char16_t[]>(static_cast<std::size_t>(bytes.size()) + 1);

    // Up to the first line break, as the record file reads a line.
    const qsizetype lineLength =
        std::find_if(bytes.begin(), bytes.end(),
                     [](char byte) { return byte == '\r' || byte == '\n'; }) -
        bytes.begin();
    char16_t* lineOut = units.get();
    const char* const stop = decodeLineInto(bytes.data(), bytes.data() + bytes.size(), lineOut);
    FUZZ_CHECK(stop == bytes.data() + lineLength);
    FUZZ_CHECK_EQ(QStringView(units.get(), lineOut),
                  QStringView(decodeText(bytes.first(lineLength))));

    const auto encoded = std::make_unique<char[]>(static_cast<std::size_t>(bytes.size()) + 1);
    const char* const encodedEnd = encodeInto(text, encoded.get());
    FUZZ_CHECK_EQ(QByteArrayView(encoded.get(), encodedEnd), bytes);
}

// Text, as the record box holds it, to bytes and back.
void checkText(QStringView text) {
    const QByteArray bytes = encodeText(text);
    FUZZ_CHECK(encodedSize(text) == bytes.size());
    const auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(bytes.size()) + 1);
    const char* const end = encodeInto(text, buffer.get());
    FUZZ_CHECK_EQ(QByteArrayView(buffer.get(), end), QByteArrayView(bytes));

    // The bytes written are read back as bytes that are written the same.
    FUZZ_CHECK_EQ(encodeText(decodeText(bytes)), bytes);

    // Typed text is UTF-8 on file and comes back as it was.
    if (isWellFormedUtf16(text) && !holdsBreakInDocument(text)) {
        FUZZ_CHECK_EQ(bytes, text.toUtf8());
        FUZZ_CHECK_EQ(decodeText(bytes), text.toString());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkBytes(bytes);

    // The same input read as UTF-16 code units, for the other direction.
    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    if (!text.isEmpty()) {
        std::memcpy(text.data(), data, static_cast<std::size_t>(text.size()) * sizeof(char16_t));
    }
    checkText(text);
    return 0;
}
