/*
 * Keeps the list of physics worlds, lets components join and leave them, runs the fixed step and
 * reports contacts to components. Joining only creates an entry; the Bullet objects appear in the
 * sync that opens the next step or is asked for through SyncTransforms. A step then applies drag,
 * simulates, writes poses back to the Transforms and turns Bullet's manifolds into contact
 * records. Comparing these with the records of the step before decides between enter, stay and
 * exit. The two record arrays swap roles after each step and keep a separate count, so their
 * storage is reused.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/BulletBridge.h"

#include <algorithm>
#include <cassert>

namespace jm {

namespace {
// A function-local static is created on first use, so the list is ready even for a world made
// during static initialization.
std::vector<PhysicsWorld*>& LiveWorlds() {
    static std::vector<PhysicsWorld*> worlds;
    return worlds;
}

// Gathers into lists and registers nothing itself. Disabled components are left out, but the walk
// still goes down into the children.
void RegisterTree(GameObject& object, PhysicsWorld& world, std::vector<Rigidbody*>& bodies,
                  std::vector<Collider*>& colliders) {
    for (const auto& c : object.Components()) {
        if (!c->IsActiveAndEnabled()) continue;
        if (auto* body = dynamic_cast<Rigidbody*>(c.get())) bodies.push_back(body);
        if (auto* collider = dynamic_cast<Collider*>(c.get())) colliders.push_back(collider);
    }
    for (Transform* child : object.GetTransform().Children())
        RegisterTree(child->GetGameObject(), world, bodies, colliders);
}
} // namespace

// The most recently created world that still exists is the active one: with A and then B alive it
// is B, and A again once B is destroyed.
PhysicsWorld* Physics::ActiveWorld() {
    return LiveWorlds().empty() ? nullptr : LiveWorlds().back();
}

// `impl_` is built before the body runs, but this world joins the list only after the assert, so
// Of can find no world here except an earlier one of the same scene.
PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<physics_detail::WorldImpl>(scene, *this)) {
    assert(!Of(scene) && "PhysicsWorld: the scene already has a physics world");
    LiveWorlds().push_back(this);
    scene.AddSystem(this);

    // Components enabled before the world existed join it now.
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    for (const auto& root : scene.Roots())
        RegisterTree(*root, *this, bodies, colliders);
    // Bodies need not precede colliders for correctness, because a collider looks for its body at
    // sync time and not on registration. A component that already has a world is skipped by
    // Register.
    for (Rigidbody* b : bodies)
        Register(*b);
    for (Collider* c : colliders)
        Register(*c);
}

// The world leaves the scene and the list while `impl_` still exists, since both RemoveSystem's
// argument and Of read the scene through it.
PhysicsWorld::~PhysicsWorld() {
    impl_->scene.RemoveSystem(this);
    std::erase(LiveWorlds(), this);
    impl_.reset();
}

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) {
    for (PhysicsWorld* w : LiveWorlds())
        if (&w->impl_->scene == &scene) return w;
    return nullptr;
}

Scene& PhysicsWorld::GetScene() const {
    return impl_->scene;
}
Vector3 PhysicsWorld::Gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    // Stored as well as passed to Bullet, because ApplySettings reads this copy whenever a body is
    // built or its settings change.
    impl_->gravity = gravity;
    impl_->WakeAllBodies(); // Bullet hands the new gravity to awake bodies only
    impl_->world.setGravity(physics_detail::ToBt(gravity));
}

void PhysicsWorld::SyncTransforms() {
    impl_->Sync();
}

bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask, RaycastHit& hit,
                           QueryTriggerInteraction triggers) {
    return impl_->Raycast(ray, maxDistance, layerMask, hit, triggers);
}

void PhysicsWorld::FixedStep(float dt) {
    impl_->Step(dt);
}

void PhysicsWorld::OnObjectDestroyed(GameObject& object) {
    // The object's components have left the world already (OnDisable); forget its contacts so no
    // exit is reported about an object that no longer exists.
    auto& prev = impl_->previous;
    int kept = 0;
    for (int i = 0; i < impl_->previousCount; ++i) {
        physics_detail::ContactRecord& r = prev[i];
        const Collider* a = r.a.Get();
        const Collider* b = r.b.Get();
        // A collider may sit on a child of its body's object, so both the body's object and the
        // collider's own are compared. The handles can be null if something is already gone.
        const bool involved = r.objectA.Get() == &object || r.objectB.Get() == &object ||
                              (a && &a->GetGameObject() == &object) || (b && &b->GetGameObject() == &object);
        if (involved) continue;
        // Kept records move forward by swapping, so dropped ones stay behind the count as spare
        // storage. If record 1 of 4 is dropped, records 2 and 3 move to places 1 and 2, and the
        // count becomes 3.
        if (kept != i) std::swap(prev[kept], prev[i]);
        ++kept;
    }
    impl_->previousCount = kept;
}

// Registering twice does nothing, and a collider that belongs to another world stays there until
// it is unregistered.
void PhysicsWorld::Register(Collider& collider) {
    if (collider.world_) return;
    collider.world_ = this;
    impl_->AddCollider(collider);
}

void PhysicsWorld::Unregister(Collider& collider) {
    if (collider.world_ != this) return;
    impl_->RemoveCollider(collider);
    collider.world_ = nullptr;
}

void PhysicsWorld::Register(Rigidbody& body) {
    if (body.world_) return;
    body.world_ = this;
    impl_->AddBody(body);
}

void PhysicsWorld::Unregister(Rigidbody& body) {
    if (body.world_ != this) return;
    impl_->RemoveBody(body);
    body.world_ = nullptr;
}

namespace physics_detail {

WorldImpl::WorldImpl(Scene& s, PhysicsWorld& o) : scene(s), owner(o) {
    world.setGravity(ToBt(gravity));
    // Set before anything is added, so that even the first pairs go through the filter.
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Deliver rebuilds this buffer for one side of a contact; room for the largest record avoids
    // allocating during callbacks.
    flipped.reserve(ContactRecord::MaxPoints);
}

// Colliders go first, because detaching a child reaches into its body's entry. Clearing the back
// pointers lets the components outlive the world and join another one.
WorldImpl::~WorldImpl() {
    for (auto& e : colliders) {
        Detach(*e);
        e->collider->entry_ = nullptr;
        e->collider->world_ = nullptr;
    }
    for (auto& b : bodies) {
        if (b->rigid) world.removeRigidBody(b->rigid.get());
        b->body->entry_ = nullptr;
        b->body->world_ = nullptr;
    }
}

// Entries are held by unique_ptr so that their addresses stay fixed as the vector grows; the
// component and Bullet's user pointer both refer to them directly.
void WorldImpl::AddCollider(Collider& c) {
    auto entry = std::make_unique<ColliderEntry>();
    entry->collider = &c;
    c.entry_ = entry.get();
    colliders.push_back(std::move(entry));
}

void WorldImpl::RemoveCollider(Collider& c) {
    ColliderEntry* e = c.entry_;
    if (!e) return;
    // Takes the entry out of Bullet and out of its body's child list before the entry is freed.
    Detach(*e);
    c.entry_ = nullptr;
    std::erase_if(colliders, [e](const auto& p) { return p.get() == e; });
}

void WorldImpl::AddBody(Rigidbody& b) {
    auto entry = std::make_unique<BodyEntry>();
    entry->body = &b;
    b.entry_ = entry.get();
    bodies.push_back(std::move(entry));
    writeOrderDirty = true;
}

void WorldImpl::RemoveBody(Rigidbody& b) {
    BodyEntry* be = b.entry_;
    if (!be) return;
    // Colliders of this body go back to the world's judgement at the next sync.
    for (auto& e : colliders) {
        if (e->configured && e->config.body == &b) {
            Detach(*e);
            // Forces the next sync to work out a new config, which may find a body further up or
            // make the collider static.
            e->configured = false;
        }
    }
    if (be->rigid) {
        // Saved on the component so that RebuildBody can resume with the same motion if the body
        // joins a world again.
        b.velocity_ = FromBt(be->rigid->getLinearVelocity());
        b.angularVelocity_ = FromBt(be->rigid->getAngularVelocity());
        world.removeRigidBody(be->rigid.get());
    }
    b.entry_ = nullptr;
    std::erase_if(bodies, [be](const auto& p) { return p.get() == be; });
    // The order list holds plain pointers to entries, so it is emptied at once and filled again by
    // the next WriteBack.
    writeOrder.clear();
    writeOrderDirty = true;
    wakeAll = true;
}

// Game changes are synced before simulating, and poses are written back before contacts are
// dispatched, so that callbacks see the objects where the step left them.
void WorldImpl::Step(float dt) {
    Sync();
    for (auto& bp : bodies) {
        BodyEntry& b = *bp;
        const Rigidbody& rb = *b.body;
        if (!b.rigid) {
            const Vector3 p = rb.GetTransform().Position();
            // A body without a Bullet body gets its velocity from how far it moved: from x = 1 to
            // x = 1.1 in 0.02 s gives 5. The first step has no earlier position, so it yields
            // zero.
            b.kinematicVelocity = b.hasLastPosition && dt > 0.0f ? (p - b.lastPosition) / dt : Vector3(0.0f);
            b.lastPosition = p;
            b.hasLastPosition = true;
            continue;
        }
        if ((rb.drag > 0.0f || rb.angularDrag > 0.0f) && b.rigid->isActive()) {
            // Dividing slows the body smoothly even for a large drag, where subtracting a share
            // could turn it round. With drag 2 and dt 0.02, a speed of 10 becomes 10 / 1.04, about
            // 9.62.
            b.rigid->setLinearVelocity(b.rigid->getLinearVelocity() / (1.0f + rb.drag * dt));
            b.rigid->setAngularVelocity(b.rigid->getAngularVelocity() / (1.0f + rb.angularDrag * dt));
        }
    }
    // With zero substeps Bullet advances once by exactly dt, without storing up leftover time or
    // interpolating.
    world.stepSimulation(dt, 0, dt);
    SettleFollowers();
    WriteBack();
    CollectContacts();
    DispatchContacts();
}

void WorldImpl::WriteBack() {
    // Parents first, so a body below another body lands where it should in the world.
    bool depthChanged = writeOrderDirty;
    // Depth is counted anew in each step because a body can be given another parent at any time
    // without notice; the sort runs only if a depth or the set of bodies has changed.
    for (auto& b : bodies) {
        int depth = 0;
        for (const Transform* t = b->body->GetTransform().Parent(); t; t = t->Parent())
            ++depth;
        depthChanged |= depth != b->depth;
        b->depth = depth;
    }
    if (depthChanged) {
        writeOrder.clear();
        for (auto& b : bodies)
            writeOrder.push_back(b.get());
        std::stable_sort(writeOrder.begin(), writeOrder.end(),
                         [](const BodyEntry* x, const BodyEntry* y) { return x->depth < y->depth; });
        writeOrderDirty = false;
    }
    for (BodyEntry* b : writeOrder) {
        // A sleeping body has not moved, so its Transform is left alone.
        if (!b->rigid || !b->rigid->isActive()) continue;
        const btTransform& t = b->rigid->getWorldTransform();
        Transform& tr = b->body->GetTransform();
        tr.SetPosition(FromBt(t.getOrigin()));
        tr.SetRotation(FromBt(t.getRotation()));
        b->synced = BodyPose(*b); // as the Transform reads it back, so only game code counts as a move
    }
}

// A static or follower object stands for one collider, so the index is ignored. For a compound the
// index picks the child; with a single child there is nothing to pick, and the index is not
// consulted.
Collider* WorldImpl::ResolveCollider(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == KindCollider)
        return static_cast<const ColliderEntry*>(o->getUserPointer())->collider;
    if (o->getUserIndex() != KindBody) return nullptr;
    const auto* b = static_cast<const BodyEntry*>(o->getUserPointer());
    if (b->children.size() == 1) return b->children[0]->collider;
    for (const ColliderEntry* child : b->children)
        if (child->childIndex == childIndex) return child->collider;
    return nullptr;
}

// Merges all contact points of a pair of colliders into one record, since a pair can be spread
// over several manifolds and two compounds can hold several pairs in one manifold.
void WorldImpl::CollectContacts() {
    currentCount = 0;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            Collider* c0 = ResolveCollider(o0, pt.m_index0);
            Collider* c1 = ResolveCollider(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool trigger = c0->isTrigger || c1->isTrigger;
            // Bullet also keeps points whose surfaces are still slightly apart. Solid pairs count
            // as touching up to ContactOffset, while a trigger needs a distance of zero or less.
            if (pt.getDistance() > (trigger ? 0.0f : PhysicsWorld::ContactOffset)) continue;
            // The children of one compound may sit on different layers.
            const int l0 = c0->entry_->config.layer, l1 = c1->entry_->config.layer;
            if (!(Physics::LayerCollisionMask(l0) & Physics::LayerBit(l1))) continue;

            ContactRecord* r = nullptr;
            // The pair is matched in either order, as Bullet may list the same two colliders the
            // other way round in another manifold.
            for (int j = 0; j < currentCount && !r; ++j) {
                ContactRecord& c = current[static_cast<std::size_t>(j)];
                if (c.trigger == trigger &&
                    ((c.idA == c0->id_ && c.idB == c1->id_) || (c.idA == c1->id_ && c.idB == c0->id_)))
                    r = &c;
            }
            if (!r) {
                if (currentCount == static_cast<int>(current.size())) current.emplace_back();
                // Taken after the array may have grown, because growing can move the records.
                r = &current[static_cast<std::size_t>(currentCount++)];
                r->idA = c0->id_;
                r->idB = c1->id_;
                r->trigger = trigger;
                r->a = c0;
                r->b = c1;
                Rigidbody* b0 = c0->entry_->config.body;
                Rigidbody* b1 = c1->entry_->config.body;
                r->bodyA = b0;
                r->bodyB = b1;
                // A contact is reported as being with the body's object if there is one, otherwise
                // with the collider's own.
                r->objectA = b0 ? &b0->GetGameObject() : &c0->GetGameObject();
                r->objectB = b1 ? &b1->GetGameObject() : &c1->GetGameObject();
                r->count = 0;
            }
            // Points beyond the limit are dropped; the pair itself is still recorded.
            if (r->count == ContactRecord::MaxPoints) continue;
            const bool swapped = r->idA != c0->id_;
            ContactPoint& cp = r->points[static_cast<std::size_t>(r->count++)];
            // Bullet's normal points from body1 towards body0.
            const Vector3 normal = FromBt(pt.m_normalWorldOnB);
            cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
            // The stored normal points from B towards A. If Bullet's body0 is the record's B, its
            // normal runs from A to B and has to be turned round.
            cp.normal = swapped ? -normal : normal;
            cp.separation = pt.getDistance();
            cp.thisCollider = swapped ? c1 : c0;
            cp.otherCollider = swapped ? c0 : c1;
        }
    }
}

// The trigger flag is part of the match, so a collider switched to a trigger while touching ends
// the old contact and begins a new one.
ContactRecord* WorldImpl::FindPrevious(std::uint64_t idA, std::uint64_t idB, bool trigger) {
    for (int i = 0; i < previousCount; ++i) {
        ContactRecord& r = previous[static_cast<std::size_t>(i)];
        if (r.trigger == trigger && ((r.idA == idA && r.idB == idB) || (r.idA == idB && r.idB == idA)))
            return &r;
    }
    return nullptr;
}

namespace {
enum Phase { Enter, Stay, Exit };
}

// Tells one side of a pair about the other; DispatchContacts calls it once for each side.
void WorldImpl::Deliver(const ContactRecord& r, bool sideA, int phase) {
    Collider* self = sideA ? r.a.Get() : r.b.Get();
    Collider* other = sideA ? r.b.Get() : r.a.Get();
    GameObject* selfBody = sideA ? r.objectA.Get() : r.objectB.Get();
    GameObject* otherBody = sideA ? r.objectB.Get() : r.objectA.Get();
    // The handles are resolved on each call because a callback for an earlier contact, or for the
    // other side, may have destroyed one of the objects.
    if (!self || !other || !otherBody) return; // something was destroyed

    Collision collision;
    collision.gameObject = otherBody;
    collision.transform = &otherBody->GetTransform();
    collision.collider = other;
    collision.rigidbody = sideA ? r.bodyB.Get() : r.bodyA.Get();
    // On exit the contact list stays empty, as the points of the last step no longer apply.
    if (phase != Exit) {
        if (sideA) {
            collision.contacts =
                std::span<const ContactPoint>(r.points.data(), static_cast<std::size_t>(r.count));
        } else {
            // Side B sees normals and colliders from its own point of view. The buffer is shared
            // by later deliveries, so the span handed out is good only during the callback.
            flipped.clear();
            for (int i = 0; i < r.count; ++i) {
                ContactPoint p = r.points[static_cast<std::size_t>(i)];
                p.normal = -p.normal;
                std::swap(p.thisCollider, p.otherCollider);
                flipped.push_back(p);
            }
            collision.contacts = flipped;
        }
    }

    GameObject* receivers[2] = {&self->GetGameObject(), selfBody};
    // A collider on its body's own object would otherwise have its components called twice.
    if (receivers[1] == receivers[0]) receivers[1] = nullptr;
    for (GameObject* object : receivers) {
        if (!object) continue;
        // Index loop: a callback may add components.
        for (std::size_t i = 0; i < object->Components().size(); ++i) {
            // Fetched anew on each pass, since adding a component may move the array.
            Component* c = object->Components()[i].get();
            if (!c->IsActiveAndEnabled()) continue;
            if (r.trigger) {
                if (phase == Enter)
                    c->OnTriggerEnter(*other);
                else if (phase == Exit)
                    c->OnTriggerExit(*other);
            } else if (phase == Enter) {
                c->OnCollisionEnter(collision);
            } else if (phase == Stay) {
                c->OnCollisionStay(collision);
            } else {
                c->OnCollisionExit(collision);
            }
        }
    }
}

void WorldImpl::DispatchContacts() {
    // Exits first, so a pair that ends and another that begins in one step read in that order.
    for (int i = 0; i < previousCount; ++i) {
        const ContactRecord& p = previous[static_cast<std::size_t>(i)];
        bool still = false;
        // A pair continues only if the same two ids are found with the same trigger flag. One
        // found as a solid contact before and as a trigger now therefore gets an exit here and an
        // enter below.
        for (int j = 0; j < currentCount && !still; ++j) {
            const ContactRecord& c = current[static_cast<std::size_t>(j)];
            still = c.trigger == p.trigger &&
                    ((c.idA == p.idA && c.idB == p.idB) || (c.idA == p.idB && c.idB == p.idA));
        }
        if (still) continue;
        Deliver(p, true, Exit);
        Deliver(p, false, Exit);
    }
    for (int i = 0; i < currentCount; ++i) {
        const ContactRecord& r = current[static_cast<std::size_t>(i)];
        const bool continuing = FindPrevious(r.idA, r.idB, r.trigger) != nullptr;
        if (continuing && r.trigger) continue; // triggers report enter and exit only
        Deliver(r, true, continuing ? Stay : Enter);
        Deliver(r, false, continuing ? Stay : Enter);
    }
    // This step's records become the ones to compare with next time, and the old array is
    // overwritten by the next CollectContacts.
    std::swap(current, previous);
    previousCount = currentCount;
    currentCount = 0;
}

} // namespace physics_detail
} // namespace jm
