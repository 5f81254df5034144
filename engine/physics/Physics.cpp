/*
 * Holds the process-wide table of colliding layers and forwards ray casts to the active world.
 * Each row is a 32-bit mask, and a change to a pair is written to both rows, which keeps the table
 * symmetric. The version counter lets a reader notice a change without comparing rows.
 */
#include "engine/physics/Physics.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <array>
#include <cassert>

namespace jm {

namespace {
// Row i: the layers that layer i collides with.
std::array<std::uint32_t, 32> collisionRows = [] {
    std::array<std::uint32_t, 32> rows{};
    rows.fill(Physics::AllLayers);
    return rows;
}();
unsigned matrixVersion = 0;

bool ValidLayer(int layer) {
    return layer >= 0 && layer < 32;
}
} // namespace

Transform* RaycastHit::GetTransform() const {
    // The body comes first, so a hit on a child collider resolves to the object that carries the
    // Rigidbody.
    if (Rigidbody* body = rigidbody.Get()) return &body->GetTransform();
    if (Collider* c = collider.Get()) return &c->GetTransform();
    return nullptr;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    assert(ValidLayer(layer1) && ValidLayer(layer2) && "Physics::IgnoreLayerCollision: layers are 0..31");
    // With NDEBUG the assert is gone, and this check alone keeps a bad layer from indexing outside
    // the table.
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return;
    const std::uint32_t before1 = collisionRows[layer1], before2 = collisionRows[layer2];
    if (ignore) {
        collisionRows[layer1] &= ~LayerBit(layer2);
        collisionRows[layer2] &= ~LayerBit(layer1);
    } else {
        collisionRows[layer1] |= LayerBit(layer2);
        collisionRows[layer2] |= LayerBit(layer1);
    }
    // From the default table, ignoring 3 and 5 clears bit 5 in row 3 and bit 3 in row 5, and adds
    // one to the version; repeating the call adds nothing.
    if (collisionRows[layer1] != before1 || collisionRows[layer2] != before2) ++matrixVersion;
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return false;
    return (collisionRows[layer1] & LayerBit(layer2)) == 0;
}

std::uint32_t Physics::LayerCollisionMask(int layer) {
    return ValidLayer(layer) ? collisionRows[layer] : 0u;
}

void Physics::ResetLayerCollisions() {
    for (std::uint32_t& row : collisionRows) {
        // Counts once per altered row, so compare versions for inequality, not by step size.
        if (row != AllLayers) ++matrixVersion;
        row = AllLayers;
    }
}

unsigned Physics::LayerMatrixVersion() {
    return matrixVersion;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      std::uint32_t layerMask, RaycastHit& hit, QueryTriggerInteraction triggers) {
    return Raycast(Ray(origin, direction), maxDistance, layerMask, hit, triggers);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask, RaycastHit& hit,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* world = ActiveWorld();
    return world && world->Raycast(ray, maxDistance, layerMask, hit, triggers);
}

} // namespace jm
