/*
 * Aims a ray from the syringe tip each frame and passes what it hits on to the painter and the
 * soft body. Awake registers the component in the dependency container, through which Update later
 * reads the hit for the painter. The collision callbacks work apart from that path: they only
 * switch the colour button, and the exit check uses a hit record of its own.
 */
#include "game/physics/MeshDeformerInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/render/MeshRenderer.h"
#include "game/foundation/DependencyContainer.h"
#include "game/paint/Fluid.h"
#include "game/physics/JellyPhysics.h"
#include "game/ui/GamePanelController.h"

namespace jm {

JellyPhysics* MeshDeformerInput::JellyBody() const {
    return jellyBody.Get();
}

void MeshDeformerInput::Awake() {
    dependencyContainerSO->deformerInput = this;
}

void MeshDeformerInput::Update() {
    GameObject* origin = rayObject.Get();
    if (!origin) return;
    const Transform& from = origin->GetTransform();
    const Ray ray(from.Position(), -from.Forward());

    // Cleared before the cast so that a miss does not leave the previous frame's contact in Hit();
    // jellyBody is deliberately not cleared with it.
    hit = {};
    if (!Physics::Raycast(ray, AimLength, layer, hit)) return;
    Transform* target = hit.GetTransform();
    Collider* collider = hit.collider.Get();
    if (!target || !collider || !target->GetGameObject().CompareTag("Player")) return;

    // A new piece under the tip: the painter switches to it (once per landing, not every frame).
    JellyPhysics* body = jellyBody.Get();
    // Compares transforms, so the component lookup and the painter's notice are skipped while the
    // tip stays on the same piece.
    if (!body || &body->GetTransform() != target) {
        GameObject& piece = collider->GetGameObject();
        jellyBody = piece.GetComponent<JellyPhysics>();
        MeshRenderer* renderer = piece.GetComponent<MeshRenderer>();
        if (renderer) Fluid::SetMeshAction.Raise(renderer);
        body = jellyBody.Get();
    }
    if (!body) return;

    // The painter's point is read through the registry, where this component is the deformer input.
    const MeshDeformerInput* input =
        dependencyContainerSO->deformerInput ? dependencyContainerSO->deformerInput.Get() : this;
    const Vector2 uv = input->Hit().textureCoord;
    // Shifts the origin to the middle of the texture: a uv of (0.75, 0.5) is sent as (0.25, 0).
    Fluid::SetInjectionPointAction.Raise(Vector2(uv.x - 0.5f, uv.y - 0.5f));

    // The lift off the surface depends on the frame time: a forceOffset of 0.5 in a 0.02 s frame
    // gives 0.01 units.
    inputPoint = hit.point + hit.normal * forceOffset * Time::DeltaTime();
    body->AddForce(inputPoint, pressureForce);
}

bool MeshDeformerInput::IsColorButton(const Collision& collision) {
    return collision.collider && collision.collider->GetGameObject().CompareTag("ColorButton");
}

void MeshDeformerInput::RaiseColorButton(bool on) const {
    GamePanelController::SetColorButtonStatusAction.Raise(on);
}

void MeshDeformerInput::OnCollisionEnter(const Collision& collision) {
    if (IsColorButton(collision)) RaiseColorButton(true);
}

// Repeated during contact, so the button comes back on if leaving another colour button has just
// switched it off.
void MeshDeformerInput::OnCollisionStay(const Collision& collision) {
    if (IsColorButton(collision)) RaiseColorButton(true);
}

void MeshDeformerInput::OnCollisionExit(const Collision& collision) {
    if (!IsColorButton(collision)) return;
    // Still hovering just over a colour-layer collider: the button stays on.
    bool near = false;
    if (GameObject* origin = rayObject.Get()) {
        const Transform& from = origin->GetTransform();
        RaycastHit below; // the aim's own hit stays as it is
        near = Physics::Raycast(from.Position(), -from.Forward(), ExitCheckLength, colorLayer, below);
    }
    RaiseColorButton(near);
}

void MeshDeformerInput::DeclareWiring(WiringCheck& check) const {
    // Awake and Update use the container without a null check, so it has to be wired.
    check.Require("MeshDeformerInput.dependencyContainerSO", dependencyContainerSO != nullptr);
}

} // namespace jm
