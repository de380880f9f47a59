/*
 * Checks what is worked out from a register's lines: the toys a line holds, the key of the header
 * it begins with, and an index that keeps both for a whole list of lines. The toy search is held
 * against TextPos, on chosen lines and then on random ones, and header keys against those of
 * headers built by recordHeader. The index is driven side by side with a plain vector of
 * LineFacts: the same change goes to both, then expectSame compares them with answers found by
 * walking the vector.
 */
#include "QtPrinters.hpp"
#include "TestDeadline.hpp"
#include "registry/LineFactsIndex.hpp"
#include "registry/RecordEntry.hpp"
#include "registry/TextPos.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace registry;

namespace {

// Each of these tests takes well under a second; one that loops ends the run.
[[maybe_unused]] const bool deadlineSet = TestDeadline::install(__FILE__, std::chrono::seconds(30));

// The numbers must agree with the toys' places in ToyNames, since the random test pairs
// ToyNames[toy] with toyBit(toy) while the table below uses these constants.
constexpr ToySet kubiky = toyBit(1);
constexpr ToySet konstructor = toyBit(2);
constexpr ToySet kukly = toyBit(3);
constexpr ToySet mashinky = toyBit(4);
constexpr ToySet lego = toyBit(5);
constexpr ToySet piramidy = toyBit(6);
constexpr ToySet velosiped = toyBit(7);

struct LineCase {
    const char* name;
    QStringView line;
    ToySet toys;
};

class ToysInLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(ToysInLineTest, FindsWhatTextPosFinds) {
    EXPECT_EQ(toysIn(GetParam().line), GetParam().toys);
}

// In "kuklykubikyy lelego" the last word starts with "le" and then starts again: a search that
// drops the second "le" when the first match breaks off would miss lego.
INSTANTIATE_TEST_SUITE_P(
    Lines, ToysInLineTest,
    testing::Values(LineCase{"Empty", u"", 0}, LineCase{"HeaderOnly", u"Preschool-5:", 0},
                    LineCase{"RecordLine", u"Preschool-1: kukly lego ", kukly | lego},
                    LineCase{"WordHoldingToy", u"legoland", lego},
                    LineCase{"ToysRunTogether", u"kuklykubikyy lelego", kukly | kubiky | lego},
                    LineCase{"UppercaseIsNoToy", u"Lego KUKLY", 0},
                    LineCase{"CutShort", u"velosipe konstructo", 0},
                    LineCase{"ToyInHeader", u"Preschool-mashinky:", mashinky},
                    LineCase{"EveryToy",
                             u"velosiped piramidy lego mashinky kukly konstructor kubiky",
                             kubiky | konstructor | kukly | mashinky | lego | piramidy | velosiped},
                    LineCase{"InsideOtherText", u"\u0434piramidy\u2028", piramidy}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Lines pieced together from toys, their parts and their letters, overlapping
// and run together: each toy is found where TextPos finds it.
TEST(ToysInLine, FindsWhatTextPosFindsInMixedPieces) {
    // Whole toys sit beside their beginnings and single letters, so that joins make both near
    // misses and real finds: "velo", "sipe" and "d" give velosiped, "le" and "lego" give "lelego".
    const QStringView pieces[] = {u"kubiky",   u"konstructor", u"kukly", u"mashinky", u"lego",
                                  u"piramidy", u"velosiped",   u"ku",    u"kuk",      u"le",
                                  u"lel",      u"k",           u"l",     u"v",        u"velo",
                                  u"sipe",     u"d",           u" ",     u"\u043a",   u"Preschool-",
                                  u":",        u"\u2028"};
    // The fixed seed gives the same lines on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 generator(5);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    // A length of 0 is possible, so the empty line is tried too.
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 20000; ++round) {
        QString line;
        for (int count = length(generator); count > 0; --count) {
            line += pieces[piece(generator)];
        }
        ToySet expected = 0;
        for (std::size_t toy = 1; toy <= catalogueSize; ++toy) {
            // TextPos gives a position above 0 for a find. Toys are numbered from 1 to
            // catalogueSize, hence the loop's bounds.
            if (TextPos(ToyNames[toy], line) > 0) {
                expected |= toyBit(toy);
            }
        }
        ASSERT_EQ(toysIn(line), expected) << line.toStdString();
    }
}

// Where hasHeader is false the number is not looked at, and the key has to be 0.
struct HeaderCase {
    const char* name;
    QStringView line;
    QStringView number; // whose header's key the line has
    bool hasHeader;
};

class HeaderKeyTest : public testing::TestWithParam<HeaderCase> {};

// A line has the key of every header it begins with, and no header key when it
// begins with none.
TEST_P(HeaderKeyTest, IsTheKeyOfTheHeaderTheLineBeginsWith) {
    const HeaderKey key = headerKeyOf(GetParam().line);
    if (!GetParam().hasHeader) {
        EXPECT_EQ(key, 0U);
        return;
    }
    EXPECT_NE(key, 0U);
    EXPECT_EQ(key, headerKeyOf(recordHeader(GetParam().number)));
}

// "Preschool-a:b: lego" is listed with the numbers "a:b" and "a", and must have the key of both
// headers. Different headers can therefore share a key, so equal keys alone do not prove equal
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Lines, HeaderKeyTest,
    testing::Values(HeaderCase{"Record", u"Preschool-12: kukly ", u"12", true},
                    HeaderCase{"HeaderOnly", u"Preschool-12:", u"12", true},
                    HeaderCase{"EmptyNumber", u"Preschool-: lego", u"", true},
                    HeaderCase{"NumberWithColon", u"Preschool-a:b: lego", u"a:b", true},
                    HeaderCase{"ShorterNumberOfTheSameLine", u"Preschool-a:b: lego", u"a", true},
                    HeaderCase{"NoColon", u"Preschool-12 kukly", u"", false},
                    HeaderCase{"NoHeader", u"kukly Preschool-1:", u"", false},
                    HeaderCase{"BehindAMark", u"\uFEFFPreschool-1:", u"", false},
                    HeaderCase{"Empty", u"", u"", false}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(HeaderKey, TellsNumbersApart) {
    EXPECT_NE(headerKeyOf(u"Preschool-1:"), headerKeyOf(u"Preschool-12:"));
    EXPECT_NE(headerKeyOf(u"Preschool-1:"), headerKeyOf(u"Preschool-:"));
}

// What the index should say of lines, worked out from them one by one.
ToyPresence plainPresence(const std::vector<LineFacts>& lines) {
    // Only the first lines are set here, to -1 for a toy that no line holds; the counts rely on
    // ToyPresence starting them at zero.
    ToyPresence presence;
    presence.lines = static_cast<qsizetype>(lines.size());
    presence.firstLineWith.fill(-1);
    for (std::size_t toy = 1; toy <= catalogueSize; ++toy) {
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if ((lines[line].toys & toyBit(toy)) != 0) {
                ++presence.linesWith[toy];
                if (presence.firstLineWith[toy] < 0) {
                    presence.firstLineWith[toy] = static_cast<qsizetype>(line);
                }
            }
        }
    }
    return presence;
}

// The last line before `before` with the key, found in the plain list.
qsizetype plainLastWithHeader(const std::vector<LineFacts>& lines, HeaderKey key,
                              qsizetype before) {
    // Clamping lets `before` lie past the end of the list. With an empty list the walk starts at
    // -1 and the answer is -1.
    for (qsizetype line = std::min(before, qsizetype(lines.size())) - 1; line >= 0; --line) {
        if (lines[static_cast<std::size_t>(line)].header == key) {
            return line;
        }
    }
    return -1;
}

// A failed ASSERT leaves only this helper, not the test that called it, so a caller that goes on
// changing the index has to look at HasFailure itself.
void expectSame(const LineFactsIndex& index, const std::vector<LineFacts>& lines) {
    ASSERT_EQ(index.size(), static_cast<qsizetype>(lines.size()));
    // Each line's header: the last line with it before the next line is the line itself.
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const auto at = static_cast<qsizetype>(line);
        ASSERT_EQ(index.lastWithHeader(lines[line].header, at + 1), at) << "line " << line;
    }
    const auto size = static_cast<qsizetype>(lines.size());
    for (const HeaderKey key : {HeaderKey{3}, HeaderKey{5}, HeaderKey{0}}) {
        for (const qsizetype before : {size, size / 2, size / 3, qsizetype{1}}) {
            ASSERT_EQ(index.lastWithHeader(key, before), plainLastWithHeader(lines, key, before))
                << "key " << key << " before line " << before;
        }
    }
    const ToyPresence kept = index.presence(index.size());
    const ToyPresence plain = plainPresence(lines);
    EXPECT_EQ(kept.lines, plain.lines);
    EXPECT_EQ(kept.linesWith, plain.linesWith);
    EXPECT_EQ(kept.firstLineWith, plain.firstLineWith);
}

// A new index has one line without toys or header, not zero lines; the replacement test starts its
// plain list the same way.
TEST(LineFactsIndex, StartsAsOneEmptyLine) {
    expectSame(LineFactsIndex(), {LineFacts{}});
}

// Replacements of every size at every place, against a plain list: runs are
// split, emptied and joined on the way.
TEST(LineFactsIndex, ReplacementsKeepWhatEachLineHolds) {
    std::mt19937 generator(11);
    // Gives 0 to bound - 1, so the bound must be at least 1; that is why sizes that may be 0 are
    // passed with 1 added.
    const auto below = [&generator](qsizetype bound) {
        return std::uniform_int_distribution<qsizetype>(0, bound - 1)(generator);
    };
    // Mostly lines without the rarer toys, so that first lines move about.
    const auto someFacts = [&] {
        // Two header keys, rare and common, besides lines with none.
        const auto header = static_cast<HeaderKey>(below(64) == 0 ? 3 : below(2) == 0 ? 5 : 0);
        // Three lines in four draw their toys from the lowest three bits only; the fourth may set
        // higher ones.
        return LineFacts{static_cast<ToySet>(below(4) == 0 ? below(128) : below(8)), header};
    };
    LineFactsIndex index;
    std::vector<LineFacts> lines{LineFacts{}};
    for (int round = 0; round < 600; ++round) {
        const qsizetype size = static_cast<qsizetype>(lines.size());
        // May equal the size, which makes the replacement an append.
        const qsizetype first = below(size + 1);
        // Never more than the lines from `first` on: with 10 lines and first 9, at most one is
        // removed.
        const qsizetype removed =
            below(3) == 0 ? below(size - first + 1) : std::min<qsizetype>(below(3), size - first);
        std::vector<LineFacts> added(
            static_cast<std::size_t>(below(5) == 0 ? below(5000) : below(3)));
        for (LineFacts& facts : added) {
            facts = someFacts();
        }
        // Every fiftieth round puts in up to 19,999 blank lines instead, giving long stretches
        // with nothing to find.
        if (round % 50 == 0) {
            added.assign(static_cast<std::size_t>(below(20000)), LineFacts{});
        }
        index.replace(first, removed, added);
        lines.erase(lines.begin() + first, lines.begin() + first + removed);
        lines.insert(lines.begin() + first, added.begin(), added.end());
        expectSame(index, lines);
        // Stops at the first round that differs; later rounds would build on lists that no longer
        // agree.
        if (HasFailure()) {
            FAIL() << "round " << round;
        }
    }
}

TEST(LineFactsIndex, AssignReplacesEverything) {
    LineFactsIndex index;
    const std::vector<LineFacts> lines(5000, LineFacts{lego | kukly, 5});
    index.assign(lines);
    expectSame(index, lines);
    index.assign({});
    expectSame(index, {});
}

// The index has one line, so place 1 would still be an append and 2 is the first place refused;
// removing two lines asks for more than there are. A refused call must leave the index as it was.
TEST(LineFactsIndex, LinesOutsideTheIndexAreRefused) {
    LineFactsIndex index;
    const LineFacts one{lego, 0};
    EXPECT_THROW(index.replace(2, 0, {&one, 1}), std::out_of_range);
    EXPECT_THROW(index.replace(0, 2, {&one, 1}), std::out_of_range);
    expectSame(index, {LineFacts{}});
}

} // namespace
