/*
 * Loads the game's content from a temporary folder, builds the whole game scene over it and checks
 * that the parts are connected. The assets own the storages, and the scene's components only point
 * into them, so the assets are made first and destroyed last. One test inspects the manager's
 * links, one starts a level and searches the log for wiring and layout complaints, and one removes
 * a file to see the load fail with a message.
 */
#include "game/scene/GameScene.h"

#include "engine/core/Files.h"
#include "engine/core/Scene.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/DataFolder.h"
#include "game/foundation/GameManager.h"
#include "game/scene/DirectStart.h"
#include "game/scene/LevelTemplates.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestLoop.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace jm {
namespace {

namespace fs = std::filesystem;

// A content folder made of the shipped game.json and the test fixtures.
void MakeContent(const fs::path& dir) {
    // The environment variable wins over the path compiled in, so the tests can run against
    // another content folder.
    const char* shipped = std::getenv("JM_CONTENT_DIR");
    const fs::path content = shipped ? fs::path(shipped) : fs::path(JM_SOURCE_CONTENT_DIR);
    const fs::path fixtures = fs::path(__FILE__).parent_path() / "fixtures";
    fs::copy_file(content / "game.json", dir / "game.json");
    fs::copy_file(content / "particles.json", dir / "particles.json");
    // Colours and levels come from the fixtures, which keeps the counts checked below (4 and 20)
    // independent of the shipped content.
    fs::copy_file(fixtures / "colors.json", dir / "colors.json");
    fs::copy_file(fixtures / "levels.json", dir / "levels.json");
    fs::copy_file(content / "sounds.json", dir / "sounds.json");
    // The link target is made absolute because a relative one would be resolved from the temporary
    // folder that holds the link.
    fs::create_directory_symlink(fs::absolute(content / "sounds"), dir / "sounds");
    fs::create_directory_symlink(fs::absolute(content / "ui"), dir / "ui");
}

TEST(GameScene, BuildsTheManagerOverTheAssets) {
    test::TempDir content;
    test::TempDir data;
    MakeContent(content.Path());
    // The data folder is redirected before the scene is built, because building it opens the
    // analytics file there.
    DataFolder::SetPath(data.Path());

    std::string error;
    std::unique_ptr<GameAssets> assets = LoadGameAssets(content.Path().string(), error);
    ASSERT_TRUE(assets) << error;
    EXPECT_EQ(assets->levelStorage.LevelsList().size(), 20u);
    EXPECT_EQ(assets->colorsStorage.Colors().size(), 4u);
    EXPECT_EQ(assets->fluidSettings.size(), 3u);
    EXPECT_NE(assets->soundsStorage.GetConcreteSound(SoundType::MainMelody), nullptr);
    // This pointer leads to a sibling inside the same GameAssets object, so that object must stay
    // at one address.
    EXPECT_EQ(assets->playerStorage.gameStorageSO, &assets->gameStorage);
    {
        // The inner block destroys the scene while the assets and the analytics still exist.
        Scene scene;
        BuildGameScene(scene, *assets);
        GameObject* object = scene.Find("GameManager");
        ASSERT_NE(object, nullptr);
        auto* manager = object->GetComponent<GameManager>();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->playerStorageSO, &assets->playerStorage);
        EXPECT_EQ(manager->dependencyContainerSO, &assets->dependencyContainer);
        EXPECT_EQ(manager->levelStorageSO, &assets->levelStorage);
        EXPECT_TRUE(manager->IsActiveAndEnabled());
        ASSERT_NE(Analytics::Instance(), nullptr);
        EXPECT_EQ(Analytics::Instance()->FilePath(), data.Path() / "analytics.jsonl");

        int starts = 0;
        GameManager::GameStartAction.AddListener(&starts, [&] { ++starts; });
        test::RunFrames(scene, 1);
        EXPECT_EQ(starts, 1);
        // The listener captures the local counter by reference and the event is static, so it is
        // removed before the counter goes out of scope.
        GameManager::GameStartAction.Clear();
    }
    // These are process-wide, and a later test would inherit them along with a path into a deleted
    // folder.
    Analytics::Deactivate();
    Attribution::Deactivate();
    DataFolder::Reset();
}

// Every required editor-set field of the game scene, and of a level's pieces and places, is set, and
// every widget the panels bind is in their layout files.
TEST(GameScene, EveryRequiredFieldIsWired) {
    test::TempDir content;
    test::TempDir data;
    MakeContent(content.Path());
    DataFolder::SetPath(data.Path());
    std::string error;
    std::unique_ptr<GameAssets> assets = LoadGameAssets(content.Path().string(), error);
    ASSERT_TRUE(assets) << error;
    ASSERT_TRUE(BuildLevelTemplates(*assets, error)) << error;
    // Capturing starts after the assets and templates are built, so only messages from the running
    // scene are searched.
    test::LogCapture log;
    {
        Scene scene;
        BuildGameScene(scene, *assets);
        // Starting a level brings its pieces and places into the scene, so their fields are
        // covered as well as those of the fixed objects.
        StartLevelDirectly(*assets, LevelNameType::Pear);
        test::RunFrames(scene, 2);
        scene.ApplicationQuit();
    }
    // The log is read after the scene is gone, so complaints made during shutdown count too.
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("wiring:"), std::string::npos) << line;
        EXPECT_EQ(line.find("ui:"), std::string::npos) << line; // a layout the panel code cannot bind
    }
    Analytics::Deactivate();
    Attribution::Deactivate();
    DataFolder::Reset();
}

TEST(GameScene, BadContentGivesNoAssets) {
    test::TempDir content;
    MakeContent(content.Path());
    fs::remove(content.Path() / "colors.json");
    std::string error;
    EXPECT_EQ(LoadGameAssets(content.Path().string(), error), nullptr);
    EXPECT_NE(error.find("colors.json:1: "), std::string::npos) << error;
}

} // namespace
} // namespace jm
