/*
 * Computes the drawn colour of a graphic and maps screen points back into its rectangle for hit
 * tests.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"

namespace jm {

Color Graphic::DrawColor() const {
    return {color.r * transitionTint.r, color.g * transitionTint.g, color.b * transitionTint.b,
            color.a * transitionTint.a * fade};
}

bool Graphic::HitTest(Vector2 screenPoint, const Matrix4x4& world) const {
    const RectTransform* rect = Rect();
    Vector2 local;
    return rect && ScreenToLocal(world, screenPoint, local) && rect->Rect().Contains(local);
}

// Inverts the 2D part of the matrix: the translation is removed first, then the 2x2 inverse
// applied.
bool ScreenToLocal(const Matrix4x4& m, Vector2 p, Vector2& local) {
    const float a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
    const float det = a * d - b * c;
    // An element scaled to zero has no inverse and so cannot be hit.
    if (std::fabs(det) < 1e-12f) return false;
    const float px = p.x - m[3][0], py = p.y - m[3][1];
    local = {(d * px - b * py) / det, (a * py - c * px) / det};
    return true;
}

float PixelScale(const Matrix4x4& m) {
    return glm::length(Vector2(m[0][0], m[0][1]));
}

} // namespace jm
