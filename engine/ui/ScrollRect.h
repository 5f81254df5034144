#pragma once
// A scroll view: drags move `content` inside `viewport` (put a RectMask2D on the viewport to clip),
// horizontally and/or vertically. Released with speed, the content glides on and slows down
// (inertia, decelerationRate of the speed left after one second); pulled past an edge it stretches
// with growing resistance and springs back when let go (Elastic, taking about `elasticity`
// seconds), or stops at the edge (Clamped). Time is real time, so a paused game still scrolls.
//
// normalizedPosition is 0..1 per axis: horizontal 0 shows the left end of the content, 1 the right
// end; vertical 0 the bottom, 1 the top. Values outside 0..1 put the content past its edge (an
// elastic view then springs back). The content is expected to be a direct, unscaled child of the
// viewport.

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBehaviour.h"
#include "engine/ui/UiEvent.h"

namespace jm {

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect : public UiBehaviour {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport; // null: the scroll view's own rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f; // seconds
    bool inertia = true;
    float decelerationRate = 0.135f;
    UiEvent<Vector2> onValueChanged;

    Vector2 Velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    bool Dragging() const { return dragging_; }
    // Stops gliding and springing at once.
    void StopMovement() { velocity_ = {0, 0}; }

    Vector2 NormalizedPosition();
    void SetNormalizedPosition(Vector2 p);
    float HorizontalNormalizedPosition() { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedOnAxis(0, v); }
    float VerticalNormalizedPosition() { return NormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedOnAxis(1, v); }

    unsigned HandledEvents() const override { return UiDragEvents; }
    void OnUiInitializePotentialDrag(UiPointerEventData& data) override;
    void OnUiBeginDrag(UiPointerEventData& data) override;
    void OnUiDrag(UiPointerEventData& data) override;
    void OnUiEndDrag(UiPointerEventData& data) override;

    void OnDisable() override;
    void LateUpdate() override;

    // Advances gliding and springing by dt seconds (LateUpdate does this every frame).
    void Step(float dt);

private:
    RectTransform* View() const;
    // Content and view rectangles in the view's space; false without content.
    bool Bounds(UiRect& view, UiRect& contentBounds, Vector2 contentDelta = {0, 0}) const;
    // How far the content must move to be back within the edges, after moving it by delta.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentPosition(Vector2 p);
    void SetNormalizedOnAxis(int axis, float value);

    bool dragging_ = false;
    int dragPointer_ = -1;
    Vector2 pointerStart_{0.0f};
    Vector2 contentStart_{0.0f};
    Vector2 velocity_{0.0f};
    Vector2 previousPosition_{0.0f};
    bool hasPrevious_ = false;
};

// The critically damped spring step used for the elastic edges (speed is updated in place).
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt);

} // namespace jm
