#pragma once
// The level-play part of the scene set-up: the piece and place templates of every level, the
// levels' example pictures, and the objects that build and photograph a level.
//
// Call order in the app:
//   1. BuildLevelTemplates(assets, error) once the content is loaded (no GL needed);
//   2. BuildLevelPlay(scene, assets, mouldFrame) while building the scene;
//   3. RenderExampleScreenshots(assets, mouldFrame) with the GL context current, before any level
//      starts (the game panel shows the example as soon as a level starts). About 20 ms a level on
//      llvmpipe, so all twenty are made at load.
//
// Frames: a piece's local origin is the centre of its outline's bounds on the table (y = 0); its
// place sits at that centre, in mould coordinates, relative to the jelly container (the box, whose
// origin is the middle of the mould). So a place's local position is (centre.x, 0, centre.y), and a
// placed piece rests on the plane y = 0 of the container: the mould's inner floor belongs there.

#include "engine/math/Math.h"
#include "game/foundation/Enums.h"

#include <memory>
#include <string>
#include <vector>

namespace jm {

class Camera;
class GameObject;
class LevelGenerator;
class Material;
class Scene;
class ScreenshotController;
class Texture2D;
class Transform;
struct GameAssets;

namespace level_templates {

constexpr int PaintTextureSize = 256;   // the white texture a piece starts with, which the painter replaces
constexpr int PaintedMaterialIndex = 1; // the material whose main texture the painter paints
constexpr float PlaceVolumeHeight = 0.45f; // top of a place's trigger: inside a lifted piece (y 0.3 to 0.6)
constexpr float PlaceSheetSpacing = 0.1f;  // inner sheets of the trigger (see LevelTemplates.cpp)
constexpr float PlaceMarkLift = 0.004f;    // the place's faint outline floats this far above y = 0
constexpr float PieceMass = 1.0f;
constexpr float PieceDrag = 0.5f;

// The materials every piece and place uses (a piece's painted material is copied per piece).
struct SharedLooks {
    std::shared_ptr<Material> jellyBase;    // material 0 of a piece: the jelly's body
    std::shared_ptr<Material> jellyPainted; // material 1: "Standard", showing the piece's own texture
    std::shared_ptr<Material> placeFill;    // the place's darker inset footprint
    std::shared_ptr<Material> placeLine;    // the place's outline
};

// Made on first use (needs the shader folder, not GL).
const SharedLooks& Looks();

// A texture of one flat colour (the example pictures' pieces, the white start of a piece).
std::shared_ptr<Texture2D> FlatTexture(int size, const Color& color);

} // namespace level_templates

// Builds every level's pieces: meshes and colliders from the outlines (once each) and the two
// templates of every Piece record (pieceObject, piecePlace). False, with "level Pear, piece 2
// (Gamma): ..." in error, when an outline cannot be built.
bool BuildLevelTemplates(GameAssets& assets, std::string& error);

// Renders the example picture of every level (needs a current GL context): the capture camera over
// the level's pieces, each in its place with its texture filled with its intended colour, 1080 x
// 1080, readable, transparent outside the pieces. Fills Level::exampleScreenshot; returns how many
// were made (0 without GL, logged).
//
// The pictures are made in a scene of their own, under a mould frame posed like `mouldFrame` (the
// box, as it stands while a level is played; null: the registry's jelly container if it has one,
// else the origin), so that a result photographed in
// the game comes out of the same arithmetic and a perfectly coloured one matches pixel for pixel.
int RenderExampleScreenshots(GameAssets& assets, const Transform* mouldFrame = nullptr);
// The example picture of one level, or null (no such level, no GL).
std::shared_ptr<Texture2D> RenderExampleScreenshot(const GameAssets& assets, LevelNameType level,
                                                   const Transform* mouldFrame = nullptr);

struct LevelPlayObjects {
    std::vector<GameObject*> spawnPoints;
    LevelGenerator* levelGenerator = nullptr;
    ScreenshotController* screenshotController = nullptr;
    Camera* captureCamera = nullptr;
};

// Creates the spawn points (from content), the level generator, the screenshot component and its
// capture camera under `mouldFrame` (the box's transform, whose origin is the middle of the mould;
// null: the registry's jelly container if it has one, else the world origin), and lets the player's vibration
// setting gate the pulses. Runs as its own loading scope (nested in the caller's when there is one).
LevelPlayObjects BuildLevelPlay(Scene& scene, GameAssets& assets, Transform* mouldFrame = nullptr);

} // namespace jm
