/*
 * Keeps a collider's registration in step with its enabled state, and finds its body by walking up
 * the Transform chain.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <atomic>

namespace jm {

namespace {
std::atomic<std::uint64_t> nextColliderId{1};
}

// Relaxed order is enough: the atomic increment alone keeps ids distinct, and no other data is
// published through the counter.
Collider::Collider() : id_(nextColliderId.fetch_add(1, std::memory_order_relaxed)) {}

Collider::~Collider() {
    if (world_) world_->Unregister(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (isTrigger == trigger) return;
    isTrigger = trigger;
    ShapeChanged();
}

Rigidbody* Collider::AttachedRigidbody() const {
    // A disabled body does not end the walk, so an enabled one further up is still found.
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        for (const auto& component : t->GetGameObject().Components())
            if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->IsActiveAndEnabled())
                return body;
    }
    return nullptr;
}

void Collider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Of(GetScene())) world->Register(*this);
}

void Collider::OnDisable() {
    if (world_) world_->Unregister(*this);
}

} // namespace jm
