#pragma once
// An axis-aligned box: centre and half extents (renderer and mesh bounds).

#include "engine/math/Math.h"

#include <algorithm>

namespace jm {

struct Bounds {
    Vector3 center{0.0f};
    Vector3 extents{0.0f}; // half the size on each axis

    Bounds() = default;
    Bounds(const Vector3& center_, const Vector3& size) : center(center_), extents(size * 0.5f) {}
    static Bounds FromMinMax(const Vector3& min, const Vector3& max) {
        return Bounds((min + max) * 0.5f, max - min);
    }

    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }

    void SetMinMax(const Vector3& min, const Vector3& max) { *this = FromMinMax(min, max); }
    // Grows the box to hold the point.
    void Encapsulate(const Vector3& point) { SetMinMax(glm::min(Min(), point), glm::max(Max(), point)); }
    void Encapsulate(const Bounds& other) {
        SetMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
    }
    bool Contains(const Vector3& p) const {
        const Vector3 lo = Min(), hi = Max();
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
    }
    bool Intersects(const Bounds& o) const {
        const Vector3 d = glm::abs(center - o.center), e = extents + o.extents;
        return d.x <= e.x && d.y <= e.y && d.z <= e.z;
    }
    // The axis-aligned box around this box transformed by `m` (a local-to-world matrix).
    Bounds Transformed(const Matrix4x4& m) const {
        const Vector3 c = Vector3(m * Vector4(center, 1.0f));
        const glm::mat3 a(m);
        const Vector3 e =
            glm::abs(a[0]) * extents.x + glm::abs(a[1]) * extents.y + glm::abs(a[2]) * extents.z;
        Bounds out;
        out.center = c;
        out.extents = e;
        return out;
    }
    // One of the eight corners: bits 0, 1 and 2 of `i` pick the maximum in x, y and z.
    Vector3 Corner(int i) const {
        const Vector3 lo = Min(), hi = Max();
        return {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
    }
    bool operator==(const Bounds&) const = default;
};

// The rectangle that `box` covers in normalised device coordinates through `toClip` (a view and
// projection); false, with `min` and `max` left as they are, when a corner lies behind the eye.
inline bool ProjectToNdc(const Bounds& box, const Matrix4x4& toClip, Vector2& min, Vector2& max) {
    Vector2 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        const Vector4 clip = toClip * Vector4(box.Corner(i), 1.0f);
        if (clip.w <= 1e-6f) return false;
        const Vector2 ndc = Vector2(clip) / clip.w;
        lo = glm::min(lo, ndc);
        hi = glm::max(hi, ndc);
    }
    min = lo;
    max = hi;
    return true;
}

} // namespace jm
