/*
 * Checks how the player's record travels between memory and a preferences file, including records
 * that cannot be read in full. A test puts something under the save key or saves a record, loads
 * it through a PlayerStorage, then inspects the record, the captured log or a second Preferences
 * opened on the same file. That second store shows what reached the disk rather than what sits in
 * memory. The loaded event and the sound switches are static, so they are put back after each
 * test.
 */
#include "game/profile/PlayerStorage.h"

#include "engine/platform/Preferences.h"
#include "game/foundation/GameManager.h"
#include "game/services/SoundManager.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>

namespace jm {
namespace {

class PlayerStorageTest : public ::testing::Test {
protected:
    // These statics outlive the fixture. The listeners capture locals of the test body by
    // reference, so one left registered would write to dead variables on a later load, and a
    // switch left off would upset the test that expects both on during its load.
    void TearDown() override {
        GameManager::PlayerLoadedAction.Clear();
        SoundManager::CanPlayMusic = true;
        SoundManager::CanPlaySounds = true;
    }
    // A store as the next launch finds it on disk.
    std::unique_ptr<Preferences> Reopen() const { return std::make_unique<Preferences>(file); }

    // Declaration order matters: file is built from dir and prefs from file, and destruction runs
    // the other way round.
    test::TempDir dir;
    std::filesystem::path file = dir.Path() / "prefs.json";
    std::unique_ptr<Preferences> prefs = std::make_unique<Preferences>(file);
};

TEST_F(PlayerStorageTest, FirstStartGivesANewRecordAndAnnouncesIt) {
    PlayerStorage storage(prefs.get());
    storage.ConcretePlayer().ChangeCoins(-1); // the record before the load is replaced
    int loaded = 0;
    GameManager::PlayerLoadedAction.AddListener(&loaded, [&] { ++loaded; });
    storage.LoadPlayer();
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(storage.ConcretePlayer().ToJson(), Player().ToJson());
    EXPECT_TRUE(storage.ConcretePlayer().LevelScreenshots().empty());
    EXPECT_FALSE(prefs->HasKey("_playerSave")) << "loading writes nothing";
}

TEST_F(PlayerStorageTest, SettingsApplyAfterTheLoadedSubscribersRan) {
    {
        PlayerStorage storage(prefs.get());
        storage.LoadPlayer(); // a first start: a new record
        storage.ConcretePlayer().SetMusicStatus(false);
        storage.ConcretePlayer().SetSoundStatus(false);
        storage.SavePlayer();
    }
    prefs = Reopen();
    PlayerStorage storage(prefs.get());
    // Both start false, so the true values checked below also prove that the listener ran.
    bool musicDuring = false;
    bool soundsDuring = false;
    GameManager::PlayerLoadedAction.AddListener(&musicDuring, [&] {
        musicDuring = SoundManager::CanPlayMusic;
        soundsDuring = SoundManager::CanPlaySounds;
    });
    storage.LoadPlayer();
    EXPECT_TRUE(musicDuring) << "the earlier values hold while the subscribers run";
    EXPECT_TRUE(soundsDuring);
    EXPECT_FALSE(SoundManager::CanPlayMusic);
    EXPECT_FALSE(SoundManager::CanPlaySounds);
    EXPECT_FALSE(storage.ConcretePlayer().IsMusicOn());
}

TEST_F(PlayerStorageTest, ResultsAreSavedAsSoonAsTheyAreRecorded) {
    PlayerStorage storage(prefs.get());
    storage.LoadPlayer();
    // No SavePlayer call follows; the entry has to reach the disk from this call alone, which the
    // reopened store checks.
    storage.AddLevelScreenshot(LevelNameType::Shoes, nullptr);
    {
        auto disk = Reopen();
        PlayerStorage nextLaunch(disk.get());
        nextLaunch.LoadPlayer();
        ASSERT_NE(nextLaunch.ConcretePlayer().FindLevelScreenshot(LevelNameType::Shoes), nullptr);
    }
    EXPECT_TRUE(storage.SetLevelStarCount(LevelNameType::Shoes, 3));
    EXPECT_TRUE(storage.SetLevelStarCount(LevelNameType::Shoes, 1)) << "a later, lower score overwrites";
    auto disk = Reopen();
    PlayerStorage nextLaunch(disk.get());
    nextLaunch.LoadPlayer();
    EXPECT_EQ(nextLaunch.ConcretePlayer().FindLevelScreenshot(LevelNameType::Shoes)->StarCount(), 1);

    test::LogCapture log;
    // No screenshot was added for Cat, and setting stars does not create an entry: the call
    // returns false and logs instead.
    EXPECT_FALSE(storage.SetLevelStarCount(LevelNameType::Cat, 2));
    EXPECT_TRUE(log.Contains("player: no result entry for level Cat"));
}

TEST_F(PlayerStorageTest, UnreadableRecordIsKeptAndANewOneStarts) {
    // The text breaks off inside the array. Its coin field is complete, yet nothing is salvaged:
    // the coins below are the 5000 of a new record, not 12345.
    const std::string broken = R"({"playerCoins":12345,"levelScreenshots":[{"levelName":3)";
    prefs->SetString("_playerSave", broken);
    prefs = Reopen();

    PlayerStorage storage(prefs.get());
    int loaded = 0;
    GameManager::PlayerLoadedAction.AddListener(&loaded, [&] { ++loaded; });
    test::LogCapture log;
    storage.LoadPlayer();
    EXPECT_EQ(loaded, 1) << "the game goes on with a new record";
    EXPECT_EQ(storage.ConcretePlayer().PlayerCoins(), 5000);
    EXPECT_TRUE(log.Contains("player: the record under \"_playerSave\" cannot be read"));

    storage.SavePlayer(); // the next save writes over the original key...
    auto disk = Reopen();
    EXPECT_EQ(disk->GetString("_playerSave"), Player().ToJson());
    // ...but the old text survives under a second key named with the time.
    std::string line;
    // The end of the key varies with the time, so the key is taken from the log; the last matching
    // line wins.
    for (const std::string& l : log.Lines())
        if (l.find("unreadable-") != std::string::npos) line = l;
    const std::size_t at = line.find("\"_playerSave.unreadable-");
    ASSERT_NE(at, std::string::npos) << line;
    // at is the opening quote. With it at 10 and the closing quote at 40, the key starts at 11 and
    // is 40 - 10 - 1 = 29 characters long.
    const std::string copyKey = line.substr(at + 1, line.find('"', at + 1) - at - 1);
    EXPECT_EQ(disk->GetString(copyKey), broken);

    // A later unreadable record never replaces the earlier copy, even within the same second.
    disk->SetString("_playerSave", "not json");
    PlayerStorage again(disk.get());
    again.LoadPlayer();
    EXPECT_EQ(disk->GetString(copyKey), broken);
}

TEST_F(PlayerStorageTest, ReplacedValuesKeepTheOriginalText) {
    // This is valid JSON, so the sound setting is taken while the coins fall back to 5000. The
    // original is copied aside during the load, without waiting for a save.
    const std::string odd = R"({"playerCoins":"many","isSoundOn":false})";
    prefs->SetString("_playerSave", odd);
    PlayerStorage storage(prefs.get());
    test::LogCapture log;
    storage.LoadPlayer();
    EXPECT_FALSE(storage.ConcretePlayer().IsSoundOn()) << "what reads is kept";
    EXPECT_EQ(storage.ConcretePlayer().PlayerCoins(), 5000);
    EXPECT_TRUE(log.Contains("\"playerCoins\" is not a whole number"));
    EXPECT_TRUE(log.Contains("kept the original record as \"_playerSave.unreadable-"));
}

// A flipped byte in a key name once reset the value silently and the next save lost the original.
TEST_F(PlayerStorageTest, ARecordThatLostAValueKeepsTheOriginalText) {
    std::string text = Player().ToJson();
    // Both strings are 18 characters long, so the text keeps its length and stays valid JSON.
    text.replace(text.find("\"playerCoins\":5000"), 18, "\"layerCoins\":77777");
    prefs->SetString("_playerSave", text);
    PlayerStorage storage(prefs.get());
    test::LogCapture log;
    storage.LoadPlayer();
    EXPECT_TRUE(log.Contains("\"layerCoins\" is not part of the record"));
    storage.SavePlayer();
    auto disk = Reopen();
    bool kept = false;
    for (const std::string& l : log.Lines())
        if (auto at = l.find("\"_playerSave.unreadable-"); at != std::string::npos)
            kept = disk->GetString(l.substr(at + 1, l.find('"', at + 1) - at - 1)) == text;
    EXPECT_TRUE(kept);
}

TEST_F(PlayerStorageTest, ARecordThatIsNotTextIsKeptAside) {
    prefs->SetInt("_playerSave", 42);
    PlayerStorage storage(prefs.get());
    test::LogCapture log;
    storage.LoadPlayer();
    EXPECT_TRUE(log.Contains("player: the record under \"_playerSave\" is not text; kept it as"));
    EXPECT_EQ(storage.ConcretePlayer().PlayerCoins(), 5000);
    storage.SavePlayer();
    auto disk = Reopen();
    EXPECT_EQ(disk->GetString("_playerSave"), Player().ToJson());
    int copies = 0;
    // The number is kept as the text 42. Each comparison adds 1 or 0, so the total demands exactly
    // one logged copy with that content.
    for (const std::string& l : log.Lines())
        if (auto at = l.find("\"_playerSave.unreadable-"); at != std::string::npos)
            copies += disk->GetString(l.substr(at + 1, l.find('"', at + 1) - at - 1)) == "42";
    EXPECT_EQ(copies, 1);
}

TEST_F(PlayerStorageTest, StarCountsAreClampedToThree) {
    PlayerStorage storage(prefs.get());
    // This works without LoadPlayer, because a new PlayerStorage already has a record to add to.
    storage.AddLevelScreenshot(LevelNameType::Pear, nullptr);
    test::LogCapture log;
    storage.SetLevelStarCount(LevelNameType::Pear, 999);
    EXPECT_EQ(storage.ConcretePlayer().FindLevelScreenshot(LevelNameType::Pear)->StarCount(), 3);
    storage.SetLevelStarCount(LevelNameType::Pear, -5);
    EXPECT_EQ(storage.ConcretePlayer().FindLevelScreenshot(LevelNameType::Pear)->StarCount(), 0);
    EXPECT_TRUE(log.Contains("clamped"));
}

TEST_F(PlayerStorageTest, CustomSaveKey) {
    PlayerStorage storage(prefs.get());
    // The save goes by this key, so nothing lands under the default one.
    storage.saveKey = "other";
    storage.LoadPlayer();
    storage.SavePlayer();
    EXPECT_TRUE(prefs->HasKey("other"));
    EXPECT_FALSE(prefs->HasKey("_playerSave"));
    EXPECT_FALSE(storage.PlayerCanViewInterstitial());
}

} // namespace
} // namespace jm
