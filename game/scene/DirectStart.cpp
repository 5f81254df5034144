#include "game/scene/DirectStart.h"

#include "engine/core/Log.h"
#include "game/scene/GameScene.h"
#include "game/ui/LevelStarter.h"

#include <string>

namespace jm {

void StartLevelDirectly(GameAssets& assets, LevelNameType level) {
    // The main panel, which decides where a loaded player goes, takes the level from here; a scene
    // without one starts it below.
    assets.directStartLevel = level;
    assets.playerStorage.LoadPlayer();
    if (!assets.directStartLevel) return;
    assets.directStartLevel.reset();
    StartLevel(assets.dependencyContainer, level);
}

bool StartLevelDirectly(GameAssets& assets, std::string_view levelName) {
    LevelNameType level;
    if (!TryParse(levelName, level)) {
        Log::Warning("level: no level is called \"%s\"", std::string(levelName).c_str());
        return false;
    }
    StartLevelDirectly(assets, level);
    return true;
}

} // namespace jm
