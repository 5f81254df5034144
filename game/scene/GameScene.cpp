#include "game/scene/GameScene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/DataFolder.h"
#include "game/foundation/GameManager.h"

// Order of creation (and, through EndLoading, of enabling and so of event subscriptions):
//   0. the analytics and attribution reporters (process services, not scene objects)
//   1. "GameManager": GameManager with the player storage, the registry and the levels
// The later subsystems add their objects after these, in the order of this list.
//
// Inside the loading bracket AddComponent neither awakes nor enables: every editor-set field is
// filled first, then EndLoading runs every Awake (registrations), then every OnEnable (subscriptions).

namespace jm {

std::unique_ptr<GameAssets> LoadGameAssets(const std::string& contentDir, std::string& error) {
    GameContent content;
    if (!content::LoadGameContent(contentDir, content, error)) return nullptr;

    auto assets = std::make_unique<GameAssets>();
    assets->gameStorage.gameBaseParameters = std::move(content.gameBaseParameters);
    assets->levelStorage.levelsList = std::move(content.levels);
    assets->colorsStorage.colors = std::move(content.colors);
    assets->fluidSettings = std::move(content.fluidSettings);
    assets->spawnPoints = std::move(content.spawnPoints);
    assets->playerStorage.gameStorageSO = &assets->gameStorage;
    return assets;
}

void BuildGameScene(Scene& scene, GameAssets& assets) {
    if (!Analytics::Instance()) Analytics::Activate(DataFolder::Path() / Analytics::FileName);
    if (!Attribution::Instance()) Attribution::Activate(DataFolder::Path() / Attribution::FileName);

    scene.BeginLoading();

    GameManager* gameManager = scene.CreateGameObject("GameManager")->AddComponent<GameManager>();
    gameManager->playerStorageSO = &assets.playerStorage;
    gameManager->dependencyContainerSO = &assets.dependencyContainer;
    gameManager->levelStorageSO = &assets.levelStorage;

    scene.EndLoading();
}

} // namespace jm
