#pragma once
// Private to engine/physics: the Bullet objects behind colliders and bodies, shared by the world's
// source files and the components. Bullet's include path is private to engine_physics, so code
// outside this folder cannot include this header.
//
// How game objects map onto Bullet:
// - a static collider (no Rigidbody) is a static btCollisionObject;
// - a dynamic body is one btRigidBody whose btCompoundShape holds its solid colliders (their poses
//   relative to the body's object);
// - every collider of a kinematic body, and every trigger attached to any body, is a kinematic
//   btRigidBody of its own that follows the collider's Transform ("follower");
// - triggers have no contact response.
// Contacts are tracked per pair of colliders (by collider id), so rebuilding the Bullet objects
// (a body switched to kinematic and back, a mesh switched to convex) does not break a contact.

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderMesh.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <array>
#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <memory>
#include <vector>

namespace jm::physics_detail {

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

// What a btCollisionObject's user pointer names, told by its user index.
enum ObjectKind : int { KindCollider = 1, KindBody = 2 };

// Collision margin of hulls and triangle meshes (Bullet inflates hulls by it).
constexpr float MeshMargin = 0.004f;

struct Pose {
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool operator==(const Pose&) const = default;
};
inline btTransform ToBt(const Pose& p) {
    return btTransform(ToBt(p.rotation), ToBt(p.position));
}

enum class ColliderMode {
    Static,   // a static collision object
    Follower, // a kinematic object that follows the Transform
    Child,    // a child of a dynamic body's compound
};

// What a collider's Bullet representation was built from; any difference means a rebuild.
struct ColliderConfig {
    ColliderMode mode = ColliderMode::Static;
    Rigidbody* body = nullptr;
    int layer = -1;
    Vector3 scale{0.0f};
    unsigned shapeVersion = ~0u;
    bool trigger = false;
    bool operator==(const ColliderConfig&) const = default;
};

struct BodyEntry;

struct ColliderEntry {
    Collider* collider = nullptr;
    bool configured = false; // config below is valid
    ColliderConfig config;
    bool attached = false;            // the Bullet representation exists (a shape could be built)
    BodyEntry* owner = nullptr;       // Child: the dynamic body
    int childIndex = -1;              // Child: index in the owner's compound, -1 until it is in it
    Pose pose;                        // last pose given to Bullet: world (Static, Follower) or body-local
    int stillSteps = 0;               // Follower: steps taken since its pose last changed
    btCollisionShape* leaf = nullptr; // the shape in use (points into one of the members below)

    std::unique_ptr<btBoxShape> box;
    std::shared_ptr<const ColliderMeshData> mesh; // Bullet's triangle arrays point into it
    std::unique_ptr<btConvexHullShape> hull;      // cached while `mesh` stays the same
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> bvh; // cached while `mesh` stays the same
    std::unique_ptr<btScaledBvhTriangleMeshShape> scaledBvh;
    bool usesHull = false; // the leaf is the hull (convex, or forced by a dynamic body)
    bool warnedHull = false;

    std::unique_ptr<btCollisionObject> object; // Static, Follower
};

struct BodyEntry {
    Rigidbody* body = nullptr;
    bool dynamic = false;           // represented by a dynamic btRigidBody right now
    bool dirty = true;              // compound membership changed: rebuild
    unsigned settingsVersion = ~0u; // the body's settings last applied
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rigid;
    std::vector<ColliderEntry*> children;
    Pose synced;                // pose last written to or read from the Transform
    int depth = 0;              // of the body's object in the hierarchy (write-back order)
    Vector3 lastPosition{0.0f}; // kinematic: Transform position at the last step
    bool hasLastPosition = false;
    Vector3 kinematicVelocity{0.0f};
};

// A pair of colliders touching after a step; points are seen from side a.
struct ContactRecord {
    static constexpr int MaxPoints = 8;
    std::uint64_t idA = 0, idB = 0;
    bool trigger = false;
    Ref<Collider> a, b;
    Ref<GameObject> objectA, objectB; // the body objects (rigid body's, else the collider's)
    Ref<Rigidbody> bodyA, bodyB;
    int count = 0;
    std::array<ContactPoint, MaxPoints> points;
};

// Broadphase filter: layer matrix (through group/mask), no static-static pairs, no pairs within one
// body.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

struct WorldImpl {
    explicit WorldImpl(Scene& s, PhysicsWorld& owner);
    ~WorldImpl();

    // Registration.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);

    // Sync (PhysicsSync.cpp).
    void Sync();
    Rigidbody* FindBody(const Collider& c) const;
    ColliderConfig DesiredConfig(const Collider& c) const;
    void Detach(ColliderEntry& e);
    void Attach(ColliderEntry& e);
    bool BuildShape(ColliderEntry& e, bool forceHull);
    void RebuildBody(BodyEntry& b);
    void ApplySettings(BodyEntry& b);
    void SyncPoses();
    Pose ColliderWorldPose(const ColliderEntry& e) const;
    Pose BodyPose(const BodyEntry& b) const;
    void WakeAllBodies();
    // After a step: followers that kept still through FollowerSleepSteps steps sleep, keeping their
    // pairs as they were until they move (SyncPoses wakes them).
    static constexpr int FollowerSleepSteps = 2;
    void SettleFollowers();
    void SetFollowerAwake(ColliderEntry& e, bool awake);

    // Step (PhysicsWorld.cpp).
    void Step(float dt);
    void WriteBack();
    void CollectContacts();
    void DispatchContacts();
    ContactRecord* FindPrevious(std::uint64_t idA, std::uint64_t idB, bool trigger);
    void Deliver(const ContactRecord& r, bool sideA, int phase);

    // Queries (PhysicsQuery.cpp).
    bool Raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask, RaycastHit& hit,
                 QueryTriggerInteraction triggers);

    // Resolves a Bullet object (and compound child index) to its collider.
    Collider* ResolveCollider(const btCollisionObject* o, int childIndex) const;
    static Rigidbody* OwnerBody(const btCollisionObject* o);

    Scene& scene;
    PhysicsWorld& owner;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    PairFilter filter;
    Vector3 gravity{0.0f, -9.81f, 0.0f};

    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<BodyEntry*> writeOrder; // bodies sorted by depth, parents first
    bool writeOrderDirty = true;
    unsigned layerVersion = ~0u;
    bool wakeAll = false; // structure changed or a static collider moved

    std::vector<ContactRecord> current, previous;
    int currentCount = 0, previousCount = 0;
    std::vector<ContactPoint> flipped; // side b's view of a record's points
};

} // namespace jm::physics_detail
