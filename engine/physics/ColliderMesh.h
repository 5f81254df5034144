#pragma once
// Triangle data a MeshCollider is built from, and the triangle geometry its queries use.

#include "engine/math/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jm {

struct ColliderMeshData {
    std::vector<Vector3> positions;     // local space
    std::vector<Vector2> uvs;           // one per position, or empty
    std::vector<std::uint32_t> indices; // three per triangle

    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
    // Checks sizes, index ranges and finite positions; on failure says why in `error`.
    bool Validate(std::string& error) const;
};

namespace physics_detail {

// Barycentric weights of `p` (projected onto the triangle's plane) for triangle (a, b, c).
// A degenerate triangle gives (1, 0, 0).
Vector3 Barycentric(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);

// Two-sided ray / triangle test (Moller-Trumbore). On a hit with t >= 0 gives the ray parameter
// and the barycentric weights of the hit point.
bool RayTriangle(const Vector3& origin, const Vector3& dir, const Vector3& a, const Vector3& b,
                 const Vector3& c, float& t, Vector3& bary);

// Closest point to `p` on triangle (a, b, c), with its barycentric weights.
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                               Vector3& bary);

} // namespace physics_detail
} // namespace jm
