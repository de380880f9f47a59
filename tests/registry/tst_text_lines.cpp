/*
 * Checks how InMemoryLines cuts a text into lines at CR LF and how edits made through LineList
 * change that text. The split and edit tests are table-driven: each row becomes a test that builds
 * a fresh list, so rows share no state. Results are read back through count(), line() and text(),
 * which ties the lines to the exact characters kept. The last two tests cover indexes outside the
 * list and the search from the end.
 */
#include "QtPrinters.hpp"
#include "harness/InMemoryLines.hpp"
#include "registry/Errors.hpp"

#include <gtest/gtest.h>
#include <vector>

using namespace registry;
using harness::InMemoryLines;

using namespace Qt::StringLiterals;

namespace {

// Reads through the LineList interface alone, so a count() that is too large shows up as an error
// from line().
std::vector<QString> linesOf(const LineList& list) {
    std::vector<QString> lines;
    for (qsizetype index = 0; index < list.count(); ++index) {
        lines.push_back(list.line(index));
    }
    return lines;
}

struct SplitCase {
    QStringView text;
    std::vector<QString> lines;
};

class TextLinesSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(TextLinesSplitTest, BreakAtEndEndsLastLine) {
    const InMemoryLines list(GetParam().text);
    EXPECT_EQ(list.count(), static_cast<qsizetype>(GetParam().lines.size()));
    EXPECT_EQ(linesOf(list), GetParam().lines);
    for (qsizetype i = 0; i < list.count(); ++i) {
        EXPECT_EQ(list.line(i), GetParam().lines[static_cast<std::size_t>(i)]);
    }
    // A missing last break must not be added: "A\r\nB" gives the same two lines as "A\r\nB\r\n",
    // and only text() tells them apart.
    EXPECT_EQ(list.text(), GetParam().text.toString()) << "the text is kept as it was";
}

// A break ends a line and does not start another, so empty text has no lines, a lone CR LF has one
// empty line and "A\r\nB\r\n" has two, not three. CR or LF by itself stays inside the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLinesSplitTest,
    testing::Values(SplitCase{u"", {}}, SplitCase{u"A\r\nB\r\n", {u"A"_s, u"B"_s}},
                    SplitCase{u"A\r\nB", {u"A"_s, u"B"_s}}, SplitCase{u"\r\n", {QString()}},
                    SplitCase{u"\r\n\r\n", {QString(), QString()}},
                    SplitCase{u"A\rB\nC\r\n", {u"A\rB\nC"_s}},
                    SplitCase{u"Preschool-1: kukly lego velosiped mashinky konstructor piramidy "
                              u"kubiky and a long note typed by hand\r\n",
                              {u"Preschool-1: kukly lego velosiped mashinky konstructor piramidy "
                               u"kubiky and a long note typed by hand"_s}}));

// An edit applied to a list, and the text the list holds afterwards.
struct EditCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    QStringView before;
    void (*edit)(LineList&);
    QStringView after;
};

class TextLinesEditTest : public testing::TestWithParam<EditCase> {};

TEST_P(TextLinesEditTest, EditsOneLine) {
    InMemoryLines list(GetParam().before);
    GetParam().edit(list);
    EXPECT_EQ(list.text(), GetParam().after.toString());
}

// append() first closes an open last line, so "A" plus X gives "A\r\nX\r\n". replace() leaves the
// breaks alone: "A\r\nB" becomes "A\r\nC", still without one at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLinesEditTest,
    testing::Values(EditCase{"AppendToEmpty", u"", [](LineList& l) { l.append(u"X"_s); }, u"X\r\n"},
                    EditCase{"AppendAfterBreak", u"A\r\n", [](LineList& l) { l.append(u"X"_s); },
                             u"A\r\nX\r\n"},
                    EditCase{"AppendAfterLineWithoutBreak", u"A",
                             [](LineList& l) { l.append(u"X"_s); }, u"A\r\nX\r\n"},
                    EditCase{"AppendEmptyLine", u"A\r\n", [](LineList& l) { l.append(QString()); },
                             u"A\r\n\r\n"},
                    EditCase{"ReplaceKeepsCount", u"A\r\nB\r\n",
                             [](LineList& l) { l.replace(1, u"C"_s); }, u"A\r\nC\r\n"},
                    EditCase{"ReplaceLastWithoutBreak", u"A\r\nB",
                             [](LineList& l) { l.replace(1, u"C"_s); }, u"A\r\nC"},
                    EditCase{"RemoveFirst", u"A\r\nB\r\nC\r\n", [](LineList& l) { l.remove(0); },
                             u"B\r\nC\r\n"},
                    EditCase{"RemoveMiddle", u"A\r\nB\r\nC\r\n", [](LineList& l) { l.remove(1); },
                             u"A\r\nC\r\n"},
                    EditCase{"RemoveLastWithoutBreak", u"A\r\nB", [](LineList& l) { l.remove(1); },
                             u"A\r\n"},
                    EditCase{"RemoveOnlyLine", u"A\r\n", [](LineList& l) { l.remove(0); }, u""}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(InMemoryLines, IndexOutsideTheListIsAnError) {
    InMemoryLines list(u"A\r\n");
    for (const qsizetype index : {qsizetype{-1}, qsizetype{1}}) {
        try {
            (void)list.line(index);
            FAIL() << "line(" << index << ") did not throw";
        } catch (const registry::Error& error) {
            EXPECT_EQ(error.message(), QStringLiteral("List index out of bounds (%1)").arg(index));
        }
    }
    EXPECT_THROW(list.replace(1, u"X"_s), registry::Error);
    EXPECT_THROW(list.remove(-1), registry::Error);
    // The refused edits must leave the text untouched.
    EXPECT_EQ(list.text(), u"A\r\n"_s);
}

TEST(InMemoryLines, FindLastWalksFromTheEnd) {
    const InMemoryLines list(u"P-1: a\r\nb P-1:\r\nP-1: c\r\nd\r\n");
    EXPECT_EQ(list.findLastStartingWith(u"P-1:"), 2) << "the last line that begins with it";
    EXPECT_EQ(list.findLastStartingWith(u"P-2:"), -1);
    EXPECT_EQ(InMemoryLines(u"P-1: a\r\nb").findLastStartingWith(u"P-1:"), 0);
}

} // namespace
