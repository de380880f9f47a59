/*
 * Checks a substring search that reports one-based positions, with 0 for no match, and an in-place
 * delete that takes a one-based position on the same scale. Each runs over its own table of cases.
 */
#include "registry/TextPos.hpp"

#include <gtest/gtest.h>

using namespace registry;

namespace {

struct TextPosCase {
    QStringView needle;
    QStringView text;
    qsizetype position;
};

class TextPosTest : public testing::TestWithParam<TextPosCase> {};

TEST_P(TextPosTest, FindsFirstOccurrenceOneBased) {
    const TextPosCase& c = GetParam();
    EXPECT_EQ(TextPos(c.needle, c.text), c.position);
}

// An empty needle is never found, even in an empty text. Case matters but word bounds do not: lego
// matches at 1 inside legoland. In "Preschool-12:" ten units precede the digit 1, hence 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextPosTest,
    testing::Values(TextPosCase{u"", u"abc", 0}, TextPosCase{u"b", u"", 0},
                    TextPosCase{u"", u"", 0}, TextPosCase{u"1", u"Preschool-12:", 11},
                    TextPosCase{u"abc", u"abc", 1}, TextPosCase{u"c", u"abc", 3},
                    TextPosCase{u"lego", u"legoland lego", 1},
                    TextPosCase{u"Lego", u"Preschool-1: lego ", 0}, TextPosCase{u"abcd", u"abc", 0},
                    // Text kept from bytes that are not UTF-8 compares code unit by code unit.
                    TextPosCase{u"\xDCFF", u"a\xDCFE\xDCFF", 3}));

struct DeleteCase {
    QStringView text;
    qsizetype position;
    qsizetype count;
    QStringView result;
};

class DeleteCharsTest : public testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteCharsTest, DeletesFromOneBasedPosition) {
    const DeleteCase& c = GetParam();
    QString text = c.text.toString();
    deleteChars(text, c.position, c.count);
    EXPECT_EQ(text, c.result.toString());
}

// A count past the end is cut short, so deleting 5 from position 3 of "abc" leaves "ab". Positions
// 0 and 4 lie outside "abc" and change nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteCharsTest,
    testing::Values(DeleteCase{u" kubiky lego", 2, 6, u"  lego"}, DeleteCase{u"abc", 3, 5, u"ab"},
                    DeleteCase{u"abc", 0, 1, u"abc"}, DeleteCase{u"abc", 4, 1, u"abc"},
                    DeleteCase{u"abc", 1, 0, u"abc"}, DeleteCase{u"a  b", 2, 1, u"a b"}));

} // namespace
