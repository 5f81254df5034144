#pragma once
// Base of the shapes a game object collides with (BoxCollider, MeshCollider).
//
// A collider belongs to the nearest Rigidbody on its own object or an ancestor and moves with it
// (several colliders of one body form a compound). Without a Rigidbody it is static: it stays where
// its Transform puts it, and game code may still move it. Enabling and disabling the component (or
// its object) adds it to and takes it out of the scene's PhysicsWorld. The collider's layer is its
// GameObject's layer; Physics::IgnoreLayerCollision decides which layers meet.
//
// A trigger reports Component::OnTriggerEnter/Exit to both objects instead of colliding, and ray
// casts pass through it unless they ask for triggers.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

#include <cstdint>

namespace jm {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct ColliderEntry;
struct WorldImpl;
} // namespace physics_detail

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool IsTrigger() const { return isTrigger; }
    void SetIsTrigger(bool trigger);

    // The body this collider moves with: the nearest enabled Rigidbody on this object or an
    // ancestor, or null for a static collider.
    Rigidbody* AttachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Subclasses call this whenever their shape's parameters change; the world rebuilds the shape
    // before its next step or query.
    void ShapeChanged() { ++shapeVersion_; }
    // Offset of the shape from the object's origin in its local space (scaled with the object).
    virtual Vector3 ShapeCenter() const { return Vector3(0.0f); }

private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;

    bool isTrigger = false;
    std::uint64_t id_; // unique for the process; keys contact pairs
    unsigned shapeVersion_ = 0;
    PhysicsWorld* world_ = nullptr; // the world this collider is registered with
    physics_detail::ColliderEntry* entry_ = nullptr;
};

} // namespace jm
