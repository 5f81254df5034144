#pragma once
// Starting a level, as a level entry, the first start and the game panel's buttons do: the level
// becomes current, then ShowUIPanelAloneAction(Game), PrepereLevelAction and LevelStartAction are
// raised in this fixed order, each when it has subscribers.

#include "game/foundation/Enums.h"

namespace jm {

class DependencyContainer;

void StartLevel(DependencyContainer& dependencyContainer, LevelNameType level);

} // namespace jm
