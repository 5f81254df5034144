#pragma once
// A body moved by the physics simulation (or, kinematic, by game code through its Transform).
//
// The colliders on the body's object and its descendants (up to the next Rigidbody) move with it.
// A dynamic body's pose is written back to its Transform after every physics step; setting the
// Transform of a dynamic body teleports it (velocity kept). A kinematic body follows its Transform:
// set its position each frame and it pushes dynamic bodies out of the way and reports contacts.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace jm {

class PhysicsWorld;
namespace physics_detail {
struct BodyEntry;
struct WorldImpl;
} // namespace physics_detail

// Axes a body may not move along or turn about (world axes). Values combine as flags.
enum class RigidbodyConstraints : unsigned {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flags)) != 0;
}

enum class ForceMode {
    Force,          // newtons, over the next step
    Acceleration,   // m/s^2 whatever the mass, over the next step
    Impulse,        // N*s, at once
    VelocityChange, // m/s whatever the mass, at once
};

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    float Mass() const { return mass; }
    // Kilograms; values below 1e-7 are raised to it (logged).
    void SetMass(float kilograms);
    bool UseGravity() const { return useGravity; }
    void SetUseGravity(bool use);
    bool IsKinematic() const { return isKinematic; }
    void SetIsKinematic(bool kinematic);
    RigidbodyConstraints Constraints() const { return constraints; }
    // Frozen axes also lose their current velocity.
    void SetConstraints(RigidbodyConstraints c);
    float Drag() const { return drag; }
    // Linear damping per second: each step the velocity is divided by (1 + drag * dt).
    void SetDrag(float d);
    float AngularDrag() const { return angularDrag; }
    void SetAngularDrag(float d);

    // m/s. A kinematic body reports how its Transform moved over the last step. Setting a velocity,
    // or adding a force, does nothing to a kinematic body; a body switched from kinematic to dynamic
    // starts from rest.
    Vector3 Velocity() const;
    void SetVelocity(const Vector3& v);
    // rad/s about the world axes.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(const Vector3& w);
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);

    // A resting body falls asleep after a while and stops being simulated until something touches
    // it, a force or velocity reaches it, or WakeUp.
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;

    void SettingsChanged() { ++settingsVersion_; }

    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    Vector3 velocity_{0.0f}; // kept while the body is not simulated
    Vector3 angularVelocity_{0.0f};
    unsigned settingsVersion_ = 0;
    PhysicsWorld* world_ = nullptr;
    physics_detail::BodyEntry* entry_ = nullptr;
};

} // namespace jm
