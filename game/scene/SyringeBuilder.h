#pragma once
// The syringe as an editor would author it: its model from procedural meshes, its poses, its tip
// collider and aim, and the "ColorButton" volume over the mould.
//
// The model is built along its local +y axis: needle at the bottom, plunger and thumb rest at the
// top. Hierarchy:
//   "Syringe"            SyringeController; world pose = rest or game pose
//     "Body"             the controller's `container`: dips 0.1 along the axis on a press; scaled
//                        so that one model unit is BodyScale world units
//       "BarrelBack", "Jelly" (`colorContainer`, pivot at its bottom), "Barrel" (glass), marks,
//       flanges, "Plunger" (`pressTransform`: stopper, rod, thumb rest), hub, needle
//       "Tip"            tagged "Syringe": small box collider on a kinematic body, MeshDeformerInput
//         "AimPoint"     the aim's `rayObject`: straight above the needle's point in the game pose,
//                        its negative forward pointing straight down
// In the game pose the needle's point sits at TipOffset from the syringe's position, so the stick's
// borders carry it over the whole mould.
//
// The tip collider, the aim and the "ColorButton" volume are switched on only while the syringe is
// over the mould (ColoringSwitch): at rest they would touch, aim at and push the loose pieces, and
// the volume would stop presses and falling pieces over the mould.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace jm {

class BoxCollider;
class GameObject;
class MeshDeformerInput;
class MeshRenderer;
class Scene;
class SyringeController;
struct GameAssets;

// The world rotation (Euler angles) that lays the syringe's axis (needle first) along `needleDirection`
// with its finger flanges horizontal.
Vector3 SyringeRotationAlong(const Vector3& needleDirection);

struct SyringeSettings {
    Vector3 startPosition{1.87f, 0.212f, -0.35f}; // on the table beside the box, needle away
    Vector3 startRotation{-90.0f, -4.0f, 0.0f};
    // Over the mould: the plunger leans away from the player and a little to the right, so the game
    // camera sees the syringe from its side; the needle's point at (0, 0.22, 0) in the top of the
    // jelly. Upright enough that the whole syringe stays in the game view wherever the stick takes it.
    Vector3 gamePosition{0.362f, 0.857f, 1.302f};
    Vector3 gameRotation = SyringeRotationAlong(Vector3(-0.25f, -0.44f, -0.9f));
    float tipReach = 1.32f; // the stick's borders let the needle's point cover |x|, |z| up to this
    Color jellyColor{1.0f, 0.42f, 0.62f, 1.0f};    // until the palette loads the first colour
    Color plasticColor{0.97f, 0.97f, 0.99f, 1.0f}; // flanges
    Color rodColor{0.86f, 0.93f, 1.0f, 1.0f};      // the plunger's rod
    Color accentColor{0.36f, 0.7f, 1.0f, 1.0f};    // thumb rest and needle hub
    float pressureForce = 120.0f;                  // the aim's dent, per frame
    float forceOffset = 6.0f;                      // world units per second above the hit
    // The "ColorButton" volume: the mould's picture area, from the mould floor to just under the aim.
    Vector3 colorButtonCenter{0.0f, 0.15f, 0.0f};
    Vector3 colorButtonSize{2.7f, 0.3f, 2.7f};
};

struct SyringeParts {
    GameObject* root = nullptr;
    SyringeController* controller = nullptr;
    GameObject* body = nullptr;
    GameObject* plunger = nullptr;
    GameObject* jelly = nullptr;
    MeshRenderer* jellyRenderer = nullptr;
    GameObject* tip = nullptr;
    BoxCollider* tipCollider = nullptr;
    MeshDeformerInput* deformerInput = nullptr;
    GameObject* aimPoint = nullptr;
    GameObject* colorButton = nullptr;
};

// Model measures.
inline constexpr float BodyScale = 0.55f;   // world units per model unit
inline constexpr float NeedleTipY = -1.35f; // model y of the needle's point
// World offset of the needle's point from the syringe's position in the game pose (along the axis).
inline constexpr float TipDistance = 1.494f;
inline constexpr float AimHeight = 0.3f; // world height of the aim's origin above the point (game pose)

// Switches the syringe's colouring parts with SyringeDisplayStatusAction: the tip collider, the
// aim and the "ColorButton" volume are on only while the syringe is over the mould.
class ColoringSwitch : public Component {
public:
    Ref<BoxCollider> tipCollider;
    Ref<MeshDeformerInput> deformerInput;
    Ref<BoxCollider> colorButton;

    void SetColoring(bool on);
    void OnEnable() override;
};

// Hides the syringe's jelly while it is drained to nothing (a zero scale has no normals to light).
class SyringeJellyLevel : public Component {
public:
    Ref<MeshRenderer> jellyRenderer;
    void LateUpdate() override;
};

// Creates the syringe and the "ColorButton" volume inside the scene's loading bracket (nesting in
// an outer one) and fills every field: the controller registers in the assets' registry and takes
// its rest pose when the bracket closes.
SyringeParts BuildSyringe(Scene& scene, GameAssets& assets, const SyringeSettings& settings = {});

} // namespace jm
