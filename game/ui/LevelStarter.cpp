/*
 * Writes the chosen level into the container before raising any event, so handlers that read
 * currentLevelName find the new level, not the previous one.
 */
#include "game/ui/LevelStarter.h"

#include "game/foundation/DependencyContainer.h"
#include "game/foundation/GameManager.h"
#include "game/ui/UIController.h"

namespace jm {

void StartLevel(DependencyContainer& dependencyContainer, LevelNameType level) {
    dependencyContainer.currentLevelName = level;
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Game);
    GameManager::PrepereLevelAction.Raise();
    GameManager::LevelStartAction.Raise();
}

} // namespace jm
