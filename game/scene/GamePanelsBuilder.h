#pragma once
// The scene set-up of a level's screens and its ending: the game panel with the palette, the
// inject, finish, refresh and home buttons; the level-result panel; the box's animator (the lid
// closing over the mould) and its BoxController with the photo. The screens are laid out in
// content/ui/game.json (with the palette entry template), levelend.json and photo.json; the widgets
// bound here are checked when they are built, a failure logged as "ui: file:line: ...".

namespace jm {

class BoxController;
class GamePanelController;
class Joystick;
class RectTransform;
class Scene;
class UI_Panel_LevelEnd;
struct GameAssets;
struct WorldObjects;

struct GamePanels {
    GamePanelController* gamePanel = nullptr;
    UI_Panel_LevelEnd* levelEndPanel = nullptr;
    BoxController* box = nullptr;
};

// Builds them under `canvas` (the game's canvas) as one loading scope. `stick` is the syringe mover
// area, which the game panel shows while the syringe is over the mould.
GamePanels BuildGamePanels(Scene& scene, GameAssets& assets, RectTransform* canvas, Joystick* stick,
                           const WorldObjects& world);

} // namespace jm
