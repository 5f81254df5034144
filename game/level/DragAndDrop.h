#pragma once
// Dragging a loose piece over the table.
//
// Pressing a piece makes it the registry's current piece (so the places know which piece to accept),
// lifts it to y = 0.3 and holds it still (kinematic, every axis frozen); dragging moves it along world
// x and z in proportion to the pointer's motion in reference pixels (the 1080 x 1920 portrait frame
// fitted inside the screen, the frame the camera views are authored for), so the piece keeps up with
// the finger on every screen, whatever the camera's view; the
// release lets it fall back onto the table with its rotation frozen, at the nearest spot where it may
// rest (see PieceSpace). While held it passes through the loose pieces instead of shoving them. Every physics
// step puts the piece back inside the table's border rectangle, one axis per step. A placed piece (CanDrag
// false) still becomes current when pressed, but never moves.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/level/ShapePath.h"

namespace jm {

class DependencyContainer;
class JellyPieceController;
class JellyPhysics;
struct TableLayout;

class DragAndDrop : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    // Constants of the component, the same for every piece.
    static constexpr float dragSpeed = 0.0045f; // world units per reference pixel of pointer motion
    static constexpr float leftBorder = -2.0f;  // smallest world x
    static constexpr float rightBorder = 2.0f;  // largest world x
    static constexpr float topBorder = 4.0f;    // largest world z
    static constexpr float downBorder = -4.0f;  // smallest world z
    static constexpr float liftHeight = 0.3f;   // world y of a pressed piece

    // Editor-set.
    DependencyContainer* dependencyContainerSO = nullptr; // receives the current piece and its type
    Ref<JellyPieceController> jellyPieceController;       // the piece's own component (its PieceType)
    Ref<jm::Rigidbody> rigidbody;                         // the piece's body
    Ref<MeshCollider> collider;                           // the piece's collider while it is loose
    Ref<MeshCollider> buttonCollider;                     // its only collider once placed
    // Where loose pieces may rest (null: wherever they fall). A piece released where it may not
    // rest (on the rim, beside the box, over another piece) moves to the nearest spot where it may.
    const TableLayout* tableLayout = nullptr;

    jm::Rigidbody* Rigidbody() const { return rigidbody.Get(); }
    MeshCollider* Collider() const { return collider.Get(); }
    MeshCollider* ButtonCollider() const { return buttonCollider.Get(); }
    jm::JellyPhysics* JellyPhysics() const { return jellyPhysics.Get(); }

    // The pointer is holding this piece.
    bool InDrag() const { return inDrag; }
    void SetInDrag(bool value) { inDrag = value; }
    // The piece is loose; its place sets this false when it accepts the piece.
    bool CanDrag() const { return canDrag; }
    void SetCanDrag(bool value) { canDrag = value; }
    // Screen position (pixels) of the pointer at the last press or drag step.
    const Vector3& LastMousePosition() const { return lastMousePosition; }

    // The piece's footprint on the table in its own frame (x, z): the convex outline of its loose
    // collider, made on first use. Empty without a collider mesh.
    const ShapePath& Footprint() const;
    // Back on its resting layer after a hold (the release, or its place taking it).
    void EndHold();

    // Screen pixels per reference pixel: the 1080 x 1920 frame scaled to fit inside the screen (1
    // before the screen has a size).
    static float ReferencePixelScale();

    // Shows (true) or hides (false) every place of the current level that is still free; taken
    // places are left alone.
    void PlacesActiveStatus(bool status);

    void Awake() override;
    void FixedUpdate() override;
    void OnPointerDown(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;

private:
    Ref<jm::JellyPhysics> jellyPhysics; // found when created
    Vector3 lastMousePosition{0.0f};
    mutable ShapePath footprint_;
    mutable bool footprintMade_ = false;
    int restLayer_ = -1; // the layer to go back to after a hold; -1 when not held
    bool inDrag = false;
    bool canDrag = true;
};

} // namespace jm
