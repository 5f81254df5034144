/*
 * Drives a GameManager in a real scene through the static game events and checks what leaves it:
 * analytics lines, the stored player record and the request for music. Level events become reports
 * that are read back from a file in a temporary folder. Pausing, disabling, destroying and
 * quitting write the player record to a preferences file, but only after LoadPlayer has run. The
 * events are static and outlive a scene, so each test has to end without leaving listeners behind.
 */
#include "game/foundation/GameManager.h"

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Scene.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Preferences.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/LevelStorage.h"
#include "game/profile/PlayerStorage.h"
#include "game/services/SoundManager.h"
#include "support/TempDir.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace jm {
namespace {

class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Analytics::Activate(dir.Path() / "analytics.jsonl");
        // One level per enum value, in enum order, so each name a test starts is present in the
        // storage.
        for (int i = 0; i < EnumCount<LevelNameType>(); ++i) {
            Level level;
            level.levelName = static_cast<LevelNameType>(i);
            levels.levelsList.push_back(std::move(level));
        }
        scene = std::make_unique<Scene>();
        manager = scene->CreateGameObject("GameManager")->AddComponent<GameManager>();
        manager->playerStorageSO = &playerStorage;
        manager->dependencyContainerSO = &deps;
        manager->levelStorageSO = &levels;
    }
    void TearDown() override {
        // The scene goes first: destroying the manager can still save and report, which needs the
        // storage and the analytics alive.
        scene.reset();
        Analytics::Deactivate();
        // Tests add listeners that capture their own local variables. Left in these static events,
        // they would be called in a later test with dangling references.
        GameManager::GameStartAction.Clear();
        SoundManager::PlaySomeSoundContinuous.Clear();
    }

    // Every analytics event written so far.
    std::vector<OrderedJson> Reports() const {
        // Flushing first puts buffered lines into the file. A file that does not exist reads as
        // empty text and gives no reports.
        if (Analytics* sdk = Analytics::Instance()) sdk->Flush();
        std::vector<OrderedJson> lines;
        std::istringstream in(ReadFile(dir.Path() / "analytics.jsonl").value_or(""));
        for (std::string line; std::getline(in, line);)
            lines.push_back(OrderedJson::parse(line));
        return lines;
    }
    void StartLevel(LevelNameType level) {
        // The level name goes into the registry before the events are raised, because the events
        // carry no level and the report takes its number from there.
        deps.currentLevelName = level;
        GameManager::PrepereLevelAction.Raise();
        GameManager::LevelStartAction.Raise();
    }
    void FinishLevel() { GameManager::LevelFinishAction.Raise(); }
    std::string Stored() const { return prefs.GetString(PlayerStorage::DefaultSaveKey, ""); }

    // The folder is declared before the preferences because their path is built from it, and it is
    // destroyed after them.
    test::TempDir dir;
    Preferences prefs{dir.Path() / "prefs.json"};
    PlayerStorage playerStorage{&prefs};
    DependencyContainer deps;
    LevelStorage levels;
    std::unique_ptr<Scene> scene; // last, so it tears down while the assets still exist
    GameManager* manager = nullptr;
};

TEST_F(GameManagerTest, FirstFrameRaisesGameStartOnce) {
    int starts = 0;
    GameManager::GameStartAction.AddListener(this, [&] { ++starts; });
    EXPECT_EQ(starts, 0) << "not while the scene loads";
    test::RunFrames(*scene, 3);
    EXPECT_EQ(starts, 1);
}

TEST_F(GameManagerTest, LevelNumbersAndTheStartReport) {
    StartLevel(LevelNameType::Pear);
    StartLevel(LevelNameType::Cake);
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u) << "each start is sent at once";
    EXPECT_EQ(reports[0]["name"], "level_start");
    // The number is the enum value plus one and is sent as text: Pear (0) gives "1" and Cake (19)
    // gives "20".
    EXPECT_EQ(reports[0]["parameters"]["level_number"], "1");
    EXPECT_EQ(reports[1]["parameters"]["level_number"], "20");
}

TEST_F(GameManagerTest, FinishWithoutStartReportsNothing) {
    FinishLevel();
    EXPECT_TRUE(Reports().empty());
    EXPECT_FALSE(manager->LevelStarted());
}

TEST_F(GameManagerTest, FinishReportsWholeSecondsSinceTheLastStartOnce) {
    // Half a second passes before the first start, so a timer that counted from the scene's
    // beginning would give a wrong result.
    test::RunFrames(*scene, 5, 0.1f);
    StartLevel(LevelNameType::Star);
    test::RunFrames(*scene, 30, 0.1f);
    StartLevel(LevelNameType::Star); // refresh: the timer starts again
    // 127 frames of 0.1 s are 12.7 s. Had the first start still counted, the 3 s before it would
    // be added and the report would say 15.
    test::RunFrames(*scene, 127, 0.1f);
    FinishLevel();
    // The first finish ends the running level, so the second has nothing to report.
    FinishLevel();
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 3u) << "two starts, one finish";
    EXPECT_EQ(reports[2]["name"], "level_finish");
    EXPECT_EQ(reports[2]["parameters"]["level_number"], "3");
    EXPECT_EQ(reports[2]["parameters"]["time"], "12") << "12.7 s is reported as 12";
    EXPECT_EQ(reports[2]["parameters"].size(), 2u);
}

TEST_F(GameManagerTest, NothingIsSavedBeforeTheRecordIsLoaded) {
    prefs.SetString(PlayerStorage::DefaultSaveKey, "{\"playerCoins\":777}");
    // Pausing, disabling and quitting each save once a record is loaded. Without LoadPlayer they
    // must write nothing, or default values would replace the 777 coins.
    scene->ApplicationPause(true);
    manager->SetEnabled(false);
    manager->SetEnabled(true);
    scene->ApplicationQuit();
    EXPECT_EQ(Stored(), "{\"playerCoins\":777}") << "the stored record is the only one there is";
}

TEST_F(GameManagerTest, PauseSavesAndResumeDoesNot) {
    playerStorage.LoadPlayer(); // a first start
    // Loading with nothing stored creates the record in memory only; the first save writes it.
    EXPECT_EQ(Stored(), "");
    scene->ApplicationPause(true);
    const std::string paused = Stored();
    EXPECT_EQ(paused, playerStorage.ConcretePlayer().ToJson());
    // The coins change while paused, so a save on resume would alter the stored text and be
    // noticed. The next pause then stores 5000 - 100 = 4900.
    playerStorage.ConcretePlayer().ChangeCoins(-100);
    scene->ApplicationPause(false);
    EXPECT_EQ(Stored(), paused);
    scene->ApplicationPause(true);
    EXPECT_NE(Stored().find("\"playerCoins\":4900"), std::string::npos);
}

TEST_F(GameManagerTest, DestroyAndQuitSave) {
    playerStorage.LoadPlayer();
    // A second manager over the same storage can be destroyed while the fixture's own stays alive
    // for the quit at the end.
    auto* second = scene->CreateGameObject("second")->AddComponent<GameManager>();
    second->playerStorageSO = &playerStorage;
    playerStorage.ConcretePlayer().ChangeCoins(1);
    scene->Destroy(second); // disabled at once
    EXPECT_NE(Stored().find("\"playerCoins\":5001"), std::string::npos);
    // One coin is added before each step, so 5001, 5002 and 5003 show that disabling, destroying
    // and quitting each made their own save.
    playerStorage.ConcretePlayer().ChangeCoins(1);
    scene->FlushDestroyed(); // destroyed at the end of the frame
    EXPECT_NE(Stored().find("\"playerCoins\":5002"), std::string::npos);

    playerStorage.ConcretePlayer().ChangeCoins(1);
    scene->ApplicationQuit();
    EXPECT_NE(Stored().find("\"playerCoins\":5003"), std::string::npos);
}

TEST_F(GameManagerTest, DisabledManagerSavesAndHearsNothing) {
    playerStorage.LoadPlayer();
    StartLevel(LevelNameType::Pear);
    manager->SetEnabled(false);
    EXPECT_EQ(Stored(), playerStorage.ConcretePlayer().ToJson());
    // The manager is the only subscriber in this fixture, so an empty event proves that it removed
    // itself.
    EXPECT_FALSE(GameManager::LevelStartAction.HasSubscribers());
    EXPECT_FALSE(GameManager::LevelFinishAction.HasSubscribers());
    EXPECT_FALSE(GameManager::PlayerLoadedAction.HasSubscribers());
    FinishLevel();
    EXPECT_EQ(Reports().size(), 1u) << "the finish went unheard";

    manager->SetEnabled(true); // enabled again: each raise arrives once, not twice
    EXPECT_EQ(GameManager::LevelStartAction.Count(), 1u);
    StartLevel(LevelNameType::Pear);
    EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(GameManagerTest, LoadedPlayerAsksForTheMelodyForever) {
    // Raising an event without listeners must be harmless, since the player may be loaded before
    // the sound side exists.
    GameManager::PlayerLoadedAction.Raise(); // nobody listens to sounds yet: nothing happens
    SoundType requested = SoundType::None;
    SoundManager::Condition condition;
    SoundManager::PlaySomeSoundContinuous.AddListener(this, [&](SoundType type, SoundManager::Condition c) {
        requested = type;
        condition = std::move(c);
    });
    GameManager::PlayerLoadedAction.Raise();
    EXPECT_EQ(requested, SoundType::MainMelody);
    ASSERT_TRUE(condition);
    EXPECT_TRUE(condition());
}

} // namespace
} // namespace jm
