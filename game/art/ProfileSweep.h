#pragma once
// Solids made by sweeping a cross-section (a profile, see ProfileRings.h) along a closed path in
// the table plane, and flat fills of such a path: the mould, the box, its lid and the ribbon.
//
// Paths lie in the table plane with the path's x, y as the world x, z.

#include "engine/math/Math.h"
#include "engine/render/MeshBuilder.h"
#include "game/art/ProfileRings.h"

#include <functional>
#include <span>
#include <vector>

namespace jm {

// A point of a closed path with its outward normal (unit) and its distance along the path.
struct PathPoint {
    Vector2 position;
    Vector2 normal;
    float distance = 0.0f;
};

// A rectangle of half size `half` with corners rounded by `radius` (cornerSegments segments each),
// counter-clockwise seen from above, starting on the +x side. Offsetting every point along its
// normal by d gives the same shape grown by d (radius + d), so one path carries a whole profile.
std::vector<PathPoint> RoundedRect(const Vector2& half, float radius, int cornerSegments);

// Appends the points of a circular arc about (offset, y) = (cx, cy), from angle a0 to a1 in degrees
// (0 points outwards, 90 up), steps + 1 of them.
void Arc(std::vector<ProfilePoint>& out, float cx, float cy, float radius, float a0, float a1, int steps);

// Vertex colour by position in the cross-section (baked shading: darker in creases).
using Shade = std::function<Color(float offset, float y)>;

// Sweeps `profile` along the closed `path`. Walk the profile with the solid on the left (up the
// outside, inwards over the top, down the inside): its surfaces then face out of the solid.
// Texture coordinates: u along the path, v along the profile, both in world units x uvScale.
void Sweep(MeshBuilder& out, const std::vector<PathPoint>& path, std::span<const ProfilePoint> profile,
           const Shade& shade, float uvScale = 1.0f);

// The flat area inside `path` grown by `offset`, at height y, facing up or down, shaded from
// `centreColor` over most of it to `edgeColor` at the rim; texture coordinates are the world x, z
// x uvScale. Made of rings shrunk towards the middle, so the shading follows the outline. The path
// must be star-shaped about the origin.
void Fill(MeshBuilder& out, const std::vector<PathPoint>& path, float offset, float y, bool up,
          const Color& centreColor, const Color& edgeColor, float uvScale = 1.0f);

} // namespace jm
