#pragma once
// Starting a level without the level list (the app's --level NAME): loads the player record, makes
// the level current and raises the three level-start events in their fixed order, as a level entry
// of the main panel does.

#include "game/foundation/Enums.h"

#include <string_view>

namespace jm {

struct GameAssets;

// Loads the player record (PlayerLoadedAction is raised by the load), sets CurrentLevelName, then
// raises ShowUIPanelAloneAction(Game), PrepereLevelAction and LevelStartAction, each when it has
// subscribers. Call after the scene is built (its components enabled).
void StartLevelDirectly(GameAssets& assets, LevelNameType level);
// The same by the level's name ("Pear", "Cmoothies"); false (logged, nothing started) when no level
// has that name.
bool StartLevelDirectly(GameAssets& assets, std::string_view levelName);

} // namespace jm
