/*
 * Builds cross-section solids and flat caps as vertices and triangles appended to a MeshBuilder.
 * RoundedRect makes a closed path of points with normals and running distances, and Arc adds
 * rounded stretches to a profile. Sweep sets the profile's rings upright along the path's normals,
 * while Fill covers the inside of the same path at one height. Both find their vertices again by
 * counting on from the first index of a ring, so the vertices of one ring have to stay contiguous
 * in the builder.
 */
#include "game/art/ProfileSweep.h"

#include <cmath>
#include <cstdint>

namespace jm {

// Each corner contributes cornerSegments + 1 points, both ends included, so 4 corners of 6
// segments give 28 points. The straight sides have no points of their own: they are the gaps
// between one corner's last point and the next one's first. cornerSegments must be at least 1,
// because it divides the step.
std::vector<PathPoint> RoundedRect(const Vector2& half, float radius, int cornerSegments) {
    const Vector2 centres[4] = {{half.x - radius, half.y - radius},
                                {-(half.x - radius), half.y - radius},
                                {-(half.x - radius), -(half.y - radius)},
                                {half.x - radius, -(half.y - radius)}};
    std::vector<PathPoint> path;
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= cornerSegments; ++i) {
            // Quarter turns counted from +x: corner 1 with i = 2 of 4 gives (1 + 0.5) * 90 = 135
            // degrees. The last angle of a corner equals the first of the next, so the normal
            // stays constant along a straight side.
            const float a =
                (static_cast<float>(corner) + static_cast<float>(i) / static_cast<float>(cornerSegments)) *
                0.5f * Pi;
            const Vector2 n(std::cos(a), std::sin(a));
            PathPoint p{centres[corner] + n * radius, n, 0.0f};
            if (!path.empty())
                p.distance = path.back().distance + glm::length(p.position - path.back().position);
            path.push_back(p);
        }
    return path;
}

void Arc(std::vector<ProfilePoint>& out, float cx, float cy, float radius, float a0, float a1, int steps) {
    for (int i = 0; i <= steps; ++i) {
        // Both ends are included: from 0 to 90 in 2 steps the angles are 0, 45 and 90. An a1 below
        // a0 walks the arc the other way, which also swaps the side the profile's normals point
        // to. steps must be at least 1.
        const float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps)) * Deg2Rad;
        out.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
}

void Sweep(MeshBuilder& out, const std::vector<PathPoint>& path, std::span<const ProfilePoint> profile,
           const Shade& shade, float uvScale) {
    const int last = static_cast<int>(profile.size()) - 1;
    const std::vector<ProfileRing> rings = ProfileRings(profile);
    // Length walked along the profile up to each point, used as v. The two rings of a crease share
    // a point and so share v as well, which keeps the texture continuous across the edge.
    std::vector<float> along(profile.size(), 0.0f);
    for (int i = 1; i <= last; ++i)
        along[i] = along[i - 1] + glm::length(Vector2(profile[i].offset - profile[i - 1].offset,
                                                      profile[i].y - profile[i - 1].y));

    const int columns = static_cast<int>(path.size());
    std::vector<std::uint32_t> first(rings.size());
    for (std::size_t k = 0; k < rings.size(); ++k) {
        const ProfilePoint& p = profile[static_cast<std::size_t>(rings[k].point)];
        const Color c = shade(p.offset, p.y);
        for (int j = 0; j < columns; ++j) {
            const PathPoint& q = path[static_cast<std::size_t>(j)];
            const Vector3 position(q.position.x + q.normal.x * p.offset, p.y,
                                   q.position.y + q.normal.y * p.offset);
            // The ring normal's outward part is turned into the direction of the path normal and
            // its up part becomes y, so one 2D normal serves every column.
            const Vector3 normal = glm::normalize(
                Vector3(q.normal.x * rings[k].normal.x, rings[k].normal.y, q.normal.y * rings[k].normal.x));
            const Vector2 uv(q.distance * uvScale, along[static_cast<std::size_t>(rings[k].point)] * uvScale);
            const std::uint32_t index = out.Add(position, normal, uv, c);
            if (j == 0) first[k] = index;
        }
    }
    for (std::size_t k = 0; k + 1 < rings.size(); ++k) {
        if (rings[k].point == rings[k + 1].point) continue; // the two sides of a crease
        for (int j = 0; j < columns; ++j) {
            // Wraps the last column round to column 0, which closes the solid without repeating
            // the first path point.
            const int j1 = (j + 1) % columns;
            const std::uint32_t a0 = first[k] + j, a1 = first[k] + j1;
            const std::uint32_t b0 = first[k + 1] + j, b1 = first[k + 1] + j1;
            // The normals at two opposite corners of the quad add up to the direction handed to
            // Triangle for both halves. If they cancel out there is no direction to give, and the
            // quad is skipped.
            const Vector3 outward = out.normals[a0] + out.normals[b1];
            if (glm::dot(outward, outward) < 1e-12f) continue;
            out.Triangle(a0, b0, b1, outward);
            out.Triangle(a0, b1, a1, outward);
        }
    }
}

void Fill(MeshBuilder& out, const std::vector<PathPoint>& path, float offset, float y, bool up,
          const Color& centreColor, const Color& edgeColor, float uvScale) {
    const Vector3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
    const std::uint32_t centre = out.Add(Vector3(0.0f, y, 0.0f), n, Vector2(0.0f), centreColor);
    // With equal colours there is nothing to grade, so only the rim ring (t = 1) is made and the
    // area becomes a plain fan.
    const bool shaded = !(centreColor == edgeColor);
    const float rings[] = {0.55f, 0.8f, 0.92f, 1.0f};
    const auto count = static_cast<std::uint32_t>(path.size());
    std::uint32_t previous = centre; // the ring inside the current one; the centre at first
    for (float t : shaded ? std::span<const float>(rings) : std::span<const float>(rings + 3, 1)) {
        // The blend is 0 at t = 0.55, about 0.58 at 0.8, about 0.92 at 0.92 and 1 at the rim, so
        // the inner 55% keeps centreColor.
        const float k = glm::smoothstep(0.55f, 1.0f, t);
        const Color c(glm::mix(centreColor.r, edgeColor.r, k), glm::mix(centreColor.g, edgeColor.g, k),
                      glm::mix(centreColor.b, edgeColor.b, k), glm::mix(centreColor.a, edgeColor.a, k));
        const auto first = static_cast<std::uint32_t>(out.positions.size());
        for (const PathPoint& q : path) {
            const Vector2 p = (q.position + q.normal * offset) * t;
            out.Add(Vector3(p.x, y, p.y), n, p * uvScale, c);
        }
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint32_t j1 = (j + 1) % count;
            // The innermost ring joins the single centre vertex as a fan; later rings join the one
            // inside them with two triangles per step. No ring can start at the centre's index,
            // since the centre is added before them all.
            if (previous == centre) {
                out.Triangle(centre, first + j, first + j1, n);
            } else {
                out.Triangle(previous + j, first + j, first + j1, n);
                out.Triangle(previous + j, first + j1, previous + j1, n);
            }
        }
        previous = first;
    }
}

} // namespace jm
