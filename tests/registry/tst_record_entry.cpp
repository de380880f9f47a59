/*
 * Plays the steps a user takes in Add mode on a register held in memory, and compares the whole
 * text left at the end with the text expected. Each case fills a fresh InMemoryLines, and run
 * turns its steps one by one into calls of startRecord, openRecord and appendToy, each working on
 * what the step before left. Opening a number moves its record to the end of the register or
 * starts a new one there, and toys picked afterwards extend that record, so the order of the steps
 * matters.
 */
#include "QtPrinters.hpp"
#include "harness/InMemoryLines.hpp"
#include "registry/RecordEntry.hpp"

#include <gtest/gtest.h>
#include <vector>

using namespace registry;
using harness::InMemoryLines;

namespace {

// One user step of Add mode: "add" enters the mode, "#<n>" enters a number,
// "=<toy>" picks a toy ("=" alone is the blank entry).
void run(LineList& records, QStringView step) {
    if (step == u"add") {
        startRecord(records);
    } else if (step.startsWith(u'#')) {
        // Only the marker is cut off; the rest goes on as typed, so "# 7" opens the number " 7"
        // with its space, and "#" alone the empty number.
        openRecord(records, step.sliced(1));
    } else if (step.startsWith(u'=')) {
        // No record number is passed: the toy goes to the record the steps before have opened.
        appendToy(records, step.sliced(1));
    } else {
        // FAIL returns from this function only. The test is marked as failed, but its loop still
        // plays the steps that follow.
        FAIL() << "unknown step";
    }
}

// The texts are views and not copies, so they must point at something that outlives the tests, as
// the string literals below do.
struct EntryCase {
    const char* name;
    QStringView before;
    std::vector<QStringView> steps;
    QStringView after;
};

class RecordEntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(RecordEntryTest, BuildsTheRegister) {
    InMemoryLines records(GetParam().before);
    for (const QStringView step : GetParam().steps) {
        run(records, step);
    }
    // Spaces, line breaks and the order of records are all part of the comparison.
    EXPECT_EQ(records.text(), GetParam().after.toString());
}

// A toy is added with a space before it, and the blank entry adds a single space: "Preschool-12:"
// becomes "Preschool-12: kukly", then "Preschool-12: kukly lego", then the same with a space at
// the end. A record closed that way and reopened thus gets two spaces before its next toy. A toy
// is left out when its name already stands anywhere in the line, even in the header, as in
// "Preschool-lego:". Of two equal headers the last is reopened.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordEntryTest,
    testing::Values(
        EntryCase{"NewRecordWithTwoToys",
                  u"",
                  {u"add", u"#12", u"=kukly", u"=lego", u"="},
                  u"Preschool-12: kukly lego \r\n"},
        EntryCase{"SameToyTwiceAppendsOnce",
                  u"",
                  {u"add", u"#3", u"=kukly", u"=kukly"},
                  u"Preschool-3: kukly\r\n"},
        // A number is one record's number, not a piece of another's.
        EntryCase{"OneDoesNotReopenTwelve",
                  u"Preschool-1: kukly \r\nPreschool-12: lego \r\n",
                  {u"add", u"#1"},
                  u"Preschool-12: lego \r\nPreschool-1: kukly \r\n"},
        EntryCase{"TwoDoesNotReopenTwelve",
                  u"Preschool-1: kukly \r\nPreschool-12: lego \r\n",
                  {u"add", u"#2", u"=lego"},
                  u"Preschool-1: kukly \r\nPreschool-12: lego \r\nPreschool-2: lego\r\n"},
        EntryCase{"TwelveReopensTwelve",
                  u"Preschool-12: lego \r\nPreschool-1: kukly \r\n",
                  {u"add", u"#12", u"=kubiky"},
                  u"Preschool-1: kukly \r\nPreschool-12: lego  kubiky\r\n"},
        EntryCase{"UnknownNumberStartsRecord",
                  u"Preschool-1: kukly \r\nPreschool-12: lego \r\n",
                  {u"add", u"#3"},
                  u"Preschool-1: kukly \r\nPreschool-12: lego \r\nPreschool-3:\r\n"},
        EntryCase{"ReopenFromTopKeepsOthersInOrder",
                  u"Preschool-1: kukly \r\nPreschool-2: lego \r\nPreschool-3: kubiky \r\n",
                  {u"add", u"#1", u"=lego"},
                  u"Preschool-2: lego \r\nPreschool-3: kubiky \r\nPreschool-1: kukly  lego\r\n"},
        EntryCase{"ReopensTheLastOfTwoEqualHeaders",
                  u"Preschool-4: kukly \r\nPreschool-4: lego \r\nPreschool-5:\r\n",
                  {u"add", u"#4"},
                  u"Preschool-4: kukly \r\nPreschool-5:\r\nPreschool-4: lego \r\n"},
        EntryCase{"EmptyNumberStartsEmptyHeader", u"", {u"add", u"#"}, u"Preschool-:\r\n"},
        EntryCase{"EmptyNumberReopensEmptyHeader",
                  u"Preschool-: lego \r\nPreschool-7:\r\n",
                  {u"add", u"#"},
                  u"Preschool-7:\r\nPreschool-: lego \r\n"},
        EntryCase{"NumberIsTakenAsTyped",
                  u"Preschool-7: lego \r\n",
                  {u"add", u"# 7"},
                  u"Preschool-7: lego \r\nPreschool- 7:\r\n"},
        EntryCase{"ToyNameAsNumberIsANewRecord",
                  u"Preschool-1: lego \r\n",
                  {u"add", u"#lego"},
                  u"Preschool-1: lego \r\nPreschool-lego:\r\n"},
        EntryCase{"HeaderHoldingToyNameAppendsNothing",
                  u"",
                  {u"add", u"#lego", u"=lego"},
                  u"Preschool-lego:\r\n"},
        EntryCase{"ReopenedAndClosedTwiceEndsWithTwoSpaces",
                  u"",
                  {u"add", u"#9", u"=lego", u"=", u"add", u"#9", u"="},
                  u"Preschool-9: lego  \r\n"},
        EntryCase{"TypedLineTakesPartInSearch",
                  u"Preschool-8: kukly from the box\r\n",
                  {u"add", u"#8", u"=lego"},
                  u"Preschool-8: kukly from the box lego\r\n"},
        EntryCase{"LastLineWithoutBreakGetsOwnLine",
                  u"Preschool-1: kukly ",
                  {u"add", u"#2"},
                  u"Preschool-1: kukly \r\nPreschool-2:\r\n"},
        EntryCase{"TextInAnyScriptIsKept",
                  u"",
                  {u"add", u"#\u0434\u0435\u0442\u0441\u0430\u0434", u"=kukly"},
                  u"Preschool-\u0434\u0435\u0442\u0441\u0430\u0434: kukly\r\n"},
        // A byte-order mark before the first record stays at the start of the
        // text; the record behind it is found, and found again once moved.
        EntryCase{"MarkedFirstRecordIsReopened",
                  u"\uFEFFPreschool-1: kukly \r\nPreschool-2: lego \r\n",
                  {u"add", u"#1", u"=lego", u"=", u"add", u"#1", u"=kubiky"},
                  u"\uFEFFPreschool-2: lego \r\nPreschool-1: kukly  lego  kubiky\r\n"},
        EntryCase{"MarkedOnlyRecordIsReopenedInPlace",
                  u"\uFEFFPreschool-1: kukly \r\n",
                  {u"add", u"#1", u"=lego"},
                  u"\uFEFFPreschool-1: kukly  lego\r\n"},
        EntryCase{"MarkOnlyCountsAtTheStartOfTheText",
                  u"Preschool-2: lego \r\n\uFEFFPreschool-1: kukly \r\n",
                  {u"add", u"#1"},
                  u"Preschool-2: lego \r\n\uFEFFPreschool-1: kukly \r\nPreschool-1:\r\n"},
        // Nothing to extend once the user emptied the box: the toy is dropped.
        EntryCase{"ToyOnEmptiedBoxIsDropped", u"", {u"=kukly", u"="}, u""}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// The closing colon keeps "Preschool-1:" from matching the beginning of "Preschool-12:", on which
// the cases about reopening the right number depend.
TEST(RecordEntry, HeaderIsPrefixNumberColon) {
    EXPECT_EQ(recordHeader(u"12"), QStringLiteral("Preschool-12:"));
    // An empty number is not refused; it gives a header of its own, which can be reopened like
    // others.
    EXPECT_EQ(recordHeader(u""), QStringLiteral("Preschool-:"));
}

} // namespace
