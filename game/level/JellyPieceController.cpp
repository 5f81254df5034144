/*
 * Turns contact callbacks into landing and bumping feedback and into the canColorize flag, which
 * gates injection. Syringe contacts set and clear that flag through the stay and exit callbacks;
 * ChangeColor, subscribed in OnEnable, reads it when the event is raised. A touched piece then
 * looks up the chosen colour, passes it to the fluid, marks itself coloured and has the syringe
 * check progress.
 */
#include "game/level/JellyPieceController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/foundation/ColorsStorage.h"
#include "game/foundation/DependencyContainer.h"
#include "game/level/SyringeController.h"
#include "game/paint/Fluid.h"
#include "game/services/SoundManager.h"
#include "game/services/VibrationController.h"

namespace jm {
namespace {

void PlaySound(SoundType sound) {
    SoundManager::PlaySomeSoundOnce.Raise(sound);
}

bool IsSyringe(const Collision& collision) {
    return collision.gameObject && collision.gameObject->CompareTag("Syringe");
}

// Landing and bumping feedback comes from contacts that the simulation resolves: a body held by
// game code (kinematic: pressed, dragged or placed) meeting something static or held as well is
// not a landing. Without this a placed piece would "land" in the mould and a dragged piece would
// buzz over every placed one.
bool IsSimulatedContact(const Rigidbody* own, const Collision& collision) {
    // A missing body counts as held, like static geometry. A loose piece on a table without a body
    // gives false and true, so it passes; a placed piece against a static mould gives true and
    // true, so it is rejected.
    const bool ownHeld = !own || own->IsKinematic();
    const bool otherHeld = !collision.rigidbody || collision.rigidbody->IsKinematic();
    return !(ownHeld && otherHeld);
}

} // namespace

void JellyPieceController::OnEnable() {
    Listen<&JellyPieceController::ChangeColor>(ChangeColorAction);
}

void JellyPieceController::OnCollisionEnter(const Collision& collision) {
    if (!collision.gameObject) return;
    const jm::DragAndDrop* drag = dragAndDrop.Get();
    // The drag component's body is preferred; the object's own is the fallback.
    const Rigidbody* own =
        drag && drag->Rigidbody() ? drag->Rigidbody() : GetGameObject().GetComponent<Rigidbody>();
    if (!IsSimulatedContact(own, collision)) return;
    if (collision.gameObject->CompareTag("Table")) {
        if (ParticleSystem* splash = dropParticle.Get()) splash->Play();
        VibrationController::Vibrate(VibrationController::PulseMilliseconds);
        PlaySound(SoundType::JellyDown);
    } else if (collision.gameObject->CompareTag("Player")) {
        VibrationController::Vibrate(VibrationController::PulseMilliseconds);
        PlaySound(SoundType::JellyCollision);
    }
}

void JellyPieceController::OnCollisionStay(const Collision& collision) {
    // Set on stay rather than on enter, so a flag cleared through SetCanColorize comes back with
    // the next reported contact.
    if (IsSyringe(collision)) canColorize = true;
}

void JellyPieceController::OnCollisionExit(const Collision& collision) {
    if (IsSyringe(collision)) canColorize = false;
}

void JellyPieceController::ChangeColor() {
    if (!canColorize) return;
    // Without a subscriber the lookup is skipped, and with it the missing-record warning.
    if (Fluid::StartInjectionAction.HasSubscribers()) {
        const ColorType type = dependencyContainerSO->currentColorType;
        const PieceColor* record = colorsStorageSO->FindColor(type);
        if (record)
            Fluid::StartInjectionAction.Raise(true, record->color);
        else
            Log::Warning("level: no colour record for %s; the piece is not injected", ToString(type).c_str());
    }
    // Must precede CheckColorized, so that the syringe's check can already count this piece.
    colored = true;
    if (SyringeController* syringe = dependencyContainerSO->syringeController.Get())
        syringe->CheckColorized();
}

void JellyPieceController::DeclareWiring(WiringCheck& check) const {
    check.Require("JellyPieceController.dependencyContainerSO", dependencyContainerSO != nullptr);
    check.Require("JellyPieceController.colorsStorageSO", colorsStorageSO != nullptr);
}

} // namespace jm
