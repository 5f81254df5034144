/*
 * Moves a content rectangle under a view by drag, glide and spring. Bounds expresses both
 * rectangles in the view's space, and CalculateOffset derives from them the correction that closes
 * a gap at an edge; dragging, clamping and springing share that correction. Drag events place the
 * content directly, while Step, run each LateUpdate, measures the drag speed and, once the pointer
 * is released, uses it to carry the content on. Step also compares the position with the previous
 * one to decide whether onValueChanged fires.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <cmath>

namespace jm {
namespace {

// How far an elastic edge gives when pulled `over` units past it.
float RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    // Grows ever more slowly and stays below viewSize: in a view of 1000, 200 units over give
    // about 99. The sign follows `over`.
    return (1.0f - 1.0f / (std::fabs(over) * 0.55f / viewSize + 1.0f)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

} // namespace

float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    if (dt <= 0) return current;
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x). It stays between 0 and 1 for a positive step, however long the frame.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    if ((target - current > 0.0f) == (out > target)) { // overshot: land on the target
        out = target;
        speed = 0;
    }
    return out;
}

RectTransform* ScrollRect::View() const {
    if (RectTransform* v = viewport.Get()) return v;
    return RectOf(GetGameObject());
}

bool ScrollRect::Bounds(UiRect& view, UiRect& bounds, Vector2 delta) const {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (!c || !v) return false;
    view = v->Rect();
    // Content corners in the view's space.
    const Matrix4x4 toView = v->GetTransform().WorldToLocalMatrix() * c->GetTransform().LocalToWorldMatrix();
    const UiRect r = c->Rect();
    Vector2 lo(1e30f), hi(-1e30f);
    for (Vector2 p : {r.Min(), Vector2(r.x, r.YMax()), r.Max(), Vector2(r.XMax(), r.y)}) {
        const Vector2 q(toView * Vector4(p, 0, 1));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    lo += delta;
    hi += delta;
    // Content smaller than the view is treated as filling it, held at its pivot.
    const Vector2 pivot = c->Pivot();
    for (int axis = 0; axis < 2; ++axis) {
        // Content 600 high in a view of 1000 leaves an excess of 400. With pivot 1 all of it is
        // added below, so the top edge is the one held.
        const float excess = view.Size()[axis] - (hi[axis] - lo[axis]);
        if (excess > 0) {
            lo[axis] -= excess * pivot[axis];
            hi[axis] += excess * (1.0f - pivot[axis]);
        }
    }
    bounds = UiRect::MinMax(lo, hi);
    return true;
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset(0.0f);
    if (movementType == MovementType::Unrestricted) return offset;
    UiRect view, b;
    if (!Bounds(view, b, delta)) return offset;
    // Bounds has widened short content to the size of the view, so at most one side of an axis
    // shows a gap and the order of the tests does not matter.
    if (horizontal) {
        if (b.x > view.x)
            offset.x = view.x - b.x;
        else if (b.XMax() < view.XMax())
            offset.x = view.XMax() - b.XMax();
    }
    if (vertical) {
        if (b.YMax() < view.YMax())
            offset.y = view.YMax() - b.YMax();
        else if (b.y > view.y)
            offset.y = view.y - b.y;
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vector2 p) {
    RectTransform* c = content.Get();
    if (!c) return;
    const Vector2 now = c->AnchoredPosition();
    if (!horizontal) p.x = now.x;
    if (!vertical) p.y = now.y;
    if (p != now) c->SetAnchoredPosition(p);
}

void ScrollRect::OnUiInitializePotentialDrag(UiPointerEventData&) {
    velocity_ = {0, 0};
}

void ScrollRect::OnUiBeginDrag(UiPointerEventData& data) {
    RectTransform* v = View();
    // A second pointer cannot take over a drag in progress; the pointer id stored below filters
    // the later events.
    if (dragging_ || !IsActiveAndEnabled() || !content || !v) return;
    Vector2 local;
    if (!v->ScreenToLocal(data.position, local)) return;
    dragging_ = true;
    dragPointer_ = data.pointerId;
    pointerStart_ = local;
    contentStart_ = content->AnchoredPosition();
}

void ScrollRect::OnUiDrag(UiPointerEventData& data) {
    RectTransform* v = View();
    if (!dragging_ || data.pointerId != dragPointer_ || !content || !v) return;
    Vector2 local;
    if (!v->ScreenToLocal(data.position, local)) return;
    // Measured from the start of the drag rather than the last event, so edge corrections do not
    // build up from one event to the next.
    Vector2 position = contentStart_ + (local - pointerStart_);
    const Vector2 offset = CalculateOffset(position - content->AnchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        UiRect view, b;
        // position now sits on the edge, and the elastic case gives back part of the pull. In a
        // view of 1000, content 200 too far right has offset -200; subtracting RubberDelta's -99
        // leaves it 99 past the edge.
        if (Bounds(view, b))
            for (int axis = 0; axis < 2; ++axis)
                if (offset[axis] != 0) position[axis] -= RubberDelta(offset[axis], view.Size()[axis]);
    }
    SetContentPosition(position);
}

void ScrollRect::OnUiEndDrag(UiPointerEventData& data) {
    if (data.pointerId == dragPointer_) {
        dragging_ = false;
        dragPointer_ = -1;
    }
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    dragPointer_ = -1;
    velocity_ = {0, 0};
    // Makes the next Step only record the position, without measuring a speed across the disabled
    // time or firing onValueChanged.
    hasPrevious_ = false;
}

void ScrollRect::LateUpdate() {
    Step(Time::UnscaledDeltaTime());
}

void ScrollRect::Step(float dt) {
    RectTransform* c = content.Get();
    if (!c || dt <= 0) return;
    const Vector2 offset = CalculateOffset({0, 0});
    if (!dragging_ && (offset != Vector2(0.0f) || velocity_ != Vector2(0.0f))) {
        Vector2 position = c->AnchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                float speed = velocity_[axis];
                position[axis] =
                    SmoothDamp(position[axis], position[axis] + offset[axis], speed, elasticity, dt);
                if (std::fabs(speed) < 1.0f) speed = 0;
                velocity_[axis] = speed;
            } else if (inertia) {
                // Raising the rate to dt makes the slowdown independent of frame length: at 0.135,
                // a speed of 1000 is down to 135 after one second.
                velocity_[axis] *= std::pow(decelerationRate, dt);
                if (std::fabs(velocity_[axis]) < 1.0f) velocity_[axis] = 0;
                position[axis] += velocity_[axis] * dt;
            } else {
                velocity_[axis] = 0;
            }
        }
        if (movementType == MovementType::Clamped)
            position += CalculateOffset(position - c->AnchoredPosition());
        SetContentPosition(position);
    }
    const Vector2 now = c->AnchoredPosition();
    if (dragging_ && inertia && hasPrevious_) {
        const Vector2 measured = (now - previousPosition_) / dt;
        // At 60 steps a second the new measurement weighs about a sixth, which smooths out uneven
        // frames. Holding the pointer still lets the speed die away before release.
        velocity_ = glm::mix(velocity_, measured, std::min(1.0f, dt * 10.0f));
    }
    if (!horizontal) velocity_.x = 0;
    if (!vertical) velocity_.y = 0;
    if (!hasPrevious_ || now != previousPosition_) {
        // `now` was read before the handlers run, so content moved by a handler counts as a change
        // in the next Step.
        if (hasPrevious_) onValueChanged.Invoke(NormalizedPosition());
        previousPosition_ = now;
        hasPrevious_ = true;
    }
}

Vector2 ScrollRect::NormalizedPosition() {
    UiRect view, b;
    if (!Bounds(view, b)) return {0, 0};
    Vector2 out;
    for (int axis = 0; axis < 2; ++axis) {
        // Content of 3000 in a view of 1000 has a range of 2000; a view starting 500 above the
        // content's bottom reads 0.25.
        const float range = b.Size()[axis] - view.Size()[axis];
        if (range <= 1e-4f)
            out[axis] = view.Min()[axis] > b.Min()[axis] ? 1.0f : 0.0f;
        else
            out[axis] = (view.Min()[axis] - b.Min()[axis]) / range;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
    SetNormalizedOnAxis(0, p.x);
    SetNormalizedOnAxis(1, p.y);
}

void ScrollRect::SetNormalizedOnAxis(int axis, float value) {
    RectTransform* c = content.Get();
    UiRect view, b;
    if (!c || !Bounds(view, b)) return;
    const float range = b.Size()[axis] - view.Size()[axis];
    const float wantedMin = view.Min()[axis] - value * range;
    const float delta = wantedMin - b.Min()[axis];
    if (std::fabs(delta) < 1e-4f) return;
    Vector2 p = c->AnchoredPosition();
    // The view-space distance is added to the anchored position unconverted, which relies on an
    // unscaled, unrotated child. SetContentPosition is bypassed, so an axis closed to dragging can
    // still be set.
    p[axis] += delta;
    c->SetAnchoredPosition(p);
}

} // namespace jm
