#include "engine/ui/ShrinkToParent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace jm {

namespace {

// The largest s <= 1 with pivot + (edge - pivot) * s inside [lo, hi], on one axis.
float AxisScale(float pivot, float edgeLo, float edgeHi, float lo, float hi) {
    float s = 1.0f;
    if (pivot - edgeLo > 0) s = std::min(s, (pivot - lo) / (pivot - edgeLo));
    if (edgeHi - pivot > 0) s = std::min(s, (hi - pivot) / (edgeHi - pivot));
    return std::max(s, 0.0f);
}

} // namespace

float ShrinkToParent::FittingScale() const {
    const RectTransform* self = RectOf(GetGameObject());
    if (!self || !self->ParentRect()) return 1.0f;
    const UiRect parent = self->ParentRectangle();
    // The pivot's place in the parent's space, as the layout pass puts it.
    const Vector2 lo = parent.Min() + self->AnchorMin() * parent.Size();
    const Vector2 hi = parent.Min() + self->AnchorMax() * parent.Size();
    const Vector2 pivot = lo + (hi - lo) * self->Pivot() + self->AnchoredPosition();
    const UiRect r = self->Rect();
    const float sx =
        AxisScale(pivot.x, pivot.x + r.x, pivot.x + r.XMax(), parent.x + margin.x, parent.XMax() - margin.x);
    const float sy =
        AxisScale(pivot.y, pivot.y + r.y, pivot.y + r.YMax(), parent.y + margin.y, parent.YMax() - margin.y);
    return std::min(sx, sy);
}

void ShrinkToParent::Fit() {
    const float s = FittingScale();
    Transform& t = GetTransform();
    if (t.LocalScale() != Vector3(s, s, 1)) t.SetLocalScale({s, s, 1});
}

} // namespace jm
