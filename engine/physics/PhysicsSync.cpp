// Keeping Bullet in line with the game objects: which Bullet object stands for each collider and
// body, their shapes, and their poses.

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BulletBridge.h"
#include "engine/physics/MeshCollider.h"

#include <algorithm>
#include <cmath>

namespace jm::physics_detail {

namespace {

// Bullet takes filter groups and masks as int, so the layer bits are only recast here. PairFilter
// combines them with bitwise and, where the sign of the int has no meaning.
int GroupOf(int layer) {
    return static_cast<int>(Physics::LayerBit(layer));
}
int MaskOf(int layer) {
    return static_cast<int>(Physics::LayerCollisionMask(layer));
}

// Bullet cannot scale a shape to nothing; keep every axis at least this large (sign kept).
Vector3 SafeScale(const Vector3& s) {
    constexpr float smallest = 1e-5f;
    Vector3 out = s;
    // The test is phrased as "not at least" so that NaN fails it too and is replaced like a tiny
    // value: 0 becomes 1e-5, -0.0 becomes -1e-5 and 0.5 stays as it is.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(out[i]) >= smallest)) out[i] = std::signbit(out[i]) ? -smallest : smallest;
    return out;
}

// Pose of a point `offset` of `from`'s local space, relative to `ancestor` (whose own scale is applied,
// its rotation and position are not). Walks the local transforms, so the result does not depend on
// where the ancestor is in the world.
Pose RelativePose(const Transform& from, const Transform& ancestor, const Vector3& offset) {
    // Take offset (1,0,0), a direct child at local position (0,3,0) with local scale 2 and no
    // rotation, and an ancestor of scale 2: the loop turns p into (2,3,0) and the result is
    // (4,6,0).
    Vector3 p = offset;
    Quaternion q(1.0f, 0.0f, 0.0f, 0.0f);
    // The ancestor's own local transform is left out, because the body owning the compound
    // supplies that position and rotation. If `from` is the ancestor itself, the loop does not run
    // and the result is the scaled offset with no rotation.
    for (const Transform* t = &from; t && t != &ancestor; t = t->Parent()) {
        // Each pass carries the point from one object's space into its parent's, which needs scale
        // first, then rotation, then position.
        p = t->LocalPosition() + t->LocalRotation() * (t->LocalScale() * p);
        q = t->LocalRotation() * q;
    }
    // Multiplying many quaternions lets the length drift from 1, so the product is normalized
    // before it is used as a rotation.
    return {ancestor.LossyScale() * p, glm::normalize(q)};
}

} // namespace

// Bullet asks this for each pair whose broadphase boxes overlap. Both sides must accept the
// other's group, so a one-sided mask is enough to keep two objects apart.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask)) return false;
    if (!(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask)) return false;
    const auto* o0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    // Kinematic followers do not carry the static flag, so their pairs with static colliders pass
    // this test.
    if (o0->isStaticObject() && o1->isStaticObject()) return false;
    // Objects of the same body must not meet, such as a trigger follower inside its own body's
    // compound. A null owner is let through first, since two null owners would otherwise compare
    // equal and count as one body.
    const Rigidbody* b0 = WorldImpl::OwnerBody(o0);
    return !b0 || b0 != WorldImpl::OwnerBody(o1);
}

// The user index tells which entry type the user pointer refers to, so the two must be set
// together, as Attach and RebuildBody do; a mismatch would make the cast invalid. A static
// collider yields null because its config has no body.
Rigidbody* WorldImpl::OwnerBody(const btCollisionObject* o) {
    if (o->getUserIndex() == KindCollider)
        return static_cast<const ColliderEntry*>(o->getUserPointer())->config.body;
    if (o->getUserIndex() == KindBody) return static_cast<const BodyEntry*>(o->getUserPointer())->body;
    return nullptr;
}

// Climbs from the collider's own object towards the root and takes the nearest body registered in
// this world. A body that has left the world fails the test, so the search goes on to the next one
// above it.
Rigidbody* WorldImpl::FindBody(const Collider& c) const {
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent()) {
        for (const auto& component : t->GetGameObject().Components())
            if (auto* body = dynamic_cast<Rigidbody*>(component.get());
                body && body->world_ == &owner && body->entry_)
                return body;
    }
    return nullptr;
}

// Works out from the current game state how the collider should be represented; Sync compares the
// result with the stored config. A trigger on a dynamic body becomes a Follower rather than a
// Child, because Bullet's no-response flag applies to a whole collision object and not to one
// child of a compound.
ColliderConfig WorldImpl::DesiredConfig(const Collider& c) const {
    ColliderConfig cfg;
    cfg.body = FindBody(c);
    cfg.trigger = c.isTrigger;
    if (!cfg.body)
        cfg.mode = ColliderMode::Static;
    else if (cfg.trigger || cfg.body->isKinematic)
        cfg.mode = ColliderMode::Follower;
    else
        cfg.mode = ColliderMode::Child;
    cfg.layer = c.GetGameObject().Layer();
    // Scale is part of the config, so a change of scale leads to a new shape. A change of position
    // alone leaves the config equal and is picked up by SyncPoses.
    cfg.scale = SafeScale(c.GetTransform().LossyScale());
    cfg.shapeVersion = c.shapeVersion_;
    return cfg;
}

Pose WorldImpl::ColliderWorldPose(const ColliderEntry& e) const {
    const Transform& t = e.collider->GetTransform();
    return {t.TransformPoint(e.collider->ShapeCenter()), t.Rotation()};
}

Pose WorldImpl::BodyPose(const BodyEntry& b) const {
    const Transform& t = b.body->GetTransform();
    return {t.Position(), t.Rotation()};
}

// The order matters: Detach and Attach mark owning bodies dirty, so colliders are handled before
// bodies are rebuilt, and poses are compared after the rebuilt compounds have given their children
// an index.
void WorldImpl::Sync() {
    const unsigned version = Physics::LayerMatrixVersion();
    // Bullet received the groups and masks when objects were added, so a changed layer matrix
    // means adding every collider and body again.
    const bool matrixChanged = version != layerVersion;
    layerVersion = version;

    // The stored kind is out of date when `dynamic` equals `isKinematic`: both are true, for
    // instance, just after a dynamic body has been made kinematic.
    for (auto& b : bodies)
        if (matrixChanged || b->dynamic == b->body->isKinematic) b->dirty = true;

    for (auto& e : colliders) {
        const ColliderConfig want = DesiredConfig(*e->collider);
        if (e->configured && !matrixChanged && want == e->config) continue;
        // Detach reads the old config to know which kind of object to take down, so it has to run
        // before the new config is stored.
        Detach(*e);
        e->config = want;
        // Set even if Attach finds no usable shape. Such a collider is then left alone until its
        // config or the layer matrix changes, instead of being tried at each sync.
        e->configured = true;
        Attach(*e);
    }

    // RebuildBody applies the settings itself, so a dirty body needs no separate ApplySettings
    // call.
    for (auto& b : bodies) {
        if (b->dirty)
            RebuildBody(*b);
        else if (b->settingsVersion != b->body->settingsVersion_)
            ApplySettings(*b);
    }

    SyncPoses();
    // Comes last because SyncPoses can also set the flag, when a static collider has moved.
    if (wakeAll) WakeAllBodies();
}

void WorldImpl::Detach(ColliderEntry& e) {
    if (!e.attached) return;
    e.attached = false;
    wakeAll = true;
    if (e.config.mode == ColliderMode::Child) {
        BodyEntry* b = e.owner;
        // An index of -1 means the child was attached but has not been placed in a compound yet,
        // so there is nothing to remove from Bullet.
        if (b->compound && e.childIndex >= 0) {
            // The compound fills the hole with its last child; mirror that in the indices.
            const int last = b->compound->getNumChildShapes() - 1;
            // The compound holds a plain pointer to the leaf shape, which BuildShape may replace
            // before the body is rebuilt, so the child goes out now. With four children, removing
            // index 1 moves the child at index 3 into slot 1.
            b->compound->removeChildShapeByIndex(e.childIndex);
            b->compound->recalculateLocalAabb();
            for (ColliderEntry* other : b->children)
                if (other->childIndex == last) other->childIndex = e.childIndex;
        }
        std::erase(b->children, &e);
        b->dirty = true;
        e.owner = nullptr;
        e.childIndex = -1;
        return;
    }
    // The Bullet world keeps a plain pointer to the object, so it must be removed there before it
    // is destroyed.
    world.removeCollisionObject(e.object.get());
    e.object.reset();
}

// Expects a detached entry whose config has just been set. A Child only joins its body's list here
// and gets its place in RebuildBody; the other two modes get a collision object of their own at
// once.
void WorldImpl::Attach(ColliderEntry& e) {
    const ColliderConfig& cfg = e.config;
    // Without a shape the entry stays unattached, and the pose and settling loops pass over it.
    if (!BuildShape(e, cfg.mode == ColliderMode::Child)) return;
    e.attached = true;
    wakeAll = true;

    if (cfg.mode == ColliderMode::Child) {
        BodyEntry* b = cfg.body->entry_;
        e.owner = b;
        e.childIndex = -1; // placed in the compound when the body is rebuilt
        b->children.push_back(&e);
        b->dirty = true;
        return;
    }

    int flags = 0;
    if (cfg.mode == ColliderMode::Follower) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, e.leaf);
        auto body = std::make_unique<btRigidBody>(info);
        // A follower starts out unable to fall asleep by itself; SettleFollowers decides when it
        // may rest.
        body->setActivationState(DISABLE_DEACTIVATION);
        e.object = std::move(body);
        flags = btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        e.object = std::make_unique<btCollisionObject>();
        e.object->setCollisionShape(e.leaf);
        flags = btCollisionObject::CF_STATIC_OBJECT;
    }
    if (cfg.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Bullet gives a body of zero mass the static flag. Assigning the whole set of flags replaces
    // it with the kinematic one before addRigidBody looks at it.
    e.object->setCollisionFlags(flags);
    e.pose = ColliderWorldPose(e);
    e.object->setWorldTransform(ToBt(e.pose));
    // Bullet derives kinematic velocity from the difference between this transform and the world
    // transform, so equal values keep a new follower from seeming to fly in from the origin.
    e.object->setInterpolationWorldTransform(ToBt(e.pose));
    // The pair filter can run while the object is being added, so the pointer and index are set
    // before that.
    e.object->setUserPointer(&e);
    e.object->setUserIndex(KindCollider);
    if (cfg.mode == ColliderMode::Follower) {
        world.addRigidBody(static_cast<btRigidBody*>(e.object.get()), GroupOf(cfg.layer), MaskOf(cfg.layer));
    } else {
        world.addCollisionObject(e.object.get(), GroupOf(cfg.layer), MaskOf(cfg.layer));
        e.object->setActivationState(ISLAND_SLEEPING); // static: never simulated
    }
}

// Fills `leaf` from the collider and the scale in the config, and returns false if there is
// nothing to collide with. `forceHull` is set for children of dynamic bodies, since Bullet's
// triangle mesh shapes are meant for objects that the simulation does not move.
bool WorldImpl::BuildShape(ColliderEntry& e, bool forceHull) {
    const Vector3 scale = e.config.scale;
    e.leaf = nullptr;
    e.usesHull = false;

    if (const auto* box = dynamic_cast<const BoxCollider*>(e.collider)) {
        // A box needs positive half extents, so mirroring is dropped and thin sides are widened:
        // size (2,2,0) with scale (1,-3,1) gives (1,3,0.0001).
        const Vector3 half = glm::max(glm::abs(box->Size() * scale) * 0.5f, Vector3(1e-4f));
        e.box = std::make_unique<btBoxShape>(ToBt(half)); // keeps its margin inside small boxes
        e.leaf = e.box.get();
        return true;
    }

    const auto* meshCollider = dynamic_cast<const MeshCollider*>(e.collider);
    if (!meshCollider) return false;
    const std::shared_ptr<const ColliderMeshData>& data = meshCollider->SharedMesh();
    // Cached shapes survive until the mesh itself is exchanged. They are released from the outside
    // in, as the scaled shape refers to the tree, the tree to the triangle array, and that array
    // to the vertices kept alive by `e.mesh`.
    if (data != e.mesh) {
        e.scaledBvh.reset();
        e.bvh.reset();
        e.triangles.reset();
        e.hull.reset();
        e.mesh = data;
    }
    if (!data || data->positions.empty()) return false;

    if (meshCollider->Convex() || forceHull) {
        if (!meshCollider->Convex() && !e.warnedHull) {
            Log::Warning(
                "physics: MeshCollider on '%s' is a triangle mesh on a dynamic body; it collides as its "
                "convex hull until the body is kinematic",
                e.collider->GetGameObject().Name().c_str());
            e.warnedHull = true;
        }
        // The hull is computed once in unscaled mesh space and scaled afterwards, so a change of
        // scale does not repeat the costly part.
        if (!e.hull) {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const Vector3& p : data->positions)
                hull->addPoint(ToBt(p), false);
            // The points were added without updating the bounds, so they are worked out once here
            // for the whole set.
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            if (hull->getNumPoints() < 3) { // flat or degenerate: keep every point
                hull = std::make_unique<btConvexHullShape>();
                for (const Vector3& p : data->positions)
                    hull->addPoint(ToBt(p), false);
                hull->recalcLocalAabb();
            }
            hull->setMargin(MeshMargin);
            e.hull = std::move(hull);
        }
        e.hull->setLocalScaling(ToBt(scale));
        e.leaf = e.hull.get();
        e.usesHull = true;
        return true;
    }

    // A hull needs just the positions, so missing indices matter only from here on.
    if (data->indices.empty()) return false;
    if (!e.bvh) {
        // Bullet reads the shared mesh in place; `e.mesh` keeps it alive.
        e.triangles = std::make_unique<btTriangleIndexVertexArray>(
            data->TriangleCount(), reinterpret_cast<int*>(const_cast<std::uint32_t*>(data->indices.data())),
            static_cast<int>(3 * sizeof(std::uint32_t)), static_cast<int>(data->positions.size()),
            const_cast<btScalar*>(&data->positions[0].x), static_cast<int>(sizeof(Vector3)));
        e.bvh = std::make_unique<btBvhTriangleMeshShape>(e.triangles.get(), true);
        e.bvh->setMargin(MeshMargin);
    }
    // This thin wrapper carries the scale while the tree below it is reused. The object that used
    // the previous wrapper is already gone, because Sync detaches before it attaches.
    e.scaledBvh = std::make_unique<btScaledBvhTriangleMeshShape>(e.bvh.get(), ToBt(scale));
    e.leaf = e.scaledBvh.get();
    return true;
}

// Throws away the body's Bullet objects and, if it is dynamic, builds them anew from its current
// children. Velocity comes from the live Bullet body if there is one, otherwise from the values
// stored on the Rigidbody, so motion carries on across a rebuild.
void WorldImpl::RebuildBody(BodyEntry& b) {
    Rigidbody& rb = *b.body;
    btVector3 linear = ToBt(rb.velocity_), angular = ToBt(rb.angularVelocity_);
    if (b.rigid) {
        linear = b.rigid->getLinearVelocity();
        angular = b.rigid->getAngularVelocity();
        world.removeRigidBody(b.rigid.get());
        b.rigid.reset();
    }
    b.compound.reset();
    b.dirty = false;
    b.dynamic = !rb.isKinematic;
    b.hasLastPosition = false;
    b.kinematicVelocity = Vector3(0.0f);
    writeOrderDirty = true;
    wakeAll = true;
    // A kinematic body gets no Bullet body; its colliders stand in the world as followers. Other
    // code therefore reads a null `rigid` as "not simulated".
    if (!b.dynamic) {
        // A body turned kinematic starts from rest when it is released again.
        rb.velocity_ = Vector3(0.0f);
        rb.angularVelocity_ = Vector3(0.0f);
        b.settingsVersion = rb.settingsVersion_;
        return;
    }

    // Recorded now so that SyncPoses, which runs next, does not take the body's present pose for a
    // move by game code.
    b.synced = BodyPose(b);
    b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.children.size()));
    int group = 0, mask = 0;
    for (std::size_t i = 0; i < b.children.size(); ++i) {
        ColliderEntry& child = *b.children[i];
        child.pose =
            RelativePose(child.collider->GetTransform(), rb.GetTransform(), child.collider->ShapeCenter());
        child.childIndex = static_cast<int>(i);
        b.compound->addChildShape(ToBt(child.pose), child.leaf);
        // The body enters the broadphase with the layers of all its children combined, so it can
        // pair up through any of them. CollectContacts checks the two layers concerned before it
        // records a contact.
        group |= GroupOf(child.config.layer);
        mask |= MaskOf(child.config.layer);
    }
    if (b.children.empty()) {
        const int layer = rb.GetGameObject().Layer();
        group = GroupOf(layer);
        mask = MaskOf(layer);
    }

    btRigidBody::btRigidBodyConstructionInfo info(rb.mass, nullptr, b.compound.get(), btVector3(0, 0, 0));
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setWorldTransform(ToBt(b.synced));
    b.rigid->setInterpolationWorldTransform(ToBt(b.synced));
    b.rigid->setUserPointer(&b);
    b.rigid->setUserIndex(KindBody);
    world.addRigidBody(b.rigid.get(), group, mask);
    // Must follow addRigidBody, which hands the world's gravity to the body; the body's own
    // gravity setting then replaces it.
    ApplySettings(b);
    // Restored after ApplySettings has set the factors, so the saved velocity loses its parts
    // along frozen axes.
    b.rigid->setLinearVelocity(linear * b.rigid->getLinearFactor());
    b.rigid->setAngularVelocity(angular * b.rigid->getAngularFactor());
    b.rigid->activate(true);
}

void WorldImpl::ApplySettings(BodyEntry& b) {
    const Rigidbody& rb = *b.body;
    b.settingsVersion = rb.settingsVersion_;
    if (!b.rigid) return;
    btRigidBody& r = *b.rigid;

    btVector3 inertia(0, 0, 0);
    if (b.compound->getNumChildShapes() > 0) {
        b.compound->calculateLocalInertia(rb.mass, inertia);
    } else {
        // A mass of 2 gives 0.2 on each axis, the inertia of a solid ball of radius 0.5. Zero
        // inertia would make Bullet treat the body as unable to turn.
        const float i = 0.1f * rb.mass; // a colliderless body turns like a small ball
        inertia.setValue(i, i, i);
    }
    r.setMassProps(rb.mass, inertia);
    r.updateInertiaTensor();

    if (rb.useGravity) {
        // The flag decides whether a later world.setGravity reaches this body, so it is kept in
        // step with the value set beside it.
        r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        r.setGravity(ToBt(gravity));
    } else {
        r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        r.setGravity(btVector3(0, 0, 0));
    }

    using C = RigidbodyConstraints;
    const C c = rb.constraints;
    const btVector3 linearFactor(HasAny(c, C::FreezePositionX) ? 0.0f : 1.0f,
                                 HasAny(c, C::FreezePositionY) ? 0.0f : 1.0f,
                                 HasAny(c, C::FreezePositionZ) ? 0.0f : 1.0f);
    const btVector3 angularFactor(HasAny(c, C::FreezeRotationX) ? 0.0f : 1.0f,
                                  HasAny(c, C::FreezeRotationY) ? 0.0f : 1.0f,
                                  HasAny(c, C::FreezeRotationZ) ? 0.0f : 1.0f);
    r.setLinearFactor(linearFactor);
    r.setAngularFactor(angularFactor);
    // Bullet's factors filter what forces and impulses add, not the velocity already there, so
    // motion along a newly frozen axis is removed by hand.
    r.setLinearVelocity(r.getLinearVelocity() * linearFactor);
    r.setAngularVelocity(r.getAngularVelocity() * angularFactor);
    r.setDamping(0.0f, 0.0f); // drag is applied by the world, in the body's own terms
    r.activate(true);
}

void WorldImpl::SyncPoses() {
    for (auto& bp : bodies) {
        BodyEntry& b = *bp;
        if (!b.rigid) continue;
        const Pose now = BodyPose(b);
        // WriteBack stores the pose it wrote in `synced`, so a difference here comes from outside
        // the simulation.
        if (!(now == b.synced)) { // game code moved the body: teleport it, velocity kept
            b.synced = now;
            b.rigid->setWorldTransform(ToBt(now));
            b.rigid->setInterpolationWorldTransform(ToBt(now));
            b.rigid->activate(true);
            world.updateSingleAabb(b.rigid.get());
        }
        bool childMoved = false;
        for (ColliderEntry* child : b.children) {
            if (child->childIndex < 0) continue;
            const Pose local = RelativePose(child->collider->GetTransform(), b.body->GetTransform(),
                                            child->collider->ShapeCenter());
            if (local == child->pose) continue;
            child->pose = local;
            // The compound's bounds are left alone for each child and recomputed once after the
            // loop.
            b.compound->updateChildTransform(child->childIndex, ToBt(local), false);
            childMoved = true;
        }
        if (childMoved) {
            b.compound->recalculateLocalAabb();
            world.updateSingleAabb(b.rigid.get());
            b.rigid->activate(true);
        }
    }

    for (auto& ep : colliders) {
        ColliderEntry& e = *ep;
        if (!e.attached || e.config.mode == ColliderMode::Child) continue;
        const Pose p = ColliderWorldPose(e);
        if (p == e.pose) continue;
        e.pose = p;
        // A follower's previous pose stays in its interpolation transform, so the step derives the
        // kinematic velocity from the move.
        e.object->setWorldTransform(ToBt(p));
        world.updateSingleAabb(e.object.get());
        if (e.config.mode == ColliderMode::Static) wakeAll = true;
        if (e.config.mode == ColliderMode::Follower) {
            // Woken after the new transform is set, while the interpolation transform still holds
            // the old pose, so the velocity of this first move is not lost.
            if (e.stillSteps >= FollowerSleepSteps) SetFollowerAwake(e, true);
            e.stillSteps = 0;
        }
    }
}

void WorldImpl::SettleFollowers() {
    // A follower that has kept its pose through two steps (its kinematic velocity is zero again
    // and its contacts are those of its resting place) sleeps: its pairs with static and sleeping
    // objects are not worked out again every step (a placed piece on the table), their contacts
    // stay as they were, and anything that moves still meets it. It wakes when it moves.
    for (auto& ep : colliders) {
        ColliderEntry& e = *ep;
        if (!e.attached || e.config.mode != ColliderMode::Follower) continue;
        // Equality makes the change to sleep happen once; the counter then runs on past the limit
        // until a move or WakeAllBodies resets it.
        if (++e.stillSteps == FollowerSleepSteps) SetFollowerAwake(e, false);
    }
}

// Valid for followers only, since a static collider's object is not a btRigidBody. The state is
// forced because Bullet's plain setter does nothing while deactivation is disabled.
void WorldImpl::SetFollowerAwake(ColliderEntry& e, bool awake) {
    auto* body = static_cast<btRigidBody*>(e.object.get());
    if (awake) {
        body->forceActivationState(DISABLE_DEACTIVATION);
        return;
    }
    // Clears leftover motion so that objects touching the sleeping follower are not pushed by an
    // old velocity.
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->setInterpolationWorldTransform(body->getWorldTransform());
    body->forceActivationState(ISLAND_SLEEPING);
}

void WorldImpl::WakeAllBodies() {
    wakeAll = false;
    for (auto& b : bodies)
        if (b->rigid) b->rigid->activate(true);
    // A static collider moved or went away: what rests against it is looked at again.
    for (auto& ep : colliders)
        if (ep->attached && ep->config.mode == ColliderMode::Follower &&
            ep->stillSteps >= FollowerSleepSteps) {
            SetFollowerAwake(*ep, true);
            ep->stillSteps = 0;
        }
}

} // namespace jm::physics_detail
