#pragma once
// Solids of revolution about the y axis, made from a profile (see ProfileRings.h), and the few
// shapes that go with them: the syringe's barrel, plunger, flanges, hub and needle.

#include "engine/math/Math.h"
#include "engine/render/MeshBuilder.h"
#include "game/art/ProfileRings.h"

#include <functional>
#include <span>
#include <vector>

namespace jm {

struct LatheOptions {
    int segments = 24;
    float startAngle = 0.0f; // radians
    float sweep = 2.0f * Pi; // less than a full turn leaves the ends open
    Vector2 scaleXZ{1.0f, 1.0f};
    float squareness = 2.0f;             // 2: round; higher rounds the cross-section towards a rectangle
    std::function<Color(float y)> color; // vertex colour by height (white when empty)
};

// Options with this many segments round the axis, the rest as they come.
LatheOptions Segments(int segments);

// Turns `profile` (offset = radius) about the y axis into `out`, whose vertices carry colours and
// no texture coordinates. Walk the profile with the solid on the left (up the outside, inwards
// over the top, down the inside): the surfaces then face out of the solid.
void Lathe(MeshBuilder& out, std::span<const ProfilePoint> profile, const LatheOptions& options = {});

// An axis-aligned box of `size` about `center`, white, 24 vertices.
void AddBox(MeshBuilder& out, const Vector3& center, const Vector3& size);

// Appends the points of an elliptic arc about (0, cy): offset = a cos(phi), y = cy - b sin(phi),
// phi from p0 to p1 (radians), steps + 1 of them.
void EllipticArc(std::vector<ProfilePoint>& out, float a, float b, float cy, float p0, float p1, int steps);

// The profile of a disc from y0 to y1 of radius r, its rim rounded by `round`, its top raised
// towards the axis by `topDome`.
std::vector<ProfilePoint> RoundedDisc(float r, float y0, float y1, float round, float topDome = 0.0f);

} // namespace jm
