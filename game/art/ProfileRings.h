#pragma once
// Profiles for the procedural models: a 2D outline in (offset, y) — the distance out from an axis or
// a path, and the height — turned into a solid by a lathe or a sweep. ProfileRings gives the rings of
// vertices the surface needs: one per point with the averaged normal of its two segments, two at a
// crease (one for each side's normal).

#include "engine/math/Math.h"

#include <span>
#include <vector>

namespace jm {

struct ProfilePoint {
    float offset, y;
    bool crease = false;
};

struct ProfileRing {
    int point;      // index into the profile
    Vector2 normal; // (outwards, up), unit
};

// Walk the profile with the solid on the left: the normals then point out of the solid.
inline std::vector<ProfileRing> ProfileRings(std::span<const ProfilePoint> profile) {
    auto segmentNormal = [&](int a, int b) {
        const Vector2 t(profile[b].offset - profile[a].offset, profile[b].y - profile[a].y);
        const Vector2 n(t.y, -t.x);
        const float length = glm::length(n);
        return length > 0.0f ? n / length : Vector2(0.0f, 1.0f);
    };
    const int last = static_cast<int>(profile.size()) - 1;
    std::vector<ProfileRing> rings;
    for (int i = 0; i <= last; ++i) {
        if (i == 0)
            rings.push_back({i, segmentNormal(0, 1)});
        else if (i == last)
            rings.push_back({i, segmentNormal(last - 1, last)});
        else if (profile[i].crease) {
            rings.push_back({i, segmentNormal(i - 1, i)});
            rings.push_back({i, segmentNormal(i, i + 1)});
        } else {
            rings.push_back({i, glm::normalize(segmentNormal(i - 1, i) + segmentNormal(i, i + 1))});
        }
    }
    return rings;
}

} // namespace jm
