#pragma once
// Scene-wide physics queries and settings: ray casts against the active PhysicsWorld and the layer
// collision matrix.
//
// Layers are the GameObject layers 0..31; a layer mask has bit (1 << layer) set for every layer it
// takes in. By default every layer collides with every layer. The matrix is process-wide and
// symmetric; changing it takes effect before the next physics step (pairs that are touching and
// become ignored end with an exit callback).

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/render/Ray.h"

#include <cstdint>
#include <limits>

namespace jm {

class Collider;
class PhysicsWorld;
class Rigidbody;
class Transform;

enum class QueryTriggerInteraction {
    Ignore,  // ray casts pass through triggers (the default)
    Collide, // triggers are hit like any other collider
};

struct RaycastHit {
    Vector3 point{0.0f};
    Vector3 normal{0.0f};                // unit surface normal at the hit, facing the ray's origin
    float distance = 0.0f;               // from the ray's origin to point
    Vector2 textureCoord{0.0f};          // the mesh's UV at the hit; (0, 0) for colliders without UVs
    Vector3 barycentricCoordinate{0.0f}; // weights of the hit triangle's corners
    int triangleIndex = -1;              // hit triangle of a mesh collider, -1 for other shapes
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody; // the hit collider's body, null for a static collider

    // The object the hit belongs to: the rigid body's transform, else the collider's.
    Transform* GetTransform() const;
};

class Physics {
public:
    static constexpr std::uint32_t AllLayers = 0xFFFFFFFFu;
    static constexpr std::uint32_t DefaultRaycastLayers = AllLayers;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    static constexpr std::uint32_t LayerBit(int layer) { return 1u << static_cast<unsigned>(layer); }

    // Makes colliders on `layer1` and `layer2` pass through each other (or collide again).
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // The mask of layers that `layer` collides with.
    static std::uint32_t LayerCollisionMask(int layer);
    // Every layer collides with every layer again (tests, a new scene).
    static void ResetLayerCollisions();
    // Bumped whenever the matrix changes.
    static unsigned LayerMatrixVersion();

    // Casts a ray against the active world's colliders on the layers of `layerMask`, up to
    // `maxDistance` (Infinity for no limit). Fills `hit` with the closest hit; false when nothing is
    // hit, the direction is zero, or there is no world.
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                        std::uint32_t layerMask, RaycastHit& hit,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    static bool Raycast(const Ray& ray, float maxDistance, std::uint32_t layerMask, RaycastHit& hit,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);

    // The world ray casts go to: the most recently created PhysicsWorld still alive, or null.
    static PhysicsWorld* ActiveWorld();
};

} // namespace jm
