/*
 * Checks triangle data before a collider uses it and supplies the triangle maths behind mesh ray
 * casts. A query intersects a triangle with RayTriangle; if that misses, the weights come from
 * Barycentric for a triangle already named, or from ClosestPointOnTriangle when the nearest one is
 * wanted. The functions share no state, and their weights follow the corner order a, b, c, so a
 * caller can blend per-corner values such as uvs.
 */
#include "engine/physics/ColliderMesh.h"

#include <cmath>

namespace jm {

bool ColliderMeshData::Validate(std::string& error) const {
    if (indices.size() % 3 != 0) {
        error = "index count " + std::to_string(indices.size()) + " is not a multiple of 3";
        return false;
    }
    if (!uvs.empty() && uvs.size() != positions.size()) {
        error = std::to_string(uvs.size()) + " uvs for " + std::to_string(positions.size()) + " positions";
        return false;
    }
    // Queries later look up positions and uvs through these indices unchecked, so a bad one must
    // be stopped here. Empty data passes.
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= positions.size()) {
            error = "index " + std::to_string(indices[i]) + " at " + std::to_string(i) +
                    " is out of range (" + std::to_string(positions.size()) + " positions)";
            return false;
        }
    }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vector3& p = positions[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            error = "position " + std::to_string(i) + " is not finite";
            return false;
        }
    }
    return true;
}

namespace physics_detail {

Vector3 Barycentric(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 v0 = b - a, v1 = c - a, v2 = p - a;
    const float d00 = glm::dot(v0, v0), d01 = glm::dot(v0, v1), d11 = glm::dot(v1, v1);
    const float d20 = glm::dot(v2, v0), d21 = glm::dot(v2, v1);
    const float denom = d00 * d11 - d01 * d01;
    // The denominator is the squared length of cross(v0, v1): legs of 2 at a right angle give 4 *
    // 4 - 0 = 16. The negated comparison also catches NaN.
    if (!(std::fabs(denom) > 1e-24f)) return {1.0f, 0.0f, 0.0f};
    const float v = (d11 * d20 - d01 * d21) / denom;
    const float w = (d00 * d21 - d01 * d20) / denom;
    return {1.0f - v - w, v, w};
}

bool RayTriangle(const Vector3& origin, const Vector3& dir, const Vector3& a, const Vector3& b,
                 const Vector3& c, float& t, Vector3& bary) {
    constexpr float edgeTolerance = 1e-6f;
    const Vector3 e1 = b - a, e2 = c - a;
    const Vector3 pvec = glm::cross(dir, e2);
    const float det = glm::dot(e1, pvec);
    // The sign of det depends on which side the ray comes from; testing its magnitude accepts
    // both.
    if (!(std::fabs(det) > 1e-20f)) return false; // parallel or degenerate
    const float inv = 1.0f / det;
    const Vector3 tvec = origin - a;
    const float u = glm::dot(tvec, pvec) * inv;
    // The tolerance keeps rays along an edge shared by two triangles from slipping between them,
    // so a weight can come out slightly negative.
    if (u < -edgeTolerance || u > 1.0f + edgeTolerance) return false;
    const Vector3 qvec = glm::cross(tvec, e1);
    const float v = glm::dot(dir, qvec) * inv;
    if (v < -edgeTolerance || u + v > 1.0f + edgeTolerance) return false;
    // The parameter counts lengths of dir, which need not be unit: from z = -4 with dir (0, 0, 2),
    // the plane z = 0 is at 2.
    const float hit = glm::dot(e2, qvec) * inv;
    if (hit < 0.0f) return false;
    t = hit;
    bary = {1.0f - u - v, u, v};
    return true;
}

Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                               Vector3& bary) {
    // Voronoi regions of the triangle's corners, edges and face, in that order.
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        bary = {1, 0, 0};
        return a;
    }
    const Vector3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) {
        bary = {0, 1, 0};
        return b;
    }
    const float vc = d1 * d4 - d3 * d2;
    // Here p lies beyond edge ab and projects between its ends. With a (0,0,0), b (4,0,0), c
    // (0,4,0) and p (1,-2,0), d1 = 4 and d3 = -12, so v = 4 / 16 and the result is (1,0,0).
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        const float v = d1 / (d1 - d3);
        bary = {1.0f - v, v, 0.0f};
        return a + ab * v;
    }
    const Vector3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) {
        bary = {0, 0, 1};
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        const float w = d2 / (d2 - d6);
        bary = {1.0f - w, 0.0f, w};
        return a + ac * w;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        bary = {0.0f, 1.0f - w, w};
        return b + (c - b) * w;
    }
    const float sum = va + vb + vc;
    if (!(std::fabs(sum) > 1e-30f)) { // degenerate triangle
        bary = {1, 0, 0};
        return a;
    }
    const float v = vb / sum, w = vc / sum;
    bary = {1.0f - v - w, v, w};
    return a + ab * v + ac * w;
}

} // namespace physics_detail
} // namespace jm
