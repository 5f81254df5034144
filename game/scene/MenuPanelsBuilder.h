#pragma once
// The menu panels of the game canvas, each built from its layout file in content/ui/ and bound to
// its controller: the loading screen (promo.json), the level list (main.json), and over the other
// panels the info bar with the settings panel (infobar.json) and the rate-us popup (rateus.json);
// also the back key's handler. Called inside the scene's loading bracket, after the canvas and the
// panel manager exist.

namespace jm {

class Canvas;
class Scene;
struct GameAssets;

// False when a layout lacks a widget its controller binds (logged "ui: file:line: ..."; the panel
// is then incomplete).
bool BuildMenuPanels(Scene& scene, Canvas& canvas, GameAssets& assets);

} // namespace jm
