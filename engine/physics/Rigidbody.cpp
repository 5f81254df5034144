/*
 * Holds a body's settings and passes velocities, forces and sleep requests to its Bullet body
 * while one exists. Setting changes do not touch Bullet here: they raise settingsVersion_, and the
 * world's sync applies them. Velocity and force calls act on the Bullet body directly, reached
 * through entry_. OnEnable and OnDisable tie the component to the scene's PhysicsWorld.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/BulletBridge.h"

namespace jm {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
// Null while the body has no entry or its entry holds no Bullet body; callers then use stored
// values or do nothing.
btRigidBody* Simulated(physics_detail::BodyEntry* entry) {
    return entry ? entry->rigid.get() : nullptr;
}
} // namespace

Rigidbody::~Rigidbody() {
    if (world_) world_->Unregister(*this);
}

void Rigidbody::SetMass(float kilograms) {
    constexpr float minimum = 1e-7f;
    // Written as a negated >= so that NaN, which fails every comparison, is raised to the minimum
    // too.
    if (!(kilograms >= minimum)) {
        Log::Warning("physics: Rigidbody on '%s': mass %g raised to %g", GetGameObject().Name().c_str(),
                     static_cast<double>(kilograms), static_cast<double>(minimum));
        kilograms = minimum;
    }
    if (mass == kilograms) return;
    mass = kilograms;
    SettingsChanged();
}

void Rigidbody::SetUseGravity(bool use) {
    if (useGravity == use) return;
    useGravity = use;
    SettingsChanged();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (isKinematic == kinematic) return;
    isKinematic = kinematic;
    SettingsChanged();
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    if (constraints == c) return;
    constraints = c;
    SettingsChanged();
}

void Rigidbody::SetDrag(float d) {
    drag = std::max(d, 0.0f);
    SettingsChanged();
}

void Rigidbody::SetAngularDrag(float d) {
    angularDrag = std::max(d, 0.0f);
    SettingsChanged();
}

Vector3 Rigidbody::Velocity() const {
    // The live Bullet value comes first, since velocity_ holds only what was last set and does not
    // follow the simulation in this code.
    if (btRigidBody* rb = Simulated(entry_)) return FromBt(rb->getLinearVelocity());
    if (isKinematic && entry_) return entry_->kinematicVelocity;
    return velocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (isKinematic) return;
    velocity_ = v;
    if (btRigidBody* rb = Simulated(entry_)) {
        // The factor scales each axis: with (1, 0, 1), a velocity of (3, 2, 0) reaches Bullet as
        // (3, 0, 0). velocity_ keeps the unscaled value.
        rb->setLinearVelocity(ToBt(v) * rb->getLinearFactor());
        rb->activate(true);
    }
}

Vector3 Rigidbody::AngularVelocity() const {
    if (btRigidBody* rb = Simulated(entry_)) return FromBt(rb->getAngularVelocity());
    return isKinematic ? Vector3(0.0f) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (isKinematic) return;
    angularVelocity_ = w;
    if (btRigidBody* rb = Simulated(entry_)) {
        rb->setAngularVelocity(ToBt(w) * rb->getAngularFactor());
        rb->activate(true);
    }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    btRigidBody* rb = Simulated(entry_);
    // Unlike a velocity, a force is not remembered for later: without a Bullet body it is dropped.
    if (!rb) return;
    const btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force:
        rb->applyCentralForce(f);
        break;
    case ForceMode::Acceleration:
        // Bullet divides by mass again, so the mass cancels out: 3 m/s^2 on 2 kg is applied as 6
        // N. VelocityChange does the same with an impulse.
        rb->applyCentralForce(f * mass);
        break;
    case ForceMode::Impulse:
        rb->applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        rb->applyCentralImpulse(f * mass);
        break;
    }
    rb->activate(true);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* rb = Simulated(entry_);
    return rb && rb->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    if (btRigidBody* rb = Simulated(entry_)) {
        // Cleared first so the body does not resume its old motion when it wakes.
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->setActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    if (btRigidBody* rb = Simulated(entry_)) rb->activate(true);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Of(GetScene())) world->Register(*this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->Unregister(*this);
}

} // namespace jm
