/*
 * Checks placeholder substitution and digit grouping by comparing whole output strings, including
 * malformed placeholders that must come out unchanged.
 */
#include "engine/core/Format.h"

#include <climits>
#include <gtest/gtest.h>

namespace jm {
namespace {

TEST(FormatTest, PlaceholdersTakeTheirArguments) {
    // got is computed while the table is built; the loop below just compares. The 'x' == 'x' case
    // passes a bool, which prints as 1.
    const struct {
        std::string got, want;
    } cases[] = {
        {FormatText("Level {0}", 3), "Level 3"},
        {FormatText("{1} of {0}", 20, "two"), "two of 20"},
        {FormatText("{0}{0}", 'x' == 'x'), "11"},
        {FormatText("{0} s", 1.5f), "1.5 s"},
        {FormatText("{{0}} is {0}", 7), "{0} is 7"},
        {FormatText("{1} and {0", 7), "{1} and {0"}, // missing or unclosed: kept as written
        {FormatText("{x}", 7), "{x}"},
        {FormatText("no braces"), "no braces"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(FormatTest, DigitsAreGroupedInThrees) {
    EXPECT_EQ(GroupDigits(0), "0");
    EXPECT_EQ(GroupDigits(999), "999");
    EXPECT_EQ(GroupDigits(5000), "5 000");
    EXPECT_EQ(GroupDigits(1234567), "1 234 567");
    EXPECT_EQ(GroupDigits(-1234), "-1 234");
    EXPECT_EQ(GroupDigits(1000, ","), "1,000");
    // LLONG_MIN has no positive counterpart in long long, so simply negating it to group the
    // digits would overflow.
    EXPECT_EQ(GroupDigits(LLONG_MIN), "-9 223 372 036 854 775 808");
}

} // namespace
} // namespace jm
