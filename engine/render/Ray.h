#pragma once
// A half-line in world space: origin plus a unit direction.

#include "engine/math/Math.h"

namespace jm {

struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f}; // unit length (zero for "no ray")

    Ray() = default;
    Ray(const Vector3& origin_, const Vector3& direction_) : origin(origin_), direction(direction_) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

} // namespace jm
