#include "QtPrinters.hpp"
#include "registry/ByteText.hpp"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace registry;

namespace {

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values) {
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

QString unitsOf(std::initializer_list<char16_t> units) {
    QString text;
    for (const char16_t unit : units) {
        text.append(QChar(unit));
    }
    return text;
}

// The text a byte outside any valid UTF-8 sequence decodes to.
QChar escapeOf(int byte) {
    return QChar(char16_t(0xDC00 + byte));
}

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString text;
};

void PrintTo(const DecodeCase& decodeCase, std::ostream* os) {
    *os << decodeCase.name;
}

std::string caseName(const testing::TestParamInfo<DecodeCase>& info) {
    return info.param.name;
}

TEST(ByteText, EverySingleByteDecodesAndRoundTrips) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const QByteArray bytes = bytesOf({byte});
        const QString text = decodeText(bytes);
        EXPECT_EQ(text, QString(byte < 0x80 ? QChar(char16_t(byte)) : escapeOf(byte)));
        EXPECT_EQ(encodeText(text), bytes);
    }
}

TEST(ByteText, AllByteValuesInOneBufferRoundTrip) {
    QByteArray ascending;
    QByteArray descending;
    for (int byte = 0; byte < 256; ++byte) {
        ascending.append(static_cast<char>(byte));
        descending.prepend(static_cast<char>(byte));
    }
    for (const QByteArray& bytes : {ascending, descending}) {
        const QString text = decodeText(bytes);
        // No two neighbouring values form a valid sequence, so each byte stays one unit.
        ASSERT_EQ(text.size(), 256);
        for (qsizetype index = 0; index < bytes.size(); ++index) {
            const int byte = static_cast<uchar>(bytes[index]);
            EXPECT_EQ(text[index], byte < 0x80 ? QChar(char16_t(byte)) : escapeOf(byte)) << byte;
        }
        EXPECT_EQ(encodeText(text), bytes);
    }
}

class InvalidUtf8 : public testing::TestWithParam<DecodeCase> {};

TEST_P(InvalidUtf8, DecodesToEscapesAndRoundTrips) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(decodeText(c.bytes), c.text);
    EXPECT_EQ(encodeText(c.text), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    ByteText, InvalidUtf8,
    testing::Values(
        DecodeCase{"OverlongTwoBytes", bytesOf({0xC0, 0x80}), unitsOf({0xDCC0, 0xDC80})},
        DecodeCase{"OverlongTwoBytesHighest", bytesOf({0xC1, 0xBF}), unitsOf({0xDCC1, 0xDCBF})},
        DecodeCase{"OverlongThreeBytes", bytesOf({0xE0, 0x80, 0x80}),
                   unitsOf({0xDCE0, 0xDC80, 0xDC80})},
        DecodeCase{"OverlongThreeBytesHighest", bytesOf({0xE0, 0x9F, 0xBF}),
                   unitsOf({0xDCE0, 0xDC9F, 0xDCBF})},
        DecodeCase{"OverlongFourBytes", bytesOf({0xF0, 0x8F, 0xBF, 0xBF}),
                   unitsOf({0xDCF0, 0xDC8F, 0xDCBF, 0xDCBF})},
        DecodeCase{"EncodedHighSurrogate", bytesOf({0xED, 0xA0, 0x80}),
                   unitsOf({0xDCED, 0xDCA0, 0xDC80})},
        DecodeCase{"EncodedLowSurrogateOfAnEscape", bytesOf({0xED, 0xB2, 0x80}),
                   unitsOf({0xDCED, 0xDCB2, 0xDC80})},
        DecodeCase{"EncodedLastSurrogate", bytesOf({0xED, 0xBF, 0xBF}),
                   unitsOf({0xDCED, 0xDCBF, 0xDCBF})},
        DecodeCase{"BeyondLastCodePoint", bytesOf({0xF4, 0x90, 0x80, 0x80}),
                   unitsOf({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
        DecodeCase{"LeadByteF5", bytesOf({0xF5, 0x80, 0x80, 0x80}),
                   unitsOf({0xDCF5, 0xDC80, 0xDC80, 0xDC80})},
        DecodeCase{"TruncatedAtEnd", bytesOf({0xE2, 0x82}), unitsOf({0xDCE2, 0xDC82})},
        DecodeCase{"TruncatedBeforeAscii", bytesOf({0xE2, 0x82, 'A'}),
                   unitsOf({0xDCE2, 0xDC82, u'A'})},
        DecodeCase{"TruncatedBeforeValidSequence", bytesOf({0xE2, 0xE2, 0x82, 0xAC}),
                   unitsOf({0xDCE2, 0x20AC})},
        DecodeCase{"TruncatedFourBytes", bytesOf({0xF0, 0x9F, 0x98}),
                   unitsOf({0xDCF0, 0xDC9F, 0xDC98})},
        DecodeCase{"TruncatedFourBytesBeforeAscii", bytesOf({0xF0, 0x9F, 0x98, 'z'}),
                   unitsOf({0xDCF0, 0xDC9F, 0xDC98, u'z'})},
        DecodeCase{"TwoByteLeadAtEnd", bytesOf({'a', 0xC3}), unitsOf({u'a', 0xDCC3})},
        DecodeCase{"LoneContinuation", bytesOf({0x80}), unitsOf({0xDC80})},
        DecodeCase{"ContinuationsBetweenAscii", bytesOf({'a', 0x80, 0xBF, 'b'}),
                   unitsOf({u'a', 0xDC80, 0xDCBF, u'b'})},
        DecodeCase{"ExtraContinuationAfterValid", bytesOf({0xC3, 0xA9, 0xA9}),
                   unitsOf({0x00E9, 0xDCA9})},
        DecodeCase{"ByteFE", bytesOf({0xFE}), unitsOf({0xDCFE})},
        DecodeCase{"ByteFF", bytesOf({0xFF}), unitsOf({0xDCFF})},
        DecodeCase{"ByteOrderMarkOfUtf16", bytesOf({0xFF, 0xFE, 'a', 0x00}),
                   unitsOf({0xDCFF, 0xDCFE, u'a', 0x0000})}),
    caseName);

class ValidUtf8 : public testing::TestWithParam<DecodeCase> {};

TEST_P(ValidUtf8, DecodesAsUtf8AndRoundTrips) {
    const DecodeCase& c = GetParam();
    const QString text = decodeText(c.bytes);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(text, QString::fromUtf8(c.bytes));
    EXPECT_EQ(encodeText(text), c.bytes);
    EXPECT_EQ(encodeText(c.text), c.text.toUtf8());
}

INSTANTIATE_TEST_SUITE_P(
    ByteText, ValidUtf8,
    testing::Values(
        DecodeCase{"Empty", QByteArray(), QString()},
        DecodeCase{"Ascii", QByteArray("Preschool toys: ball, cube"),
                   QStringLiteral("Preschool toys: ball, cube")},
        DecodeCase{"Nul", bytesOf({'a', 0x00, 'b'}), unitsOf({u'a', 0x0000, u'b'})},
        DecodeCase{"Cyrillic", QByteArray("\xD0\xBC\xD1\x8F\xD1\x87"), QStringLiteral(u"мяч")},
        DecodeCase{"Cjk", QByteArray("\xE7\x8E\xA9\xE5\x85\xB7"), QStringLiteral(u"玩具")},
        DecodeCase{"Emoji", QByteArray("\xF0\x9F\xA7\xB8"), unitsOf({0xD83E, 0xDDF8})},
        DecodeCase{"MixedScripts",
                   QByteArray("ball \xD0\xBC\xD1\x8F\xD1\x87 \xE7\x90\x83 \xF0\x9F\x8F\x80"),
                   QStringLiteral(u"ball мяч 球 🏀")},
        DecodeCase{"First2Byte", bytesOf({0xC2, 0x80}), unitsOf({0x0080})},
        DecodeCase{"NoBreakSpace", bytesOf({0xC2, 0xA0}), unitsOf({0x00A0})},
        DecodeCase{"Last2Byte", bytesOf({0xDF, 0xBF}), unitsOf({0x07FF})},
        DecodeCase{"First3Byte", bytesOf({0xE0, 0xA0, 0x80}), unitsOf({0x0800})},
        DecodeCase{"BeforeLineSeparator", bytesOf({0xE2, 0x80, 0xA7}), unitsOf({0x2027})},
        DecodeCase{"AfterParagraphSeparator", bytesOf({0xE2, 0x80, 0xAA}), unitsOf({0x202A})},
        DecodeCase{"VerticalTab", bytesOf({0x0B}), unitsOf({0x000B})},
        DecodeCase{"FormFeed", bytesOf({0x0C}), unitsOf({0x000C})},
        DecodeCase{"NextLine", bytesOf({0xC2, 0x85}), unitsOf({0x0085})},
        DecodeCase{"BeforeSurrogates", bytesOf({0xED, 0x9F, 0xBF}), unitsOf({0xD7FF})},
        DecodeCase{"AfterSurrogates", bytesOf({0xEE, 0x80, 0x80}), unitsOf({0xE000})},
        DecodeCase{"BeforeNoncharacters", bytesOf({0xEF, 0xB7, 0x8F}), unitsOf({0xFDCF})},
        DecodeCase{"ThirdNoncharacter", bytesOf({0xEF, 0xB7, 0x92}), unitsOf({0xFDD2})},
        DecodeCase{"ReplacementCharacter", bytesOf({0xEF, 0xBF, 0xBD}), unitsOf({0xFFFD})},
        DecodeCase{"Last3Byte", bytesOf({0xEF, 0xBF, 0xBF}), unitsOf({0xFFFF})},
        DecodeCase{"First4Byte", bytesOf({0xF0, 0x90, 0x80, 0x80}), unitsOf({0xD800, 0xDC00})},
        DecodeCase{"PairWithEscapeRangeLow", bytesOf({0xF0, 0x90, 0x82, 0x80}),
                   unitsOf({0xD800, 0xDC80})},
        DecodeCase{"LastCodePoint", bytesOf({0xF4, 0x8F, 0xBF, 0xBF}), unitsOf({0xDBFF, 0xDFFF})}),
    caseName);

class BreakLikeUtf8 : public testing::TestWithParam<DecodeCase> {};

TEST_P(BreakLikeUtf8, KeepsItsBytesAsEscapes) {
    const DecodeCase& c = GetParam();
    const QString text = decodeText(c.bytes);
    EXPECT_EQ(text, c.text);
    for (const char16_t breakUnit : {u'\u2028', u'\u2029', u'\uFDD0', u'\uFDD1'}) {
        EXPECT_FALSE(text.contains(QChar(breakUnit))) << unsigned{breakUnit};
    }
    EXPECT_EQ(encodeText(text), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    ByteText, BreakLikeUtf8,
    testing::Values(
        DecodeCase{"ParagraphSeparator", bytesOf({0xE2, 0x80, 0xA9}),
                   unitsOf({0xDCE2, 0xDC80, 0xDCA9})},
        DecodeCase{"LineSeparator", bytesOf({0xE2, 0x80, 0xA8}), unitsOf({0xDCE2, 0xDC80, 0xDCA8})},
        DecodeCase{"LineSeparatorInARecord",
                   QByteArray("Preschool-1: lego \xE2\x80\xA8Preschool-2: kukly "),
                   QStringLiteral("Preschool-1: lego ") + unitsOf({0xDCE2, 0xDC80, 0xDCA8}) +
                       QStringLiteral("Preschool-2: kukly ")},
        DecodeCase{"NoncharacterFDD0", bytesOf({0xEF, 0xB7, 0x90}),
                   unitsOf({0xDCEF, 0xDCB7, 0xDC90})},
        DecodeCase{"NoncharacterFDD1", bytesOf({0xEF, 0xB7, 0x91}),
                   unitsOf({0xDCEF, 0xDCB7, 0xDC91})},
        DecodeCase{"AmongText", bytesOf({'a', 0xE2, 0x80, 0xA9, 0xD0, 0xBC, 0xEF, 0xB7, 0x91, 'b'}),
                   unitsOf({u'a', 0xDCE2, 0xDC80, 0xDCA9, 0x043C, 0xDCEF, 0xDCB7, 0xDC91, u'b'})},
        DecodeCase{"AfterTruncatedLead", bytesOf({0xE2, 0xE2, 0x80, 0xA9}),
                   unitsOf({0xDCE2, 0xDCE2, 0xDC80, 0xDCA9})}),
    caseName);

struct EncodeCase {
    const char* name;
    QString text;
    QByteArray bytes;
};

void PrintTo(const EncodeCase& encodeCase, std::ostream* os) {
    *os << encodeCase.name;
}

std::string encodeCaseName(const testing::TestParamInfo<EncodeCase>& info) {
    return info.param.name;
}

class EncodeText : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeText, GivesExpectedBytes) {
    EXPECT_EQ(encodeText(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    ByteText, EncodeText,
    testing::Values(
        EncodeCase{"TypedNoBreakSpace", QStringLiteral(u"toy\u00A0box"),
                   QByteArray("toy\xC2\xA0"
                              "box")},
        EncodeCase{"TypedLineSeparator", QStringLiteral(u"a\u2028b"),
                   QByteArray("a\xE2\x80\xA8"
                              "b")},
        EncodeCase{"Pair", unitsOf({0xD83D, 0xDE00}), bytesOf({0xF0, 0x9F, 0x98, 0x80})},
        EncodeCase{"PairWithEscapeRangeLow", unitsOf({0xDBFF, 0xDCFF}),
                   bytesOf({0xF4, 0x8F, 0xB3, 0xBF})},
        EncodeCase{"Escapes", unitsOf({0xDC80, u'a', 0xDCFF}), bytesOf({0x80, 'a', 0xFF})},
        EncodeCase{"LoneHighSurrogate", unitsOf({u'a', 0xD800, u'b'}),
                   bytesOf({'a', 0xED, 0xA0, 0x80, 'b'})},
        EncodeCase{"HighSurrogateAtEnd", unitsOf({0xDBFF}), bytesOf({0xED, 0xAF, 0xBF})},
        EncodeCase{"HighSurrogateBeforeEscape", unitsOf({0xD800, 0xD800, 0xDC80}),
                   bytesOf({0xED, 0xA0, 0x80, 0xF0, 0x90, 0x82, 0x80})},
        EncodeCase{"LowSurrogateBelowEscapes", unitsOf({0xDC7F}), bytesOf({0xED, 0xB1, 0xBF})},
        EncodeCase{"LowSurrogateAboveEscapes", unitsOf({0xDD00}), bytesOf({0xED, 0xB4, 0x80})},
        EncodeCase{"ParagraphSeparator", unitsOf({0x2029}), bytesOf({0xE2, 0x80, 0xA9})}),
    encodeCaseName);

// A character that is not ASCII must be found at every place of a longer run
// of ASCII, including the ones that would pass for ASCII if only some of their
// bits were looked at: what a faster path for plain text would get wrong.
TEST(ByteText, NonAsciiAtEveryOffsetOfAsciiRun) {
    const std::vector<DecodeCase> inserts = {
        {"first two-byte character", bytesOf({0xC2, 0x80}), unitsOf({0x0080})},
        {"Latin-1 letter", bytesOf({0xC3, 0xA9}), unitsOf({0x00E9})},
        {"Cyrillic letter", bytesOf({0xD1, 0x8F}), unitsOf({0x044F})},
        {"emoji", bytesOf({0xF0, 0x9F, 0xA7, 0xB8}), unitsOf({0xD83E, 0xDDF8})},
        {"invalid byte", bytesOf({0xFF}), unitsOf({0xDCFF})},
        {"lone continuation", bytesOf({0x80}), unitsOf({0xDC80})},
    };
    const QString run = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDEF");
    for (const DecodeCase& insert : inserts) {
        for (qsizetype offset = 0; offset <= run.size(); ++offset) {
            SCOPED_TRACE(testing::Message() << insert.name << " at " << offset);
            QString text = run;
            text.insert(offset, insert.text);
            QByteArray bytes = run.toLatin1();
            bytes.insert(offset, insert.bytes);
            EXPECT_EQ(decodeText(bytes), text);
            EXPECT_EQ(encodeText(text), bytes);
        }
    }
}

TEST(ByteText, RandomByteStringsRoundTrip) {
    std::mt19937 random(20240611);
    // Random bytes seldom form valid sequences, so pieces of valid UTF-8 are mixed in.
    const std::vector<QByteArray> pieces = {
        QByteArray("\xD0\xBC"),         QByteArray("\xE7\x8E\xA9"), QByteArray("\xF0\x9F\xA7\xB8"),
        QByteArray("\xE2\x80\xA9"),     QByteArray("\xEF\xB7\x90"), QByteArray("\xED\xA0\x80"),
        QByteArray("\xF4\x8F\xBF\xBF"), QByteArray("\r\n"),         QByteArray("\xE2\x80\xA8"),
    };
    std::uniform_int_distribution<int> lengthOf(0, 64);
    std::uniform_int_distribution<int> byteOf(0, 255);
    std::uniform_int_distribution<std::size_t> pieceOf(0, pieces.size() - 1);
    std::bernoulli_distribution takePiece(0.3);
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes;
        for (int count = lengthOf(random); count > 0; --count) {
            if (takePiece(random)) {
                bytes += pieces[pieceOf(random)];
            } else {
                bytes += static_cast<char>(byteOf(random));
            }
        }
        const QString text = decodeText(bytes);
        ASSERT_EQ(encodeText(text), bytes) << round;
        ASSERT_FALSE(text.contains(QChar::ParagraphSeparator)) << round;
        ASSERT_FALSE(text.contains(QChar::LineSeparator)) << round;
    }
}

// Text made of characters the record box can hold (no escapes, no lone
// surrogates, no break characters) comes back from its bytes unchanged.
TEST(ByteText, RandomTextRoundTripsThroughUtf8) {
    std::mt19937 random(7);
    std::uniform_int_distribution<char32_t> bmp(0x20, 0xFFFD);
    std::uniform_int_distribution<char32_t> astral(0x10000, 0x10FFFF);
    std::bernoulli_distribution takeAstral(0.2);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        for (int count = 0; count < 40; ++count) {
            char32_t codePoint = takeAstral(random) ? astral(random) : bmp(random);
            if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint == 0x2028 ||
                codePoint == 0x2029 || codePoint == 0xFDD0 || codePoint == 0xFDD1) {
                codePoint = u'x';
            }
            text.append(QString::fromUcs4(&codePoint, 1));
        }
        const QByteArray bytes = encodeText(text);
        ASSERT_EQ(bytes, text.toUtf8()) << round;
        ASSERT_EQ(decodeText(bytes), text) << round;
    }
}

} // namespace
