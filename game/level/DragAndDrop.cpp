/*
 * Turns pointer events into the motion of one piece and keeps the shared registry informed of
 * which piece is in use. A press takes the body away from the physics and changes the layer; each
 * drag step adds the pointer's motion since the last one; a release restores the layer, picks a
 * resting spot and only then hands the body back to gravity. canDrag is tested again at each
 * stage, because a place may take the piece in the middle of a hold. The border clamp runs apart
 * from all this, on the physics step.
 */
#include "game/level/DragAndDrop.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PointerEventData.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/Layers.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/level/LevelGenerator.h"
#include "game/level/PieceSpace.h"
#include "game/physics/JellyPhysics.h"
#include "game/services/VibrationController.h"

#include <algorithm>

namespace jm {

void DragAndDrop::Awake() {
    jellyPhysics = GetGameObject().GetComponent<jm::JellyPhysics>();
    // A loose piece does not wobble; its place switches the wobble on.
    if (jellyPhysics) jellyPhysics->SetInPhysics(false);
}

void DragAndDrop::OnPointerDown(const PointerEventData& data) {
    VibrationController::Vibrate(VibrationController::PulseMilliseconds);
    dependencyContainerSO->currentDragAndDrop = this;
    if (jellyPieceController) dependencyContainerSO->currentPieceType = jellyPieceController->PieceType();
    inDrag = true;
    lastMousePosition = Vector3(data.position, 0.0f);
    // Made kinematic before the lift below, so gravity and contacts don't work against positions
    // set by hand.
    if (jm::Rigidbody* body = rigidbody.Get()) {
        body->SetUseGravity(false);
        body->SetIsKinematic(true);
        body->SetConstraints(RigidbodyConstraints::FreezeAll);
    }
    if (canDrag) {
        Transform& t = GetTransform();
        const Vector3 p = t.Position();
        t.SetPosition({p.x, liftHeight, p.z});
        // Saved only when no hold is open; a second press before EndHold would otherwise store
        // Held as the layer to return to.
        if (restLayer_ < 0) restLayer_ = GetGameObject().Layer();
        GetGameObject().SetLayer(Layers::Held);
    }
}

void DragAndDrop::OnDrag(const PointerEventData& data) {
    if (!inDrag || !canDrag) return;
    const Vector3 mouse(data.position, 0.0f);
    // Dividing by the scale makes the motion independent of resolution: at scale 2, 200 screen
    // pixels are 100 reference pixels, which dragSpeed turns into 0.45 world units.
    const Vector3 d = (mouse - lastMousePosition) / ReferencePixelScale();
    GetTransform().Translate(Vector3(d.x, 0.0f, d.y) * dragSpeed);
    lastMousePosition = mouse;
}

void DragAndDrop::OnPointerUp(const PointerEventData&) {
    inDrag = false;
    // A placed piece stops here, so the kinematic, frozen state set by the press stays on its
    // body.
    if (!canDrag) return;
    EndHold();
    if (tableLayout && dependencyContainerSO->currentLevelJellies) {
        // A piece let go under the top bar (or over a screen edge) slides out to the nearest free
        // spot in sight, as the level's pieces start.
        std::optional<ScreenView> view;
        if (const LevelGenerator* generator = dependencyContainerSO->levelGenerator.Get())
            view = generator->PuzzleView();
        // Runs while the body is still kinematic; gravity returns only after the spot is chosen.
        PieceSpace::Around(*tableLayout, *dependencyContainerSO)
            .Settle(*this, *dependencyContainerSO->currentLevelJellies, true, GetTransform().Position().y,
                    PieceSpace::InSightCheck(view, *this));
    }
    if (jm::Rigidbody* body = rigidbody.Get()) {
        body->SetUseGravity(true);
        body->SetIsKinematic(false);
        body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    }
}

const ShapePath& DragAndDrop::Footprint() const {
    if (!footprintMade_) {
        // Set before the mesh is looked at, so an empty result is cached too and a mesh assigned
        // later is not picked up.
        footprintMade_ = true;
        const MeshCollider* loose = collider.Get();
        const auto& mesh = loose ? loose->SharedMesh() : nullptr;
        if (mesh && mesh->positions.size() >= 3) {
            std::vector<Vector2> points;
            points.reserve(mesh->positions.size());
            for (const Vector3& p : mesh->positions)
                points.emplace_back(p.x, p.z);
            footprint_ = ShapePath(std::move(points)).ConvexHull().Simplified(0.01f);
        }
    }
    return footprint_;
}

void DragAndDrop::EndHold() {
    // -1 means no hold is open, so a second call, from the release after the place, changes
    // nothing.
    if (restLayer_ < 0) return;
    GetGameObject().SetLayer(restLayer_);
    restLayer_ = -1;
}

float DragAndDrop::ReferencePixelScale() {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    if (w <= 0.0f || h <= 0.0f) return 1.0f;
    // The smaller ratio is the one that fits: 1080 x 2400 gives min(1, 1.25) = 1.
    return std::min(w / Canvas::ReferenceResolution.x, h / Canvas::ReferenceResolution.y);
}

void DragAndDrop::FixedUpdate() {
    // One axis per step: a piece held at an x border keeps its z until it leaves that border.
    Transform& t = GetTransform();
    const Vector3 p = t.Position();
    if (p.x >= rightBorder)
        t.SetPosition({rightBorder, p.y, p.z});
    else if (p.x <= leftBorder)
        t.SetPosition({leftBorder, p.y, p.z});
    else if (p.z >= topBorder)
        t.SetPosition({p.x, p.y, topBorder});
    else if (p.z <= downBorder)
        t.SetPosition({p.x, p.y, downBorder});
}

void DragAndDrop::PlacesActiveStatus(bool status) {
    if (!dependencyContainerSO->currentLevelJelliesPlaces) return;
    for (const Ref<JellyPlaceController>& place : *dependencyContainerSO->currentLevelJelliesPlaces)
        if (place && place->IsFree()) place->GetGameObject().SetActive(status);
}

void DragAndDrop::DeclareWiring(WiringCheck& check) const {
    // The one reference used without a null check; the others are tested where they are used.
    check.Require("DragAndDrop.dependencyContainerSO", dependencyContainerSO != nullptr);
}

} // namespace jm
