/*
 * Checks toysIn on single lines and LineToys, which keeps one ToySet per line, without header
 * keys. The index tests change a LineToys and a plain vector of ToySet in the same way and compare
 * them through expectSame. Its totals and first lines are checked against plainPresence, which
 * works them out from the vector by brute force.
 */
#include "QtPrinters.hpp"
#include "registry/LineToys.hpp"

#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace registry;

namespace {

// The bits follow the catalogue's numbering from 1 to 7; the EveryToy case joins all seven.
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

// Matching heeds case and needs the whole name, yet ignores word limits: "legoland" holds lego,
// "velosipe" holds nothing. A toy counts wherever it stands, even within the header.
INSTANTIATE_TEST_SUITE_P(
    Lines, ToysInLineTest,
    testing::Values(
        LineCase{"Empty", u"", 0}, LineCase{"HeaderOnly", u"Preschool-5:", 0},
        LineCase{"RecordLine", u"Preschool-1: kukly lego ", kukly | lego},
        LineCase{"WordHoldingToy", u"legoland", lego},
        LineCase{"ToysRunTogether", u"kuklykubikyy lelego", kukly | kubiky | lego},
        LineCase{"UppercaseIsNoToy", u"Lego KUKLY", 0},
        LineCase{"CutShort", u"velosipe konstructo", 0},
        LineCase{"ToyInHeader", u"Preschool-mashinky:", mashinky},
        LineCase{"EveryToy", u"velosiped piramidy lego mashinky kukly konstructor kubiky",
                 kubiky | konstructor | kukly | mashinky | lego | piramidy | velosiped},
        LineCase{"InsideOtherText", u"\u0434piramidy\u2028", piramidy}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// What the index should say of lines, worked out from them one by one.
ToyPresence plainPresence(const std::vector<ToySet>& lines) {
    ToyPresence presence;
    presence.lines = static_cast<qsizetype>(lines.size());
    presence.firstLineWith.fill(-1);
    for (std::size_t toy = 1; toy <= catalogueSize; ++toy) {
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if ((lines[line] & toyBit(toy)) != 0) {
                ++presence.linesWith[toy];
                // Lines are visited from the top, so the first hit is the lowest line and later
                // hits only raise the count.
                if (presence.firstLineWith[toy] < 0) {
                    presence.firstLineWith[toy] = static_cast<qsizetype>(line);
                }
            }
        }
    }
    return presence;
}

void expectSame(const LineToys& index, const std::vector<ToySet>& lines) {
    // The sizes must agree before the loop asks the index for each line of the list.
    ASSERT_EQ(index.size(), static_cast<qsizetype>(lines.size()));
    for (std::size_t line = 0; line < lines.size(); ++line) {
        ASSERT_EQ(index.at(static_cast<qsizetype>(line)), lines[line]) << "line " << line;
    }
    const ToyPresence kept = index.presence(index.size());
    const ToyPresence plain = plainPresence(lines);
    EXPECT_EQ(kept.lines, plain.lines);
    EXPECT_EQ(kept.linesWith, plain.linesWith);
    EXPECT_EQ(kept.firstLineWith, plain.firstLineWith);
}

TEST(LineToys, StartsAsOneEmptyLine) {
    expectSame(LineToys(), {0});
}

// Replacements of every size at every place, against a plain list: runs are
// split, emptied and joined on the way.
TEST(LineToys, ReplacementsKeepWhatEachLineHolds) {
    std::mt19937 generator(11);
    const auto below = [&generator](qsizetype bound) {
        // The distribution includes both its ends, hence bound - 1; a bound of 0 would be an
        // invalid range.
        return std::uniform_int_distribution<qsizetype>(0, bound - 1)(generator);
    };
    // Mostly lines without the rarer toys, so that first lines move about.
    const auto someToys = [&] {
        return static_cast<ToySet>(below(4) == 0 ? below(128) : below(8));
    };
    LineToys index;
    std::vector<ToySet> lines{0};
    for (int round = 0; round < 600; ++round) {
        const qsizetype size = static_cast<qsizetype>(lines.size());
        // May equal size, which makes the replacement an append with nothing removed.
        const qsizetype first = below(size + 1);
        const qsizetype removed = below(3) == 0 ? below(size - first + 1)
                                                : std::min<qsizetype>(below(3), size - first);
        // One round in five adds up to 4999 lines, the others two at most, so small edits fall
        // among long stretches.
        std::vector<ToySet> added(static_cast<std::size_t>(
            below(5) == 0 ? below(5000) : below(3)));
        for (ToySet& toys : added) {
            toys = someToys();
        }
        if (round % 50 == 0) {
            added.assign(static_cast<std::size_t>(below(20000)), 0);
        }
        // Place and count refer to the lines before the change, so the index gets the same values
        // as the erase and insert below.
        index.replace(first, removed, added);
        lines.erase(lines.begin() + first, lines.begin() + first + removed);
        lines.insert(lines.begin() + first, added.begin(), added.end());
        expectSame(index, lines);
        // expectSame can end early on a mismatch, but this loop would go on without the check.
        if (HasFailure()) {
            FAIL() << "round " << round;
        }
    }
}

TEST(LineToys, AssignReplacesEverything) {
    LineToys index;
    const std::vector<ToySet> lines(5000, lego | kukly);
    index.assign(lines);
    expectSame(index, lines);
    index.assign({});
    expectSame(index, {});
}

TEST(LineToys, LinesOutsideTheIndexAreRefused) {
    LineToys index;
    const ToySet one = lego;
    // Pointer and count make a list of one line, so the added lines are valid and only the place
    // or the removed count is at fault.
    EXPECT_THROW(index.replace(2, 0, {&one, 1}), std::out_of_range);
    EXPECT_THROW(index.replace(0, 2, {&one, 1}), std::out_of_range);
    EXPECT_THROW((void)index.at(1), std::out_of_range);
    expectSame(index, {0});
}

} // namespace
