#include "game/scene/GameScene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/DataFolder.h"
#include "engine/ui/Canvas.h"
#include "game/foundation/GameManager.h"
#include "game/level/Joystick.h"
#include "game/level/SyringeController.h"
#include "game/scene/GamePanelsBuilder.h"
#include "game/scene/LevelTemplates.h"
#include "game/scene/MenuPanelsBuilder.h"
#include "game/scene/ParticlesBuilder.h"
#include "game/scene/SyringeBuilder.h"
#include "game/scene/WorldBuilder.h"
#include "game/services/SoundsLoader.h"

// Order of creation (and, through EndLoading, of enabling and so of event subscriptions):
//   0. the analytics and attribution reporters (process services, not scene objects)
//   1. "GameManager": GameManager with the player storage, the registry and the levels
//   2. the world (BuildWorld): "Main Camera" with its CameraController (puzzle view), the key and
//      fill lights, the table, the box (the jelly container) with the mould, and the lid
//   3. the syringe (BuildSyringe): body, plunger, jelly, tip with its aim, the "ColorButton" volume
//   4. level play (BuildLevelPlay): the spawn points, the level generator, the screenshot component
//      and its capture camera, all under the box
//   5. the game's canvas with the syringe mover area (the on-screen stick), shown while the syringe
//      is over the mould; the menu panels (BuildMenuPanels: the loading screen, the level list, the info
//      bar with the settings, the rate-us popup, the back key)
//   6. the effects (BuildEffects): the particle pool, in a bracket of its own; the pointer's push
//   7. the game's screens and ending (BuildGamePanels): the panel manager, the photo layer, the game
//      panel, the level-result panel, and on the box its animator (the lid) and BoxController
// The later subsystems add their objects after these, in the order of this list.
//
// Inside the loading bracket AddComponent neither awakes nor enables: every editor-set field is
// filled first, then EndLoading runs every Awake (registrations), then every OnEnable (subscriptions).

namespace jm {

std::unique_ptr<GameAssets> LoadGameAssets(const std::string& contentDir, std::string& error) {
    GameContent content;
    if (!content::LoadGameContent(contentDir, content, error)) return nullptr;
    SoundsStorage sounds;
    if (!content::LoadSounds(contentDir, sounds, error)) return nullptr;

    auto assets = std::make_unique<GameAssets>();
    assets->soundsStorage = std::move(sounds);
    assets->gameStorage.gameBaseParameters = std::move(content.gameBaseParameters);
    assets->levelStorage.levelsList = std::move(content.levels);
    assets->colorsStorage.colors = std::move(content.colors);
    assets->fluidSettings = std::move(content.fluidSettings);
    assets->menuSettings = std::move(content.menuSettings);
    if (!UiLayout::LoadFolder(std::filesystem::path(contentDir) / "ui", assets->uiLayouts, error))
        return nullptr;
    assets->spawnPoints = std::move(content.spawnPoints);
    assets->playerStorage.gameStorageSO = &assets->gameStorage;
    if (!content::LoadParticleEffects(contentDir, assets->particleEffects, error)) return nullptr;
    return assets;
}

GameSceneObjects BuildGameScene(Scene& scene, GameAssets& assets) {
    if (!Analytics::Instance()) Analytics::Activate(DataFolder::Path() / Analytics::FileName);
    if (!Attribution::Instance()) Attribution::Activate(DataFolder::Path() / Attribution::FileName);

    scene.SetStrictWiring(true);
    scene.BeginLoading();

    GameManager* gameManager = scene.CreateGameObject("GameManager")->AddComponent<GameManager>();
    gameManager->playerStorageSO = &assets.playerStorage;
    gameManager->dependencyContainerSO = &assets.dependencyContainer;
    gameManager->levelStorageSO = &assets.levelStorage;

    const WorldObjects world = BuildWorld(scene, assets);
    BuildSyringe(scene, assets);
    BuildLevelPlay(scene, assets);

    GameObject* canvasObject = scene.CreateGameObject("GameCanvas");
    canvasObject->AddComponent<RectTransform>(); // in place now: the canvas's Awake comes at EndLoading
    Canvas* canvas = canvasObject->AddComponent<Canvas>();
    // In a landscape window the interface keeps about the pixel size it has upright (a 1280 x 720
    // window draws it as the 540 x 960 one does), rather than growing with the width: the top bar
    // and the side controls then take less of the table's height.
    canvas->wideMatchWidthOrHeight = 0.75f;
    canvas->UpdateLayout();
    Joystick* stick = BuildSyringeMover(scene, canvas->Rect(), assets.dependencyContainer);
    canvasObject->AddComponent<SyringeMoverSwitch>()->stick = stick;
    BuildMenuPanels(scene, *canvas, assets);

    scene.EndLoading();

    BuildEffects(scene, assets);
    return {BuildGamePanels(scene, assets, canvas->Rect(), stick, world), stick};
}

void SyringeMoverSwitch::OnEnable() {
    Listen<&SyringeMoverSwitch::Show>(SyringeController::SyringeDisplayStatusAction);
}

void SyringeMoverSwitch::Show(bool visible) {
    if (Joystick* s = stick.Get()) s->SetVisible(visible);
}

} // namespace jm
