/*
 * Checks how error messages are finished with a full stop and how a list index error words its
 * text, both as a QString and through what().
 */
#include "registry/Errors.hpp"

#include <gtest/gtest.h>

using namespace registry;

namespace {

// The views point at string literals, which live as long as the program, so the stored cases stay
// valid.
struct FullStopCase {
    QStringView message;
    QStringView shown;
};

class FullStopTest : public testing::TestWithParam<FullStopCase> {};

TEST_P(FullStopTest, AddsFullStopAfterCharactersSortingAfterDot) {
    EXPECT_EQ(registry::withFullStop(GetParam().message.toString()), GetParam().shown.toString());
}

// The last character decides: '/' (0x2F), digits and letters sort after '.' (0x2E) and get a stop,
// while ')', space, '-' and '.' itself do not. Empty text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, FullStopTest,
    testing::Values(FullStopCase{u"Stream write error", u"Stream write error."},
                    FullStopCase{u"Cannot open file a.txt", u"Cannot open file a.txt."},
                    FullStopCase{u"Cannot open file 7", u"Cannot open file 7."},
                    FullStopCase{u"List index out of bounds (-1)",
                                 u"List index out of bounds (-1)"},
                    FullStopCase{u"Cannot create file ", u"Cannot create file "},
                    FullStopCase{u"Cannot create file dir/", u"Cannot create file dir/."},
                    FullStopCase{u"Cannot create file x.", u"Cannot create file x."},
                    FullStopCase{u"Cannot create file x-", u"Cannot create file x-"},
                    FullStopCase{u"Cannot create file \u0444", u"Cannot create file \u0444."},
                    FullStopCase{u"", u""}));

TEST(ListIndexError, NamesTheIndex) {
    EXPECT_EQ(registry::listIndexError(-1).message(), u"List index out of bounds (-1)");
    EXPECT_STREQ(registry::listIndexError(8).what(), "List index out of bounds (8)");
}

} // namespace
