#include "game/scene/DirectStart.h"

#include "engine/core/Log.h"
#include "game/foundation/GameManager.h"
#include "game/scene/GameScene.h"
#include "game/ui/UIController.h"

#include <string>

namespace jm {

void StartLevelDirectly(GameAssets& assets, LevelNameType level) {
    assets.playerStorage.LoadPlayer();
    assets.dependencyContainer.currentLevelName = level;
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Game);
    GameManager::PrepereLevelAction.Raise();
    GameManager::LevelStartAction.Raise();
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
