#pragma once
// The scene's physics system, over Bullet. The application creates one per scene (it adds itself to
// the scene's systems) and destroys it before the scene.
//
// Every fixed step (FixedStep, after the components' FixedUpdate):
//   1. sync: colliders and bodies enabled, disabled, re-parented or changed since the last step are
//      rebuilt; static colliders and kinematic bodies take their pose from their Transforms; a
//      dynamic body whose Transform was set by game code is teleported there
//   2. the simulation advances by dt (gravity (0, -9.81, 0) by default)
//   3. dynamic bodies write their pose back to their Transforms
//   4. contact and trigger callbacks, for each touching pair of colliders, to the live components
//      of both sides (the collider's own object, and its body's object when that is another one):
//      first the exits of pairs that stopped touching (OnCollisionExit / OnTriggerExit), then
//      OnCollisionEnter or OnTriggerEnter for new pairs and OnCollisionStay for continuing ones,
//      in the order Bullet reports the pairs
// Pairs of two static colliders never meet. Kinematic bodies meet everything else, static colliders
// included, and report contacts. A pair that ends because a collider left the world (disabled,
// deactivated) reports its exit in the next step; a pair with a destroyed object reports nothing
// more to anyone.
//
// Callbacks run on the main thread inside FixedStep; they may enable, disable, move and destroy
// objects and cast rays.

#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"

#include <memory>

namespace jm {

class Collider;
class Rigidbody;
namespace physics_detail {
struct WorldImpl;
}

class PhysicsWorld final : public SceneSystem {
public:
    // Contact pairs count as touching while their surfaces are at most this far apart (metres).
    static constexpr float ContactOffset = 0.01f;

    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world installed in `scene`, or null.
    static PhysicsWorld* Of(const Scene& scene);

    Scene& GetScene() const;
    Vector3 Gravity() const;
    void SetGravity(const Vector3& gravity);

    // Brings the simulation in line with the game objects now (done anyway before every step and
    // ray cast).
    void SyncTransforms();

    // See Physics::Raycast; `ray.direction` need not be unit length.
    bool Raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask, RaycastHit& hit,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);

    void FixedStep(float dt) override;
    void OnObjectDestroyed(GameObject& object) override;

private:
    friend class Collider;
    friend class Rigidbody;

    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);

    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

} // namespace jm
