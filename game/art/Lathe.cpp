/*
 * Builds meshes by turning a profile of radius and height about the y axis. Lathe has ProfileRings
 * turn the profile into rings with normals, adds one row of vertices for each ring, then joins
 * neighbouring rings with triangles. EllipticArc and RoundedDisc only produce profile points, to
 * be passed to Lathe afterwards, while AddBox writes straight into the mesh.
 */
#include "game/art/Lathe.h"

#include <cmath>
#include <cstdint>

namespace jm {

LatheOptions Segments(int segments) {
    LatheOptions o;
    o.segments = segments;
    return o;
}

void Lathe(MeshBuilder& out, std::span<const ProfilePoint> profile, const LatheOptions& o) {
    const std::vector<ProfileRing> rings = ProfileRings(profile);

    // The small tolerance lets a full turn that carries rounding error still count as closed.
    const bool full = o.sweep >= 2.0f * Pi - 1e-4f;
    // A closed turn joins its last segment to column 0; an open one needs a column for its far
    // end. 24 segments make 24 or 25 columns.
    const int columns = full ? o.segments : o.segments + 1;
    std::vector<std::uint32_t> first(rings.size());
    for (std::size_t k = 0; k < rings.size(); ++k) {
        const ProfilePoint& p = profile[static_cast<std::size_t>(rings[k].point)];
        const Color c = o.color ? o.color(p.y) : Color::White();
        for (int j = 0; j < columns; ++j) {
            const float a = o.startAngle + o.sweep * static_cast<float>(j) / static_cast<float>(o.segments);
            float ca = std::cos(a), sa = std::sin(a);
            Vector2 slope(ca, sa); // direction of the outline's normal at this angle
            if (o.squareness != 2.0f) {
                // Superellipse |x|^n + |z|^n = 1: the point along this angle and its normal.
                const float n = o.squareness;
                // Stretches the unit circle's point onto the superellipse. For n = 4 at 45 degrees
                // both powers are 0.25, so k = 0.5^(-1/4) = 1.19 and each coordinate grows from
                // 0.71 to 0.84; on the axes k is 1.
                const float k = std::pow(std::pow(std::fabs(ca), n) + std::pow(std::fabs(sa), n), -1.0f / n);
                // The curve's gradient; powers are taken of magnitudes, so copysign restores the
                // quadrant. It needs ca and sa before they are scaled below.
                slope = glm::normalize(Vector2(std::copysign(std::pow(std::fabs(ca * k), n - 1.0f), ca),
                                               std::copysign(std::pow(std::fabs(sa * k), n - 1.0f), sa)));
                ca *= k;
                sa *= k;
            }
            const Vector3 pos(o.scaleXZ.x * p.offset * ca, p.y, o.scaleXZ.y * p.offset * sa);
            // Normals divide by the scale where positions multiply, which keeps them at right
            // angles to a stretched surface. Neither scale may be 0.
            const Vector3 n =
                glm::normalize(Vector3(rings[k].normal.x * slope.x / o.scaleXZ.x, rings[k].normal.y,
                                       rings[k].normal.x * slope.y / o.scaleXZ.y));
            const std::uint32_t index = out.Add(pos, n, c);
            if (j == 0) first[k] = index;
        }
    }
    for (std::size_t k = 0; k + 1 < rings.size(); ++k) {
        // Both rings lie at the same place and differ only in their normals, so joining them would
        // give triangles without area.
        if (rings[k].point == rings[k + 1].point) continue; // the two sides of a crease
        for (int j = 0; j < o.segments; ++j) {
            const int j1 = full ? (j + 1) % columns : j + 1;
            const std::uint32_t a0 = first[k] + j, a1 = first[k] + j1;
            const std::uint32_t b0 = first[k + 1] + j, b1 = first[k + 1] + j1;
            // Two opposite corners' normals together give the quad's facing, used for both of its
            // triangles.
            const Vector3 outward = out.normals[a0] + out.normals[b1];
            out.Triangle(a0, b0, b1, outward);
            out.Triangle(a0, b1, a1, outward);
        }
    }
}

void AddBox(MeshBuilder& out, const Vector3& center, const Vector3& size) {
    const Vector3 h = size * 0.5f;
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int f = 0; f < 3; ++f)
        for (float sign : {-1.0f, 1.0f}) {
            // Each face has its own four vertices, so its normal stays flat. The corner order is
            // the same for both signs and so runs opposite ways seen from outside; n tells
            // Triangle which way the face looks.
            const Vector3 n = axes[f] * sign;
            const Vector3 u = axes[(f + 1) % 3] * h[(f + 1) % 3];
            const Vector3 v = axes[(f + 2) % 3] * h[(f + 2) % 3];
            const Vector3 c = center + n * h[f];
            const std::uint32_t i0 = out.Add(c - u - v, n, Color::White()),
                                i1 = out.Add(c - u + v, n, Color::White());
            const std::uint32_t i2 = out.Add(c + u + v, n, Color::White()),
                                i3 = out.Add(c + u - v, n, Color::White());
            out.Triangle(i0, i1, i2, n);
            out.Triangle(i0, i2, i3, n);
        }
}

void EllipticArc(std::vector<ProfilePoint>& out, float a, float b, float cy, float p0, float p1, int steps) {
    // Both ends are included, and `steps` must be at least 1, as 0 would divide zero by zero.
    // Positive phi lies below cy: 0 to pi/2 runs from (a, cy) to (0, cy - b).
    for (int i = 0; i <= steps; ++i) {
        const float phi = p0 + (p1 - p0) * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back({a * std::cos(phi), cy - b * std::sin(phi)});
    }
}

std::vector<ProfilePoint> RoundedDisc(float r, float y0, float y1, float round, float topDome) {
    std::vector<ProfilePoint> p;
    p.push_back({0.0f, y0, true});
    p.push_back({r - round, y0});
    const float mid = (y0 + y1) * 0.5f;
    const float halfH = (y1 - y0) * 0.5f;
    // Only the seven points between the rim's ends, which are pushed separately at r - round. i =
    // 4 gives phi = 0, the widest point, at offset r and half height.
    for (int i = 1; i < 8; ++i) {
        const float phi = -0.5f * Pi + Pi * static_cast<float>(i) / 8.0f;
        p.push_back({r - round + round * std::cos(phi), mid + halfH * std::sin(phi)});
    }
    p.push_back({r - round, y1});
    // Halfway to the axis a parabola has reached 1 - 0.5 * 0.5 = 0.75 of its height.
    p.push_back({(r - round) * 0.5f, y1 + topDome * 0.75f});
    p.push_back({0.0f, y1 + topDome});
    return p;
}

} // namespace jm
