#pragma once
// The world the game is played in, as an editor would author it: the camera rig, the lights, the
// wooden table, and the box with the mould inside it and its lid. Everything is made from
// procedural meshes and generated textures (game/art).
//
// Layout (world units): the table top is the plane y = 0, x to the right, z away from the player;
// the camera looks from -z towards +z. The box stands at the origin and is the jelly container:
// the level's pieces and places become its children, so its origin is the middle of the mould and
// its plane y = 0 is the mould's floor. The mould's picture area is x, z in [-1.3, 1.3]; the loose
// pieces lie in two bands in front of and behind the box, within the drag rectangle x in [-2, 2],
// z in [-4, 4], which the box stays clear of in z. The lid rests on the table beyond the far band
// until the box closes.
//
// Hierarchy:
//   "Main Camera"    tagged "MainCamera": Camera, CameraController; starts at the puzzle view
//   "Key Light"      warm, soft shadows over the table's play area; "Fill Light": cool, no shadow
//   "Table"          tagged "Table", layer Table: the planks and a box collider whose top is y = 0
//   "Box"            the jelly container (DependencyContainer::jellyesContainer)
//     "BoxShadow", "BoxWalls", "BoxColliders" (the four walls), "BoxFloor",
//     "Mould" (rim and floor) with "MouldColliders" (the rim's four sides and the floor)
//   "Lid"            the box's lid with its ribbon, and its contact shadow

#include "engine/math/Math.h"

namespace jm {

class Camera;
class CameraController;
class GameObject;
class Light;
class Scene;
struct GameAssets;

namespace world {

constexpr float MouldFloorY = 0.0015f;   // the mould's floor, just above the table
constexpr float MouldHalfSize = 1.43f;   // outer half width of the mould at its foot
constexpr float MouldInnerHalf = 1.33f;  // half width of the mould's floor (the picture area is 1.3)
constexpr float MouldRimHeight = 0.108f; // top of the rim
constexpr float BoxHalfSize = 1.54f;     // outer half width of the box (loose pieces spawn beyond 1.56)
constexpr float BoxHeight = 0.22f;       // below a lifted piece (0.3)
constexpr float FieldOfView = 30.0f;     // vertical, degrees, for a 9:16 portrait screen (a long lens
                                         // keeps a dragged piece's speed on screen nearly even)

// The play area the puzzle view frames: the drag rectangle with a margin.
constexpr float ViewHalfWidth = 2.2f;
constexpr float ViewHalfDepth = 4.2f;

} // namespace world

struct WorldObjects {
    GameObject* cameraObject = nullptr;
    Camera* mainCamera = nullptr;
    CameraController* cameraController = nullptr;
    Light* keyLight = nullptr;
    Light* fillLight = nullptr;
    GameObject* table = nullptr;
    GameObject* box = nullptr; // the jelly container; its origin is the middle of the mould
    GameObject* mould = nullptr;
    GameObject* lid = nullptr;
};

// Creates the world's objects inside the scene's loading bracket (nesting in an outer one), writes
// the box to the registry as the jelly container and sets the scene's ambient light. The camera
// starts at the puzzle view of the assets' GameBaseParameters.
WorldObjects BuildWorld(Scene& scene, GameAssets& assets);

} // namespace jm
