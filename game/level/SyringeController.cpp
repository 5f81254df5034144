/*
 * Flies a syringe between a resting pose and a pose over the mould, steers it with the on-screen
 * stick, and animates its plunger and fluid column as colour is pressed out or swapped. Once no
 * piece place is free, the camera is sent to its game view and the syringe flies in; on arrival
 * the pieces' loose colliders are switched off. Pressing and pausing share one colour sequence,
 * which keeps its progress between presses, and one dip tween for the body. Both handles are reset
 * when a level is prepared.
 */
#include "game/level/SyringeController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/GameManager.h"
#include "game/foundation/GameStorage.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/level/Joystick.h"
#include "game/paint/Fluid.h"
#include "game/services/CameraController.h"
#include "game/ui/GamePanelController.h"

namespace jm {
namespace {

constexpr float RiseHeight = 2.0f; // world y the syringe rises to before each flight
constexpr float RiseTime = 0.2f;   // seconds
constexpr float FlightTime = 0.5f; // seconds
constexpr float RefillTime = 0.2f; // seconds, also each half of a reload
constexpr float DipTime = 0.1f;    // seconds

} // namespace

void SyringeController::Awake() {
    dependencyContainerSO->syringeController = this;
    PrepareForLevel();
}

void SyringeController::OnEnable() {
    Listen<&SyringeController::PrepareForLevel>(GameManager::PrepereLevelAction);
    Listen<&SyringeController::ReloadColor>(ReloadColorAction);
}

// Runs once from Awake and again on each PrepereLevelAction. KillAll covers the flight tweens on
// the syringe's own transform; the dip and the colour sequence move other transforms, so they are
// ended through their handles.
void SyringeController::PrepareForLevel() {
    // End what is under way first: a flight that went on would carry the syringe back over the
    // mould and its arrival would act on the next level's pieces. The dip is completed rather than
    // dropped so the body keeps the height every press/release pair returns it to.
    Tweens::KillAll(GetTransform());
    syringeTween.Complete();
    syringeTween = {};
    colorSequence.Kill();
    colorSequence = {};

    canMove = false;
    Transform& t = GetTransform();
    t.SetPosition(startPosition);
    t.SetEulerAngles(startRotation);
    SyringeDisplayStatusAction.Raise(false);
}

// The stick gives an offset from startPos, not a velocity: with startPos.x 1 and speed 2, a
// deflection of 0.5 puts the syringe at x 2, and a centred stick brings it back to 1. Height is
// left as it is. While the button is held the position stays frozen.
void SyringeController::Update() {
    if (buttonPressed || !canMove) return;
    Joystick* stick = dependencyContainerSO->joystick.Get();
    if (!stick) {
        if (!warnedNoStick) Log::Warning("syringe: no on-screen stick registered; the syringe cannot move");
        warnedNoStick = true;
        return;
    }
    Transform& t = GetTransform();
    Vector3 p(startPos.x + stick->Horizontal() * speed, t.Position().y,
              startPos.z + stick->Vertical() * speed);
    // One rule a frame, the first that applies.
    if (p.x >= rightBorder)
        p.x = rightBorder;
    else if (p.x <= leftBorder)
        p.x = leftBorder;
    else if (p.z >= topBorder)
        p.z = topBorder;
    else if (p.z <= downBorder)
        p.z = downBorder;
    t.SetPosition(p);
}

// One free place is enough to stop here. Null entries are skipped, so an empty list counts as
// filled and starts the flight. The flight does not depend on the camera having a subscriber.
void SyringeController::CheckFreePiecePlaces() {
    const JellyPlaceList* places = dependencyContainerSO->currentLevelJelliesPlaces;
    if (!places) return;
    for (const Ref<JellyPlaceController>& place : *places)
        if (place && place->IsFree()) return;

    if (CameraController::SetCameraPositionFromCoordinate.HasSubscribers()) {
        const GameBaseParameters& parameters = gameStorageSO->GameBaseParameters();
        CameraController::SetCameraPositionFromCoordinate.Raise(parameters.GameCameraPosition(),
                                                                parameters.GameCameraRotation(), true, {});
    }
    SetGamePosition();
}

// The rise comes first and the move and turn then run together, so Arrive is called about 0.2 +
// 0.5 = 0.7 seconds after the start.
void SyringeController::SetGamePosition() {
    Tweens::MoveY(GetTransform(), RiseHeight, RiseTime).SetLink(this).OnComplete([this] {
        Transform& t = GetTransform();
        Tweens::Move(t, gamePosition, FlightTime).SetLink(this).OnComplete([this] { Arrive(); });
        Tweens::Rotate(t, gameRotation, FlightTime);
    });
}

void SyringeController::Arrive() {
    SyringeDisplayStatusAction.Raise(true);
    const JellyPieceList* pieces = dependencyContainerSO->currentLevelJellies;
    if (!pieces) return;
    // The placed pieces are touched through their placed colliders from now on.
    for (const Ref<JellyPieceController>& piece : *pieces) {
        DragAndDrop* drag = piece ? piece->DragAndDrop() : nullptr;
        if (!drag) continue;
        MeshCollider* loose = drag->Collider();
        if (loose) loose->SetConvex(false);
        if (Rigidbody* body = drag->Rigidbody()) body->SetIsKinematic(true);
        if (loose) loose->SetEnabled(false);
    }
}

void SyringeController::SetStartPosition() {
    Tweens::MoveY(GetTransform(), RiseHeight, RiseTime).SetLink(this).OnComplete([this] {
        Transform& t = GetTransform();
        Tweens::Move(t, startPosition, FlightTime);
        Tweens::Rotate(t, startRotation, FlightTime);
    });
}

// Raises the finish button only when no piece is left uncoloured; null entries do not hold it
// back.
void SyringeController::CheckColorized() {
    const JellyPieceList* pieces = dependencyContainerSO->currentLevelJellies;
    if (!pieces) return;
    for (const Ref<JellyPieceController>& piece : *pieces)
        if (piece && !piece->Colored()) return;
    GamePanelController::FinishLevelButtonStatusAction.Raise(true);
}

// Plunger and column run as two parallel tracks, each 0.2 seconds out and 0.2 back, so the swap
// takes about 0.4 seconds. A press sequence under way is killed first because it drives the same
// two transforms. The colour is captured by value, since the callback runs after this call has
// returned.
void SyringeController::ReloadColor(Color color) {
    colorSequence.Kill();
    colorSequence = {};

    Tweens::LocalMoveY(pressTransform->GetTransform(), PressReload, RefillTime)
        .SetLink(this)
        .OnComplete([this, color] {
            // The colour changes at the bottom, while the syringe is empty. The replaced material
            // goes with its last reference.
            std::shared_ptr<Material> material = Material::Create("Standard");
            material->SetMainColor(color);
            colorMeshRenderer->SetSharedMaterial(std::move(material));
            Tweens::LocalMoveY(pressTransform->GetTransform(), PressFull, RefillTime);
        });
    Tweens::ScaleY(colorContainer->GetTransform(), 0.0f, RefillTime).SetLink(this).OnComplete([this] {
        Tweens::ScaleY(colorContainer->GetTransform(), 1.0f, RefillTime);
    });
}

// A sequence is built only when none is active, so a press after a pause resumes where the plunger
// stopped. colorPressSpeed is used as a duration: at 3, holding for 1 second and later for 2 more
// empties the syringe.
void SyringeController::ColorPress() {
    if (!colorSequence.IsActive()) {
        colorSequence =
            Tweens::Sequence()
                .Append(Tweens::LocalMoveY(pressTransform->GetTransform(), PressEmpty, colorPressSpeed))
                .Join(Tweens::ScaleY(colorContainer->GetTransform(), 0.0f, colorPressSpeed))
                .SetLink(this)
                .OnComplete([this] { Emptied(); });
    }
    colorSequence.Play();

    // The target is relative to the current height, so the previous dip must finish first. With a
    // rest height of 1 and a DipDepth of 0.1, a release caught halfway at 0.95 would otherwise aim
    // for 1.05 and the body would drift.
    syringeTween.Complete();
    Transform& body = container->GetTransform();
    syringeTween = Tweens::LocalMoveY(body, body.LocalPosition().y - DipDepth, DipTime);
}

// Expects a ColorPress before it, as it lifts the body by the same DipDepth that the press lowered
// it.
void SyringeController::ColorPressPause() {
    colorSequence.Pause();

    syringeTween.Complete();
    Transform& body = container->GetTransform();
    syringeTween = Tweens::LocalMoveY(body, body.LocalPosition().y + DipDepth, DipTime);
}

void SyringeController::Emptied() {
    // The painter stops even though the button may still be held.
    Fluid::StartInjectionAction.Raise(false, Color::White());
    Tweens::LocalMoveY(pressTransform->GetTransform(), PressFull, RefillTime);
    Tweens::ScaleY(colorContainer->GetTransform(), 1.0f, RefillTime);
    // Dropping the finished sequence makes the next ColorPress build a new one from the full
    // position.
    colorSequence = {};
}

// Lists the references this class uses without a null test. The joystick, places and pieces are
// looked up at run time and tested where they are used.
void SyringeController::DeclareWiring(WiringCheck& check) const {
    check.Require("SyringeController.dependencyContainerSO", dependencyContainerSO != nullptr);
    check.Require("SyringeController.gameStorageSO", gameStorageSO != nullptr);
    check.Require("SyringeController.container", static_cast<bool>(container));
    check.Require("SyringeController.pressTransform", static_cast<bool>(pressTransform));
    check.Require("SyringeController.colorMeshRenderer", static_cast<bool>(colorMeshRenderer));
    check.Require("SyringeController.colorContainer", static_cast<bool>(colorContainer));
}

} // namespace jm
