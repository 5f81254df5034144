/*
 * Keeps the latest pointer ray between frames, casts it in every Update and pushes the soft body
 * it hits.
 */
#include "game/physics/MouseInput.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "game/physics/JellyPhysics.h"

namespace jm {

void MouseInput::Update() {
    Vector2 screen(0.0f);
    if (primaryPointer && primaryPointer(screen))
        if (Camera* main = Camera::Main(GetScene())) ray = main->ScreenPointToRay(screen);
    if (ray.direction == Vector3(0.0f)) return;
    if (!Physics::Raycast(ray, Physics::Infinity, Physics::DefaultRaycastLayers, hitInfo)) return;
    Collider* collider = hitInfo.collider.Get();
    JellyPhysics* body = collider ? collider->GetGameObject().GetComponent<JellyPhysics>() : nullptr;
    // Stored even when null, so hitting something that is not jelly clears JellyBody(); a ray that
    // hits nothing returns earlier and keeps the last one.
    jellyBody = body;
    if (!body) return;
    inputPoint = hitInfo.point + hitInfo.normal * forceOffset;
    body->AddForce(inputPoint, pressureForce);
}

} // namespace jm
