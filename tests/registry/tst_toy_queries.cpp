/*
 * Checks the three toy questions against a table of record texts with their exact expected
 * answers, spaces included. Each text goes through InMemoryLines, is turned by presenceOf() into a
 * ToyPresence, and is asked about by number through askQuery(). The same rows are then put to
 * harness::walkedAnswer(), which takes the lines themselves, so both ways must agree on each row.
 * The last tests cover numbers that choose no question or lie past the last one.
 */
#include "QtPrinters.hpp"
#include "harness/InMemoryLines.hpp"
#include "harness/WalkedAnswers.hpp"
#include "registry/Errors.hpp"
#include "registry/LineFactsIndex.hpp"
#include "registry/ToyQueries.hpp"

#include <QString>
#include <QStringView>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace registry;
using harness::InMemoryLines;

namespace {

constexpr QStringView fullQuestion = u"Full toys list in all preschool ";
constexpr QStringView presentQuestion = u"Present in all preschool ";
constexpr QStringView absentQuestion = u"No present in all preschool ";

constexpr QStringView noToys = u"no any toys ";
// Lists the toys in catalogue order, the order in which toys of a single line are reported however
// they were typed.
constexpr QStringView everyToy = u" kubiky konstructor kukly mashinky lego piramidy velosiped ";

struct QueryCase {
    const char* name;
    QStringView records; // CR LF separated, as the record file holds them
    QStringView fullAnswer;
    // Toys found in every line, in catalogue order. The text ends in two spaces when velosiped,
    // the last of the catalogue, is not among the toys listed, and in one when it is: " lego  "
    // but " kukly velosiped ". noToys replaces the whole text when nothing qualifies.
    QStringView presentAnswer;
    // Toys found in no line, with the same order and end spaces as presentAnswer.
    QStringView absentAnswer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// QueryCase; a failure then shows the row's name rather than its raw bytes.
void PrintTo(const QueryCase& c, std::ostream* out) {
    *out << c.name;
}

// What the questions see of the records, as the window keeps it: what each
// line holds.
ToyPresence presenceOf(const InMemoryLines& records) {
    std::vector<LineFacts> facts;
    for (qsizetype line = 0; line < records.count(); ++line) {
        facts.push_back(factsOf(records.line(line)));
    }
    LineFactsIndex index;
    index.assign(facts);
    // Lines without toys are counted too: the empty lines in EmptyLinesAmongRecords keep lego from
    // being in all.
    return index.presence(records.count());
}

// A toy counts wherever its lowercase name occurs inside a line: legoland holds lego, and
// Preschool-lego counts too, but KUKLY does not, nor does a name split by a line break. With no
// lines at all, every toy is both in all lines and in none, so EmptyList expects everyToy twice.
const QueryCase queryCases[] = {
    {"TwoPreschools", u"Preschool-1: kukly lego \r\nPreschool-2: lego kubiky \r\n",
     u" kukly lego kubiky ", u" lego  ", u" konstructor mashinky piramidy velosiped "},
    {"EmptyList", u"", noToys, everyToy, everyToy},
    {"LineWithoutToys", u"Preschool-5:\r\n", noToys, noToys, everyToy},
    {"EveryToySomewhere",
     u"Preschool-1: kubiky konstructor kukly\r\nPreschool-2: mashinky lego piramidy velosiped\r\n",
     everyToy, noToys, noToys},
    {"TypedWordHoldingToy", u"legoland\r\n", u" lego ", u" lego  ",
     u" kubiky konstructor kukly mashinky piramidy velosiped "},
    {"NonCatalogueOrderInLine", u"Preschool-1: velosiped lego kubiky\r\n",
     u" kubiky lego velosiped ", u" kubiky lego velosiped ",
     u" konstructor kukly mashinky piramidy  "},
    {"ToysFirstMetInLaterLines",
     u"Preschool-1: piramidy mashinky\r\nPreschool-2: lego kubiky piramidy\r\n"
     u"Preschool-3: kukly\r\n",
     u" mashinky piramidy kubiky lego kukly ", noToys, u" konstructor velosiped "},
    {"CommonToysOfTwoLines",
     u"Preschool-1: lego kukly velosiped\r\nPreschool-2: velosiped kukly\r\n",
     u" kukly lego velosiped ", u" kukly velosiped ", u" kubiky konstructor mashinky piramidy  "},
    {"EmptyLinesAmongRecords", u"Preschool-1: lego\r\n\r\nPreschool-3: lego kukly\r\n\r\n",
     u" lego kukly ", noToys, u" kubiky konstructor mashinky piramidy velosiped "},
    {"AllToysInOneLine",
     u"Preschool-7: velosiped piramidy lego mashinky kukly konstructor kubiky \r\n", everyToy,
     everyToy, noToys},
    {"AllToysInOneLineOfTwo",
     u"Preschool-1: mashinky\r\nPreschool-2: velosiped piramidy lego mashinky kukly konstructor "
     u"kubiky\r\n",
     u" mashinky kubiky konstructor kukly lego piramidy velosiped ", u" mashinky  ", noToys},
    {"UppercaseDoesNotCount", u"Preschool-8: Lego KUKLY Kubiky\r\n", noToys, noToys, everyToy},
    {"LastLineWithoutBreak", u"Preschool-1: kukly\r\nPreschool-2: kukly mashinky",
     u" kukly mashinky ", u" kukly  ", u" kubiky konstructor lego piramidy velosiped "},
    {"ToysRunTogether", u"kuklykubikyy lelego\r\n", u" kubiky kukly lego ", u" kubiky kukly lego  ",
     u" konstructor mashinky piramidy velosiped "},
    {"ToySplitByLineBreak", u"Preschool-1: kuk\r\nly\r\n", noToys, noToys, everyToy},
    {"ToyInHeader", u"Preschool-lego: kukly\r\n", u" kukly lego ", u" kukly lego  ",
     u" kubiky konstructor mashinky piramidy velosiped "},
    {"NonLatinText", u"Детский сад-9: кукли lego\r\n", u" lego ", u" lego  ",
     u" kubiky konstructor kukly mashinky piramidy velosiped "},
    {"ToyAtLineEnd", u"Preschool-1: velosiped\r\nPreschool-2: kubiky velosiped",
     u" velosiped kubiky ", u" velosiped ", u" konstructor kukly mashinky lego piramidy  "},
};

class ToyQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ToyQueryTest, FullToysList) {
    const InMemoryLines records(GetParam().records);
    const auto result = askQuery(1, presenceOf(records));
    // Stops the test here, as reading through an empty result below would be undefined behaviour.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->question, fullQuestion.toString());
    EXPECT_EQ(result->answer, GetParam().fullAnswer.toString());
}

TEST_P(ToyQueryTest, PresentInAll) {
    const InMemoryLines records(GetParam().records);
    const auto result = askQuery(2, presenceOf(records));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->question, presentQuestion.toString());
    EXPECT_EQ(result->answer, GetParam().presentAnswer.toString());
}

TEST_P(ToyQueryTest, PresentInNone) {
    const InMemoryLines records(GetParam().records);
    const auto result = askQuery(3, presenceOf(records));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->question, absentQuestion.toString());
    EXPECT_EQ(result->answer, GetParam().absentAnswer.toString());
}

// The same answers from the questions' own walk over the lines, the reference
// that tests and fuzzers hold the window's answers against.
TEST_P(ToyQueryTest, TheWalkOverTheLinesAnswersAlike) {
    const InMemoryLines records(GetParam().records);
    const QStringView expected[] = {GetParam().fullAnswer, GetParam().presentAnswer,
                                    GetParam().absentAnswer};
    const QStringView questions[] = {fullQuestion, presentQuestion, absentQuestion};
    for (qsizetype s = 1; s <= 3; ++s) {
        const QueryAnswer result = harness::walkedAnswer(s, records);
        EXPECT_EQ(result.question, questions[s - 1].toString());
        EXPECT_EQ(result.answer, expected[s - 1].toString()) << "question " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Records, ToyQueryTest, ::testing::ValuesIn(queryCases),
                         [](const ::testing::TestParamInfo<QueryCase>& info) {
                             return std::string(info.param.name);
                         });

// Zero and negative numbers mean no choice and give an empty result instead of an error, even for
// a default ToyPresence.
TEST(ToyQueryChoice, NoEntrySelectedGivesNothing) {
    const InMemoryLines records(u"Preschool-1: kukly lego \r\n");
    EXPECT_FALSE(askQuery(0, presenceOf(records)).has_value());
    EXPECT_FALSE(askQuery(-1, presenceOf(records)).has_value());
    EXPECT_FALSE(askQuery(0, ToyPresence{}).has_value());
}

// Four is the first number past the three questions. The message must name it and be the same for
// a default ToyPresence, so the error does not depend on the records.
TEST(ToyQueryChoice, EntryBeyondListIsIndexError) {
    const InMemoryLines records(u"Preschool-1: kukly lego \r\n");
    try {
        (void)askQuery(4, presenceOf(records));
        FAIL() << "no error for entry 4";
    } catch (const registry::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("List index out of bounds (4)"));
    }
    try {
        (void)askQuery(4, ToyPresence{});
        FAIL() << "no error for entry 4";
    } catch (const registry::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("List index out of bounds (4)"));
    }
}

} // namespace
