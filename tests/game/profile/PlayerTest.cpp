#include "game/profile/Player.h"

#include <chrono>
#include <gtest/gtest.h>

namespace jm {
namespace {

using namespace std::chrono;

TEST(Player, NewRecordStoredFormKeepsFieldOrder) {
    EXPECT_EQ(
        Player().ToJson(),
        R"({"playerCoins":5000,"isMusicOn":true,"isSoundOn":true,"isVibrationcOn":true,"isRateUs":false,)"
        R"("dateLastRateTry":{"value":0},"timeLastSession":{"value":0},"isBuyADSOffer":false,)"
        R"("levelScreenshots":[]})");
}

TEST(Player, RoundTrip) {
    Player p;
    p.ChangeCoins(-6000);
    p.SetMusicStatus(false);
    p.SetVibrationtatus(false);
    p.SetIsRateUs(true);
    p.SetDateLastRateTry(JsonDateTime::FromValue(133'000'000'000'000'000));
    p.AddLevelScreenshot(LevelNameType::Cake, nullptr);
    p.AddLevelScreenshot(LevelNameType::Pear, nullptr);
    p.LevelScreenshots()[0].SetStarCount(3);
    const std::string text = p.ToJson();
    EXPECT_NE(text.find(R"("levelScreenshots":[{"levelName":19,"sprite":null,"starCount":3},)"
                        R"({"levelName":0,"sprite":null,"starCount":0}])"),
              std::string::npos)
        << text;

    std::string error;
    std::vector<std::string> problems;
    const std::optional<Player> back = Player::FromJson(text, error, problems);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(back->ToJson(), text);
    EXPECT_EQ(back->PlayerCoins(), -1000);
    EXPECT_FALSE(back->IsMusicOn());
    EXPECT_TRUE(back->IsSoundOn());
    EXPECT_EQ(back->LevelScreenshots()[0].LevelNameType(), LevelNameType::Cake);
}

TEST(Player, ReadingIsLenient) {
    // Absent keys keep the defaults, unknown keys are ignored, "sprite" may be anything.
    const char* text = R"({"isSoundOn":false,"extra":[1,2],"levelScreenshots":[)"
                       R"({"levelName":4,"sprite":{"instanceID":-1234},"starCount":2},)"
                       R"({"levelName":5,"sprite":"whatever"}]})";
    std::string error;
    std::vector<std::string> problems;
    const std::optional<Player> p = Player::FromJson(text, error, problems);
    ASSERT_TRUE(p) << error;
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(p->PlayerCoins(), 5000);
    EXPECT_FALSE(p->IsSoundOn());
    EXPECT_TRUE(p->IsMusicOn());
    ASSERT_EQ(p->LevelScreenshots().size(), 2u);
    EXPECT_EQ(p->LevelScreenshots()[0].StarCount(), 2);
    EXPECT_EQ(p->LevelScreenshots()[1].StarCount(), 0);
    EXPECT_EQ(p->LevelScreenshots()[1].Sprite(), nullptr);
}

TEST(Player, UnusableValuesTakeDefaultsAndAreReported) {
    const char* text =
        R"({"playerCoins":"lots","isMusicOn":0,"dateLastRateTry":{"value":1.5},)"
        R"("levelScreenshots":[{"levelName":20},{"starCount":1},{"levelName":2,"starCount":1}]})";
    std::string error;
    std::vector<std::string> problems;
    const std::optional<Player> p = Player::FromJson(text, error, problems);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(problems.size(), 5u);
    EXPECT_EQ(p->PlayerCoins(), 5000);
    EXPECT_TRUE(p->IsMusicOn());
    EXPECT_EQ(p->DateLastRateTry().value, 0);
    ASSERT_EQ(p->LevelScreenshots().size(), 1u) << "entries without a valid level are dropped";
    EXPECT_EQ(p->LevelScreenshots()[0].LevelNameType(), LevelNameType::Star);
}

TEST(Player, TextThatIsNoRecord) {
    for (const char* text : {"{\"playerCoins\":", "[1,2]", "\"text\"", "garbage"}) {
        std::string error;
        std::vector<std::string> problems;
        EXPECT_FALSE(Player::FromJson(text, error, problems)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Player, ChangeCoinsHasNoFloorAndAnnounces) {
    Player p;
    int raised = 0;
    Player::PlayerChangeCoinAction.AddListener(&raised, [&] { ++raised; });
    p.ChangeCoins(-7000);
    EXPECT_EQ(p.PlayerCoins(), -2000);
    EXPECT_EQ(raised, 1);
    Player::PlayerChangeCoinAction.Clear();
}

TEST(Player, SameLevelTwiceKeepsOneEntry) {
    Player p;
    // Stand-ins for two thumbnails: only their identity matters here.
    auto holder = std::make_shared<int>(0);
    const std::shared_ptr<Sprite> first(holder, reinterpret_cast<Sprite*>(holder.get()));
    const std::shared_ptr<Sprite> second(holder, reinterpret_cast<Sprite*>(holder.get() + 1));
    p.AddLevelScreenshot(LevelNameType::Gift, first);
    p.AddLevelScreenshot(LevelNameType::Eggs, nullptr);
    p.FindLevelScreenshot(LevelNameType::Gift)->SetStarCount(3);
    p.AddLevelScreenshot(LevelNameType::Gift, second);
    ASSERT_EQ(p.LevelScreenshots().size(), 2u);
    EXPECT_EQ(p.LevelScreenshots()[0].Sprite(), second);
    EXPECT_EQ(p.LevelScreenshots()[0].StarCount(), 3) << "replacing the picture keeps the stars";
    EXPECT_EQ(p.LevelScreenshots()[1].LevelNameType(), LevelNameType::Eggs);
}

TEST(JsonDateTime, ZeroIsTheFileTimeEpoch) {
    const DateTime t = JsonDateTime();
    EXPECT_EQ(floor<days>(t), sys_days(year(1601) / January / 1));
    EXPECT_EQ(t - floor<days>(t), FileTimeTicks(0));
}

TEST(JsonDateTime, ConvertsBothWays) {
    const sys_seconds unixEpoch = sys_days(year(1970) / January / 1);
    EXPECT_EQ(JsonDateTime(unixEpoch).value, JsonDateTime::UnixEpochTicks);
    const sys_time<milliseconds> when = sys_days(year(2024) / May / 1) + hours(12) + milliseconds(345);
    const JsonDateTime stored = when;
    EXPECT_EQ(DateTime(stored), when);
    // Finer than a tick is cut toward the past, before 1970 as well.
    EXPECT_EQ(JsonDateTime(sys_time<nanoseconds>(nanoseconds(-1))).value, JsonDateTime::UnixEpochTicks - 1);
}

} // namespace
} // namespace jm
