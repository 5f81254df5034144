/*
 * Checks the command line parser from both sides: values it must take, with the fields they end up
 * in, and values it must refuse. Both tests go through Parse, which turns a list of strings into
 * the argc and argv that ParseOptions expects. A refusal passes only if the error text also names
 * the option.
 */
#include "Options.h"

#include <gtest/gtest.h>
#include <vector>

namespace jm {
namespace {

// args is taken by value because argv needs writable characters, and the strings live until
// ParseOptions returns. The program name goes in before the pointers are collected, since a later
// insert could move the strings and leave argv dangling.
std::optional<Options> Parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "jellymould");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(OptionsTest, GoodValuesAreTaken) {
    std::string error;
    // The seed is 2^64 - 1, the largest 64-bit unsigned value; going through a double would round
    // it to 2^64.
    auto o = Parse({"--headless", "--frames", "120", "--fixed-dt", "0.02", "--seed", "18446744073709551615",
                    "--data-dir", "d", "--level", "Pear", "--compute", "gl"},
                   error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->frames, 120);
    EXPECT_FLOAT_EQ(*o->fixedDt, 0.02f);
    EXPECT_EQ(o->seed, 18446744073709551615ul);
    EXPECT_EQ(o->dataDir, "d");
    EXPECT_EQ(o->level, "Pear");
    // Zero is a good frame count and seed, although the other test has it refused as a fixed step.
    ASSERT_TRUE(Parse({"--frames", "0", "--fixed-dt", "1e-2", "--seed", "0"}, error));
    // This option alone must also switch on autoplay and autoplayAll.
    o = Parse({"--autoplay-levels", "100"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->autoplay && o->autoplayAll);
    EXPECT_EQ(o->autoplayLevels, 100);
    o = Parse({"--headless", "--draw-every", "50", "--autoplay", "--autoplay-hold", "0.25"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->drawEvery, 50);
    EXPECT_FLOAT_EQ(o->autoplayHold, 0.25f);
    o = Parse({"--window", "1280x720"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->windowWidth, 1280);
    EXPECT_EQ(o->windowHeight, 720);
    o = Parse({"--headless", "--result-loop"}, error);
    ASSERT_TRUE(o && o->resultLoop) << error;
}

TEST(OptionsTest, BadValuesAreRefusedWithTheOptionNamed) {
    // 1e-50 is a valid double but becomes 0 as a float, and 1e400 overflows even a double.
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "nan"},
        {"--frames", "inf"},
        {"--frames", "1e30"},
        {"--frames", "1.5"},
        {"--frames", "0x10"},
        {"--frames", " 3"},
        {"--frames", "-1"},
        {"--frames", "+3"},
        {"--frames", "99999999999999999999"},
        {"--seed", "-1"},
        {"--seed", "1e300"},
        {"--seed", "nan"},
        {"--seed", "3 "},
        {"--autoplay-levels", "0"},
        {"--autoplay-levels", "-3"},
        {"--fixed-dt", "nan"},
        {"--fixed-dt", "inf"},
        {"--fixed-dt", "1e-50"},
        {"--fixed-dt", "0"},
        {"--fixed-dt", "2"},
        {"--fixed-dt", "0x1p-4"},
        {"--fixed-dt", " 0.02"},
        {"--fixed-dt", "1e400"},
        {"--data-dir", ""},
        {"--level", ""},
        {"--screenshot", ""},
        {"--frames", ""},
        {"--compute", "quantum"},
        {"--draw-every", "0"},
        {"--draw-every", "2.5"},
        {"--headless", "--draw-every", "1001"},
        {"--draw-every", "10"}, // a window drawn every tenth frame would flicker
        {"--autoplay-hold", "0"},
        {"--autoplay-hold", "1.5"},
        {"--autoplay-hold", "nan"},
        {"--result-loop", "--autoplay"},
        {"--window", "1280"},
        {"--window", "1280x"},
        {"--window", "x720"},
        {"--window", "1280x720x3"},
        {"--window", "1280X720"},
        {"--window", "-1280x720"},
        {"--window", "1280x 720"},
        {"--window", "10x10"},
        {"--window", "100000x720"},
        {"--frames"},
        {"--bogus"},
    };
    for (const auto& args : cases) {
        // A new string for each case, so that an earlier message cannot satisfy the search below.
        std::string error;
        EXPECT_FALSE(Parse(args, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        // The message names the option at fault (the last of the options given, or the first).
        const std::string& named = args[0] == "--headless" ? args[1] : args[0];
        EXPECT_NE(error.find(named), std::string::npos) << error;
    }
}

} // namespace
} // namespace jm
