#pragma once
// The one scene of the game: what an editor would author. LoadGameAssets makes the data assets from
// content/; BuildGameScene creates every object of the scene, fills its editor-set fields and wires
// it, in the fixed order documented in GameScene.cpp.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/ColorsStorage.h"
#include "game/foundation/ContentLoader.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/FluidSettings.h"
#include "game/foundation/GameStorage.h"
#include "game/foundation/LevelStorage.h"
#include "game/level/PieceSpace.h"
#include "game/profile/PlayerStorage.h"
#include "game/scene/GamePanelsBuilder.h"
#include "game/services/ParticleEffects.h"
#include "game/services/SoundsStorage.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jm {

class Joystick;
class ThumbnailCache;
class Scene;

// Shows the syringe mover area (the on-screen stick) while the syringe is over the mould.
class SyringeMoverSwitch : public Component {
public:
    Ref<Joystick> stick;

    void OnEnable() override;
    void Show(bool visible);
};

// The data assets, one each per process. Components hold plain pointers to them (the ...SO fields),
// so this must outlive the scene's components: destroy the scene (or run its quit) first.
struct GameAssets {
    GameStorage gameStorage;
    LevelStorage levelStorage;
    ColorsStorage colorsStorage;
    PlayerStorage playerStorage;
    DependencyContainer dependencyContainer;
    SoundsStorage soundsStorage;              // the sounds and their decoded clips
    std::vector<FluidSettings> fluidSettings; // the painter's quality levels
    std::vector<SpawnPoint> spawnPoints;      // where the level generator puts loose pieces
    TableLayout tableLayout;                  // where loose pieces may rest (set by BuildLevelPlay)
    ParticleEffects particleEffects;          // the authored particle effects
    MenuSettings menuSettings;                // the loading bar's time, the store link
    // The screens' layouts (content/ui/*.json), by file name without extension ("main").
    std::map<std::string, std::shared_ptr<const UiLayout>, std::less<>> uiLayouts;
    std::shared_ptr<ThumbnailCache> thumbnails;    // the level list's pictures, made by the menu builder
    std::optional<LevelNameType> directStartLevel; // --level: taken by the main panel once the record loads
};

// Reads content/ (game.json, colors.json, levels.json, particles.json, sounds.json and its clips). Null,
// with "file:line: message" in error, when the content is malformed or incomplete; the app prints the
// message and exits with code 2.
std::unique_ptr<GameAssets> LoadGameAssets(const std::string& contentDir, std::string& error);

// Creates the scene's objects inside scene.BeginLoading()/EndLoading(), so every component is
// created (and registers itself) before any is enabled (and subscribes). Also activates the
// analytics and attribution reporters on the data folder, unless they are active already.
struct GameSceneObjects {
    GamePanels panels;
    Joystick* stick = nullptr; // the syringe mover area's stick
};
GameSceneObjects BuildGameScene(Scene& scene, GameAssets& assets);

} // namespace jm
