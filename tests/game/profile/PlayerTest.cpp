/*
 * Checks the player record as a value: its JSON text, the reading of that text, changes to coins
 * and level results, and the date type stored in it. Reading has two kinds of failure. Text that
 * is no JSON object gives an error and no record, while an object with faulty parts still gives a
 * record, together with a list of problems.
 */
#include "game/profile/Player.h"

#include <chrono>
#include <gtest/gtest.h>

namespace jm {
namespace {

using namespace std::chrono;

// The literal pins field order and exact key spelling, isVibrationcOn included. Reading drops the
// value of an unknown key, so renaming a key would lose that setting from records already saved.
TEST(Player, NewRecordStoredFormKeepsFieldOrder) {
    EXPECT_EQ(
        Player().ToJson(),
        R"({"playerCoins":5000,"isMusicOn":true,"isSoundOn":true,"isVibrationcOn":true,"isRateUs":false,)"
        R"("dateLastRateTry":{"value":0},"timeLastSession":{"value":0},"isBuyADSOffer":false,)"
        R"("levelScreenshots":[]})");
}

TEST(Player, RoundTrip) {
    Player p;
    // Takes the coins from 5000 to -1000, so the round trip also covers a negative balance.
    p.ChangeCoins(-6000);
    p.SetMusicStatus(false);
    p.SetVibrationtatus(false);
    p.SetIsRateUs(true);
    p.SetDateLastRateTry(JsonDateTime::FromValue(133'000'000'000'000'000));
    p.AddLevelScreenshot(LevelNameType::Cake, nullptr);
    p.AddLevelScreenshot(LevelNameType::Pear, nullptr);
    // Index 0 is Cake because entries keep the order in which they were added, not enum order; the
    // text below lists level 19 before level 0.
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

TEST(Player, ReadingTakesWhatItCanAndReportsTheRest) {
    // "sprite" may hold anything; nothing else may be missing, unknown or out of range unreported.
    const std::string full = Player().ToJson();
    std::string error;
    std::vector<std::string> problems;
    ASSERT_TRUE(
        Player::FromJson(R"({"playerCoins":1,"isMusicOn":true,"isSoundOn":true,"isVibrationcOn":true,)"
                         R"("isRateUs":false,"dateLastRateTry":{"value":0},"timeLastSession":{"value":0},)"
                         R"("isBuyADSOffer":false,"levelScreenshots":[)"
                         R"({"levelName":4,"sprite":{"instanceID":-1234},"starCount":2},)"
                         R"({"levelName":5,"sprite":"whatever","starCount":0}]})",
                         error, problems));
    EXPECT_TRUE(problems.empty()) << problems.front();

    struct Case {
        std::string text;
        std::vector<std::string> problems; // each expected among the problems, in order
    };
    // Replaces the first match only. {"value":0} occurs twice in a new record and the first
    // belongs to dateLastRateTry, hence the paths expected below. If from is not in the text,
    // replace throws, so a mistyped case cannot pass unnoticed.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = full;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    auto list = [&](const std::string& items) {
        return with("\"levelScreenshots\":[]", "\"levelScreenshots\":[" + items + "]");
    };
    // Messages name array entries by their index from 0. The limits tried are 0 and 3 for stars
    // and, for levels, 20, one past Cake at 19.
    const Case cases[] = {
        // A flipped byte in a key name: the value is dropped and the real key is missing.
        {with("\"playerCoins\"", "\"layerCoins\""),
         {"\"playerCoins\" is missing", "\"layerCoins\" is not part of the record"}},
        {with("\"isSoundOn\":true,", ""), {"\"isSoundOn\" is missing"}},
        {with("\"playerCoins\":5000", "\"playerCoins\":\"lots\""), {"\"playerCoins\" is not a whole number"}},
        {with("\"isMusicOn\":true", "\"isMusicOn\":0"), {"\"isMusicOn\" is not true or false"}},
        {with("{\"value\":0}", "{\"value\":1.5}"), {"\"dateLastRateTry/value\" is not a whole number"}},
        {with("{\"value\":0}", "{}"), {"\"dateLastRateTry/value\" is missing"}},
        {with("{\"value\":0}", "{\"value\":0,\"tz\":1}"), {"\"dateLastRateTry/tz\" is not part"}},
        {list(R"({"levelName":2,"starCount":-5},{"levelName":3,"starCount":999})"),
         {"\"levelScreenshots/0/starCount\" is below 0", "\"levelScreenshots/1/starCount\" is above 3"}},
        {list(R"({"levelName":20},{"starCount":1},7)"),
         {"\"levelScreenshots/0\" has no valid", "\"levelScreenshots/1\" has no valid",
          "\"levelScreenshots/2\" is not an object"}},
        {list(R"({"levelName":2,"starCount":1},{"levelName":2,"starCount":3})"),
         {"\"levelScreenshots/1\" is a second entry of its level"}},
        {list(R"({"levelName":2,"stars":1})"),
         {"\"levelScreenshots/0/stars\" is not part", "\"levelScreenshots/0/starCount\" is missing"}},
    };
    for (const Case& c : cases) {
        problems.clear();
        const std::optional<Player> p = Player::FromJson(c.text, error, problems);
        ASSERT_TRUE(p) << c.text << ": " << error;
        std::string all;
        for (const std::string& problem : problems)
            all += problem + "\n";
        // The search for each expected message starts where the one before was found, which
        // enforces their order but lets other problems stand between them. After a miss, at is
        // npos and the remaining searches fail too.
        std::size_t at = 0;
        for (const std::string& expected : c.problems) {
            at = all.find(expected, at);
            EXPECT_NE(at, std::string::npos) << "text: " << c.text << "\nexpected: " << expected << "\ngot:\n"
                                             << all;
        }
    }

    // What does read is taken; stars are clamped; bad and repeated entries are dropped.
    problems.clear();
    // The first entry of a level wins: its 999 becomes 3, the repeat with 1 star is dropped, and
    // so is level 20, which leaves one entry.
    const std::optional<Player> p = Player::FromJson(
        list(R"({"levelName":2,"starCount":999},{"levelName":2,"starCount":1},{"levelName":20})"), error,
        problems);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->LevelScreenshots().size(), 1u);
    EXPECT_EQ(p->LevelScreenshots()[0].LevelNameType(), LevelNameType::Star);
    EXPECT_EQ(p->LevelScreenshots()[0].StarCount(), 3);
}

TEST(Player, TextThatIsNoRecord) {
    // The array and the quoted string are valid JSON, but a record must be an object. error is new
    // for each text, so an earlier message cannot satisfy the check.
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
    // The action is static and its listener refers to the local raised, so it has to go before the
    // test returns.
    Player::PlayerChangeCoinAction.Clear();
}

TEST(Player, SameLevelTwiceKeepsOneEntry) {
    Player p;
    // Stand-ins for two thumbnails: only their identity matters here.
    auto holder = std::make_shared<int>(0);
    // The aliasing constructor shares ownership of holder but points where it is told, so the last
    // release frees the int and deletes no Sprite. These pointers may be compared but not
    // dereferenced.
    const std::shared_ptr<Sprite> first(holder, reinterpret_cast<Sprite*>(holder.get()));
    const std::shared_ptr<Sprite> second(holder, reinterpret_cast<Sprite*>(holder.get() + 1));
    p.AddLevelScreenshot(LevelNameType::Gift, first);
    // A second level shows that replacing Gift's picture leaves its entry at index 0 instead of
    // moving it to the end.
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

// Conversion to ticks rounds down, not toward zero: one nanosecond before 1970 gives
// UnixEpochTicks - 1, where a plain duration_cast would give UnixEpochTicks.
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
