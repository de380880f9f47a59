#include "registry/UnitSearch.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Find = const char16_t* (*)(const char16_t*, const char16_t*, char16_t) noexcept;

struct Search {
    const char* name;
    Find find;
    Find findLast;
};

class UnitSearchTest : public testing::TestWithParam<Search> {};

// Texts of every length around the 8-unit blocks, the wanted unit at every
// place, and look-alikes sharing its low or high byte on either side.
TEST_P(UnitSearchTest, AgreesWithAPlainWalk) {
    constexpr char16_t wanted = u'\u2029';
    const std::vector<char16_t> fillers{u'a', u'\u0029', u'\u2000', u'\u2920', u'\u2028'};
    std::mt19937 random(20261222);
    for (std::size_t length = 0; length <= 40; ++length) {
        for (int trial = 0; trial < 50; ++trial) {
            std::vector<char16_t> text(length);
            for (char16_t& unit : text) {
                unit = random() % 6 == 0 ? wanted : fillers[random() % fillers.size()];
            }
            // Also search a part that starts at an odd byte of no unit's own.
            for (std::size_t skip = 0; skip <= std::min<std::size_t>(length, 3); ++skip) {
                const char16_t* const from = text.data() + skip;
                const char16_t* const to = text.data() + length;
                const char16_t* const first = std::find(from, to, wanted);
                const auto last =
                    std::find(std::reverse_iterator(to), std::reverse_iterator(from), wanted);
                const char16_t* const lastOrNull =
                    last.base() == from ? nullptr : std::prev(last.base());
                ASSERT_EQ(GetParam().find(from, to, wanted), first) << "length " << length;
                ASSERT_EQ(GetParam().findLast(from, to, wanted), lastOrNull) << "length " << length;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, UnitSearchTest,
    testing::Values(Search{"Fast", unitsearch::find, unitsearch::findLast},
                    Search{"Portable", unitsearch::portable::find, unitsearch::portable::findLast}),
    [](const testing::TestParamInfo<Search>& info) { return std::string(info.param.name); });

} // namespace
