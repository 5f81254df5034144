// Ray casts: Bullet finds the closest collider; the exact point, normal and the mesh texture
// coordinate are then worked out from the collider's own geometry.

#include "engine/physics/BoxCollider.h"
#include "engine/physics/BulletBridge.h"
#include "engine/physics/MeshCollider.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <cmath>

namespace jm::physics_detail {

namespace {

Vector3 SafeNormalize(const Vector3& v) {
    const float len2 = glm::dot(v, v);
    return len2 > 1e-30f ? v / std::sqrt(len2) : Vector3(0.0f);
}

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, std::uint32_t mask_, bool hitTriggers_)
        : ClosestRayResultCallback(from, to), mask(mask_), hitTriggers(hitTriggers_) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == KindCollider) {
            const auto* e = static_cast<const ColliderEntry*>(o->getUserPointer());
            if (e->config.trigger && !hitTriggers) return false;
            return (mask & Physics::LayerBit(e->config.layer)) != 0;
        }
        // A compound: its group is the union of its children's layers; children are checked per hit.
        return o->getUserIndex() == KindBody &&
               (mask & static_cast<std::uint32_t>(proxy->m_collisionFilterGroup)) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        const ColliderEntry* e = nullptr;
        int triangle = -1;
        if (o->getUserIndex() == KindCollider) {
            e = static_cast<const ColliderEntry*>(o->getUserPointer());
            if (r.m_localShapeInfo && e->leaf == e->scaledBvh.get())
                triangle = r.m_localShapeInfo->m_triangleIndex;
        } else if (o->getUserIndex() == KindBody) {
            // Bullet reports the compound's child index in m_triangleIndex.
            const auto* b = static_cast<const BodyEntry*>(o->getUserPointer());
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            for (const ColliderEntry* c : b->children)
                if (c->childIndex == child || b->children.size() == 1) e = c;
            if (e && !(mask & Physics::LayerBit(e->config.layer))) e = nullptr;
        }
        if (!e) return m_closestHitFraction; // not a hit for this query: keep looking
        entry = e;
        triangleIndex = triangle;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }

    std::uint32_t mask;
    bool hitTriggers;
    const ColliderEntry* entry = nullptr;
    int triangleIndex = -1;
};

// The ray in the collider object's local (unscaled mesh) space; the parameter t stays the world
// distance along the unit world direction.
struct LocalRay {
    Vector3 origin, direction;
};
LocalRay ToLocal(const Collider& c, const Ray& ray) {
    const Matrix4x4 w2l = c.GetTransform().WorldToLocalMatrix();
    return {Vector3(w2l * Vector4(ray.origin, 1.0f)), Vector3(w2l * Vector4(ray.direction, 0.0f))};
}

Vector3 WorldNormal(const Collider& c, const Vector3& localNormal) {
    // Normals transform with the inverse transpose.
    const glm::mat3 normalMatrix = glm::transpose(glm::mat3(c.GetTransform().WorldToLocalMatrix()));
    return SafeNormalize(normalMatrix * localNormal);
}

// Exact box hit in the box's local space (slab test), refining Bullet's iterative answer.
void RefineBox(const BoxCollider& box, const Ray& ray, RaycastHit& hit) {
    const LocalRay lr = ToLocal(box, ray);
    const Vector3 lo = box.Center() - glm::abs(box.Size()) * 0.5f,
                  hi = box.Center() + glm::abs(box.Size()) * 0.5f;
    float tNear = -Physics::Infinity, tFar = Physics::Infinity;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(lr.direction[i]) < 1e-12f) {
            if (lr.origin[i] < lo[i] || lr.origin[i] > hi[i]) return;
            continue;
        }
        float t0 = (lo[i] - lr.origin[i]) / lr.direction[i], t1 = (hi[i] - lr.origin[i]) / lr.direction[i];
        float s = -1.0f; // entering through the low face
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        if (t0 > tNear) {
            tNear = t0;
            axis = i;
            sign = s;
        }
        tFar = std::min(tFar, t1);
    }
    if (axis < 0 || tNear < 0.0f || tNear > tFar) return; // starts inside or misses: keep Bullet's
    Vector3 n(0.0f);
    n[axis] = sign;
    hit.point = ray.GetPoint(tNear);
    hit.distance = tNear;
    hit.normal = WorldNormal(box, n);
}

void TexCoordFromTriangle(const ColliderMeshData& mesh, int triangle, const Vector3& bary, RaycastHit& hit) {
    hit.triangleIndex = triangle;
    hit.barycentricCoordinate = bary;
    if (mesh.uvs.empty()) return;
    const std::size_t base = static_cast<std::size_t>(triangle) * 3;
    hit.textureCoord = mesh.uvs[mesh.indices[base]] * bary.x + mesh.uvs[mesh.indices[base + 1]] * bary.y +
                       mesh.uvs[mesh.indices[base + 2]] * bary.z;
}

void RefineMesh(const ColliderEntry& e, const Ray& ray, int triangle, RaycastHit& hit) {
    const ColliderMeshData* mesh = e.mesh.get();
    if (!mesh || mesh->indices.empty()) return;
    const Collider& c = *e.collider;
    const LocalRay lr = ToLocal(c, ray);
    auto corner = [&](int tri, int k) {
        return mesh
            ->positions[mesh->indices[static_cast<std::size_t>(tri) * 3 + static_cast<std::size_t>(k)]];
    };

    if (triangle >= 0 && triangle < mesh->TriangleCount()) {
        // Triangle mesh: Bullet named the triangle; intersect it exactly.
        const Vector3 a = corner(triangle, 0), b = corner(triangle, 1), cc = corner(triangle, 2);
        float t = 0.0f;
        Vector3 bary;
        if (RayTriangle(lr.origin, lr.direction, a, b, cc, t, bary)) {
            hit.point = ray.GetPoint(t);
            hit.distance = t;
            Vector3 n = WorldNormal(c, glm::cross(b - a, cc - a));
            if (glm::dot(n, ray.direction) > 0.0f) n = -n;
            if (glm::dot(n, n) > 0.0f) hit.normal = n;
        } else {
            const Vector3 local(c.GetTransform().WorldToLocalMatrix() * Vector4(hit.point, 1.0f));
            bary = Barycentric(local, a, b, cc);
        }
        TexCoordFromTriangle(*mesh, triangle, bary, hit);
        return;
    }

    // Hull: the hull has no triangles of the mesh; find the mesh triangle the ray meets first, or
    // (where the hull bridges a hollow of the mesh) the one nearest the hit point.
    int best = -1;
    float bestT = Physics::Infinity;
    Vector3 bestBary(1, 0, 0);
    for (int tri = 0; tri < mesh->TriangleCount(); ++tri) {
        float t = 0.0f;
        Vector3 bary;
        if (RayTriangle(lr.origin, lr.direction, corner(tri, 0), corner(tri, 1), corner(tri, 2), t, bary) &&
            t < bestT) {
            best = tri;
            bestT = t;
            bestBary = bary;
        }
    }
    if (best < 0) {
        const Vector3 local(c.GetTransform().WorldToLocalMatrix() * Vector4(hit.point, 1.0f));
        float bestD2 = Physics::Infinity;
        for (int tri = 0; tri < mesh->TriangleCount(); ++tri) {
            Vector3 bary;
            const Vector3 q =
                ClosestPointOnTriangle(local, corner(tri, 0), corner(tri, 1), corner(tri, 2), bary);
            const float d2 = glm::dot(q - local, q - local);
            if (d2 < bestD2) {
                bestD2 = d2;
                best = tri;
                bestBary = bary;
            }
        }
    }
    if (best >= 0) TexCoordFromTriangle(*mesh, best, bestBary, hit);
}

} // namespace

bool WorldImpl::Raycast(const Ray& rayIn, float maxDistance, std::uint32_t layerMask, RaycastHit& hit,
                        QueryTriggerInteraction triggers) {
    const Ray ray(rayIn.origin, SafeNormalize(rayIn.direction));
    if (glm::dot(ray.direction, ray.direction) == 0.0f || !(maxDistance > 0.0f) || layerMask == 0)
        return false;
    Sync();
    world.updateAabbs(); // dynamic bodies' boxes still cover the start of the last step

    // An unlimited ray only needs to reach past everything in the world; a short ray keeps Bullet's
    // hit fractions precise.
    btVector3 worldMin, worldMax;
    broadphase.getBroadphaseAabb(worldMin, worldMax);
    const Vector3 lo = FromBt(worldMin), hi = FromBt(worldMax);
    if (!(lo.x <= hi.x)) return false; // empty world
    const Vector3 farCorner = glm::max(glm::abs(lo - ray.origin), glm::abs(hi - ray.origin));
    const float length = std::min(maxDistance, glm::length(farCorner) + 1.0f);

    const btVector3 from = ToBt(ray.origin), to = ToBt(ray.GetPoint(length));
    RayCallback cb(from, to, layerMask, triggers == QueryTriggerInteraction::Collide);
    world.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.entry) return false;

    const ColliderEntry& e = *cb.entry;
    hit = RaycastHit{};
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = SafeNormalize(FromBt(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * length;
    hit.collider = e.collider;
    hit.rigidbody = e.config.body;
    if (const auto* box = dynamic_cast<const BoxCollider*>(e.collider))
        RefineBox(*box, ray, hit);
    else if (dynamic_cast<const MeshCollider*>(e.collider))
        RefineMesh(e, ray, cb.triangleIndex, hit);
    return hit.distance <= maxDistance;
}

} // namespace jm::physics_detail
