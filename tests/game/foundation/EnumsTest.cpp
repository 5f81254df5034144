/*
 * Pins the numbers and the spellings of the game's enums, then converts between value and text in
 * both directions, including values and names that do not exist. The fixed numbers guard against
 * reordering, the fixed names against respelling, and the round trip covers the values between the
 * ones listed by hand.
 */
#include "game/foundation/Enums.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

TEST(Enums, ValuesThatStoredAndAuthoredDataDependOn) {
    // Numbers are checked at several points along an enum, so an enumerator inserted or moved in
    // front of one of them shifts it and fails here.
    EXPECT_EQ(static_cast<int>(LevelNameType::Pear), 0);
    EXPECT_EQ(static_cast<int>(LevelNameType::Blueberry), 10);
    EXPECT_EQ(static_cast<int>(LevelNameType::Cmoothies), 17);
    EXPECT_EQ(static_cast<int>(LevelNameType::Cake), 19);
    EXPECT_EQ(static_cast<int>(ColorType::Kappa), 9);
    EXPECT_EQ(static_cast<int>(ColorType::TventyFive), 24);
    EXPECT_EQ(static_cast<int>(PieceType::Theta), 7);
    EXPECT_EQ(static_cast<int>(UIPanelType::PU_RateUs), 3);
    EXPECT_EQ(static_cast<int>(UIPanelType::Main), 5);
    EXPECT_EQ(static_cast<int>(UIPanelType::Game), 6);
    EXPECT_EQ(static_cast<int>(UIPanelType::PU_Crime), 10);
    EXPECT_EQ(static_cast<int>(SoundType::MainMelody), 2);
    EXPECT_EQ(static_cast<int>(SoundType::Injection), 11);
    EXPECT_EQ(static_cast<int>(ParticleType::Confetti), 4);
    EXPECT_EQ(static_cast<int>(Setting::Hight), 2);
    // The count is the last value plus one: Cake is 19, which gives 20 levels, and TventyFive is
    // 24, which gives 25 colours.
    EXPECT_EQ(EnumCount<LevelNameType>(), 20);
    EXPECT_EQ(EnumCount<ColorType>(), 25);
}

TEST(Enums, NamesAreFixedText) {
    EXPECT_EQ(ToString(LevelNameType::Cmoothies), "Cmoothies");
    EXPECT_EQ(ToString(LevelNameType::Icecream), "Icecream");
    EXPECT_EQ(ToString(ColorType::TventyFive), "TventyFive");
    EXPECT_EQ(ToString(ColorType::Omicron), "Omicron");
    EXPECT_EQ(ToString(UIPanelType::PU_BuyBox), "PU_BuyBox");
    EXPECT_EQ(ToString(SoundType::JellyCollision), "JellyCollision");
    EXPECT_EQ(ToString(Setting::Hight), "Hight");
    // Level numbers start at 1 while the enum starts at 0, so Pear (0) is 1 and Cake (19) is 20.
    EXPECT_EQ(LevelNumber(LevelNameType::Pear), 1);
    EXPECT_EQ(LevelNumber(LevelNameType::Cake), 20);
}

template <typename E> void ExpectNamesRoundTrip() {
    // The walk covers 0 to count - 1 and so relies on the values having no gaps.
    for (int i = 0; i < EnumCount<E>(); ++i) {
        const auto value = static_cast<E>(i);
        EXPECT_EQ(ParseEnum<E>(ToString(value)), value) << ToString(value);
    }
}

TEST(Enums, EveryNameReadsBackAsItsValue) {
    ExpectNamesRoundTrip<PieceType>();
    ExpectNamesRoundTrip<ColorType>();
    ExpectNamesRoundTrip<LevelNameType>();
    ExpectNamesRoundTrip<UIPanelType>();
    ExpectNamesRoundTrip<SoundType>();
    ExpectNamesRoundTrip<ParticleType>();
    ExpectNamesRoundTrip<Setting>();
}

TEST(Enums, UndefinedValuesAndUnknownNames) {
    // 20 is one past Cake, the last level. An undefined value is written as its decimal number
    // instead of failing.
    EXPECT_EQ(ToString(static_cast<LevelNameType>(20)), "20");
    EXPECT_EQ(ToString(static_cast<ColorType>(-1)), "-1");
    EXPECT_FALSE(IsDefined(static_cast<LevelNameType>(20)));
    EXPECT_EQ(ParseEnum<LevelNameType>("Smoothies"), std::nullopt);
    EXPECT_EQ(ParseEnum<LevelNameType>("cmoothies"), std::nullopt) << "names are case-sensitive";
    EXPECT_EQ(ParseEnum<LevelNameType>(""), std::nullopt);
    // Starting from Mu makes it visible that a failed parse leaves the output variable untouched.
    ColorType c = ColorType::Mu;
    EXPECT_FALSE(TryParse("TwentyFive", c));
    EXPECT_EQ(c, ColorType::Mu);
    EXPECT_TRUE(TryParse("TventyFive", c));
    EXPECT_EQ(c, ColorType::TventyFive);
}

} // namespace
} // namespace jm
