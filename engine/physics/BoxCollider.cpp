/*
 * Stores the box's size and centre, calling ShapeChanged only when a value really differs.
 */
#include "engine/physics/BoxCollider.h"

namespace jm {

void BoxCollider::SetSize(const Vector3& s) {
    if (s == size) return;
    size = s;
    ShapeChanged();
}

void BoxCollider::SetCenter(const Vector3& c) {
    if (c == center) return;
    center = c;
    ShapeChanged();
}

} // namespace jm
