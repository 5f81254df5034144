#include "game/level/JellyPlaceController.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/foundation/DependencyContainer.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyPieceController.h"
#include "game/level/PieceSpace.h"
#include "game/level/SyringeController.h"
#include "game/physics/JellyPhysics.h"
#include "game/services/ParticleController.h"
#include "game/services/SoundManager.h"
#include "game/services/VibrationController.h"

namespace jm {

void JellyPlaceController::OnTriggerEnter(Collider& other) {
    if (!other.GetGameObject().CompareTag("Player")) return;
    if (pieceType != dependencyContainerSO->currentPieceType) return;
    // The snap moves the piece last pressed, whichever piece touched the volume. Before any press
    // there is no such piece, and nothing to accept.
    DragAndDrop* piece = dependencyContainerSO->currentDragAndDrop.Get();
    if (!piece) return;

    SoundManager::PlaySomeSoundOnce.Raise(SoundType::RightPiece);
    Transform& place = GetTransform();
    ParticleController::PlayWorldspaceParticleAction.Raise(ParticleType::RightPiece, place.Position(),
                                                           place.EulerAngles());
    isFree = false;

    Transform& snapped = piece->GetTransform();
    snapped.SetPosition(place.Position());
    snapped.SetRotation(place.Rotation());

    if (MeshCollider* loose = piece->Collider()) loose->SetConvex(false);
    if (Rigidbody* body = piece->Rigidbody()) {
        body->SetUseGravity(false);
        body->SetIsKinematic(true);
    }
    if (MeshCollider* loose = piece->Collider()) loose->SetEnabled(false);
    if (MeshCollider* placed = piece->ButtonCollider()) placed->SetEnabled(true);
    piece->SetCanDrag(false);
    piece->EndHold();
    if (JellyPhysics* body = piece->JellyPhysics()) {
        body->SetInPhysics(true);
        body->Squash(body->snapSquash); // the jelly lands in its place with a squash and a wobble
    }
    VibrationController::Vibrate(VibrationController::PulseMilliseconds);
    PushOutLoosePieces(*piece);

    if (SyringeController* syringe = dependencyContainerSO->syringeController.Get())
        syringe->CheckFreePiecePlaces();
    GetGameObject().SetActive(false);
}

void JellyPlaceController::PushOutLoosePieces(const DragAndDrop& placed) {
    const JellyPieceList* pieces = dependencyContainerSO->currentLevelJellies;
    if (!placed.tableLayout || !pieces) return;
    // A loose piece lying where the placed one now is would end up inside it, out of the pointer's
    // reach: it goes out onto the table, to the nearest free spot.
    const ShapePath taken = PieceSpace::Footprint(placed);
    const PieceSpace space = PieceSpace::Around(*placed.tableLayout, *dependencyContainerSO);
    for (const Ref<JellyPieceController>& other : *pieces) {
        DragAndDrop* loose = other ? other->DragAndDrop() : nullptr;
        if (!loose || loose == &placed || !loose->CanDrag() || loose->InDrag()) continue;
        const ShapePath footprint = PieceSpace::Footprint(*loose);
        if (footprint.Empty() || footprint.Distance(taken) >= placed.tableLayout->gap) continue;
        space.Settle(*loose, *pieces, false, DragAndDrop::liftHeight);
    }
}

void JellyPlaceController::DeclareWiring(WiringCheck& check) const {
    check.Require("JellyPlaceController.dependencyContainerSO", dependencyContainerSO != nullptr);
}

} // namespace jm
