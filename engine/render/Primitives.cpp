/*
 * Builds five basic meshes on the CPU. Each function fills a local MeshBuilder, adding vertices
 * with a normal and texture coordinates and joining them by index into quads or triangles, then
 * returns the mesh made from it. Plane, Sphere and the cylinder's side work out indices from the
 * order of their Add calls, so the loops and the index formulas must change together.
 */
#include "engine/render/Primitives.h"

#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace jm::Primitives {

std::shared_ptr<Mesh> Quad(float width, float height) {
    MeshBuilder b;
    const float w = width * 0.5f, h = height * 0.5f;
    const Vector3 n(0, 0, -1);
    const auto v0 = b.Add({-w, -h, 0}, n, {0, 0});
    const auto v1 = b.Add({-w, h, 0}, n, {0, 1});
    const auto v2 = b.Add({w, h, 0}, n, {1, 1});
    const auto v3 = b.Add({w, -h, 0}, n, {1, 0});
    b.Quad(v0, v1, v2, v3, n);
    return b.ToMesh("Quad");
}

std::shared_ptr<Mesh> Plane(float width, float depth, int segments) {
    MeshBuilder b;
    // Zero and negative counts become 1, which also keeps the divisions by s valid.
    const int s = std::max(segments, 1);
    const Vector3 n(0, 1, 0);
    for (int z = 0; z <= s; ++z)
        for (int x = 0; x <= s; ++x) {
            const float u = static_cast<float>(x) / s, v = static_cast<float>(z) / s;
            b.Add({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, n, {u, v});
        }
    for (int z = 0; z < s; ++z)
        for (int x = 0; x < s; ++x) {
            // A row holds s + 1 vertices, one more than its squares. With s = 2, x = 1 and z = 0
            // the corners are 1, 2, 5, 4, in order around the square.
            const auto i = static_cast<std::uint32_t>(z * (s + 1) + x);
            b.Quad(i, i + 1, i + static_cast<std::uint32_t>(s) + 2, i + static_cast<std::uint32_t>(s) + 1, n);
        }
    return b.ToMesh("Plane");
}

std::shared_ptr<Mesh> Box(const Vector3& size) {
    MeshBuilder b;
    const Vector3 h = size * 0.5f;
    // Each face: its normal and two in-plane axes (u, v) for corners and texture coordinates.
    const struct {
        Vector3 n, u, v;
    } faces[] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                 {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
                 {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (const auto& f : faces) {
        std::uint32_t corner[4];
        const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            // The product with h is per component: for size (2, 4, 6) the +x face's corner at uv
            // (1, 0) is (1, -1, 1) * (1, 2, 3) = (1, -2, 3).
            const Vector3 p = (f.n + f.u * (uv[i].x * 2 - 1) + f.v * (uv[i].y * 2 - 1)) * h;
            corner[i] = b.Add(p, f.n, uv[i]);
        }
        b.Quad(corner[0], corner[1], corner[2], corner[3], f.n);
    }
    return b.ToMesh("Box");
}

std::shared_ptr<Mesh> Sphere(float radius, int longitude, int latitude) {
    MeshBuilder b;
    const int lon = std::max(longitude, 3), lat = std::max(latitude, 2);
    for (int y = 0; y <= lat; ++y) {
        const float v = static_cast<float>(y) / lat;
        const float theta = v * Pi; // from the south pole up
        // The last column repeats the first one's positions with u = 1 instead of 0, so the
        // texture does not run backwards across the seam.
        for (int x = 0; x <= lon; ++x) {
            const float u = static_cast<float>(x) / lon;
            const float phi = u * 2 * Pi;
            const Vector3 n(-std::sin(theta) * std::cos(phi), -std::cos(theta),
                            std::sin(theta) * std::sin(phi));
            b.Add(n * radius, n, {u, v});
        }
    }
    for (int y = 0; y < lat; ++y)
        for (int x = 0; x < lon; ++x) {
            const auto i = static_cast<std::uint32_t>(y * (lon + 1) + x);
            const auto up = i + static_cast<std::uint32_t>(lon) + 1;
            const Vector3 outward = b.normals[i] + b.normals[i + 1] + b.normals[up] + b.normals[up + 1];
            // A pole's row of vertices all lie at one point, so one triangle of each square there
            // would have no area and is left out.
            if (y > 0) b.Triangle(i, i + 1, up + 1, outward);
            if (y < lat - 1) b.Triangle(i, up + 1, up, outward);
        }
    return b.ToMesh("Sphere");
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments, bool caps) {
    MeshBuilder b;
    const int s = std::max(segments, 3);
    const float h = height * 0.5f;
    for (int i = 0; i <= s; ++i) {
        const float u = static_cast<float>(i) / s;
        const float a = u * 2 * Pi;
        const Vector3 n(std::cos(a), 0, std::sin(a));
        b.Add({n.x * radius, -h, n.z * radius}, n, {u, 0});
        b.Add({n.x * radius, h, n.z * radius}, n, {u, 1});
    }
    for (int i = 0; i < s; ++i) {
        const auto k = static_cast<std::uint32_t>(i * 2);
        // Even indices are the bottom edge, odd ones the top. The two normals sum to the outward
        // direction: with at least 3 segments they are at most 120 degrees apart, while with 2
        // they would cancel.
        b.Quad(k, k + 1, k + 3, k + 2, b.normals[k] + b.normals[k + 2]);
    }
    if (caps) {
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 n(0, side, 0);
            const auto centre = b.Add({0, side * h, 0}, n, {0.5f, 0.5f});
            std::vector<std::uint32_t> ring;
            // The caps need vertices of their own because their normals lie along y. The first
            // point is repeated at the end, so ring[i + 1] needs no wrap.
            for (int i = 0; i <= s; ++i) {
                const float a = static_cast<float>(i) / s * 2 * Pi;
                ring.push_back(b.Add({std::cos(a) * radius, side * h, std::sin(a) * radius}, n,
                                     {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
            }
            for (int i = 0; i < s; ++i)
                b.Triangle(centre, ring[static_cast<std::size_t>(i)], ring[static_cast<std::size_t>(i) + 1],
                           n);
        }
    }
    return b.ToMesh("Cylinder");
}

} // namespace jm::Primitives
