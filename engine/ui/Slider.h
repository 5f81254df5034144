#pragma once
// A horizontal slider from minValue (left) to maxValue (right), 0..1 by default. Pressing on it
// jumps the value to the pointer, dragging follows the pointer; onValueChanged runs when the value
// changes (from the pointer or from SetValue). The fill rectangle is stretched from the left to the
// value and the handle is anchored at it; the value is read across the handle's parent rectangle
// (the slide area), else the fill's parent, else the slider's own rectangle.

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace jm {

class Slider : public Selectable {
public:
    UiEvent<float> onValueChanged;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    bool wholeNumbers = false;

    float MinValue() const { return minValue_; }
    float MaxValue() const { return maxValue_; }
    void SetRange(float minValue, float maxValue);
    float Value() const { return value_; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // The value as 0..1 of the range.
    float NormalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(minValue_ + (maxValue_ - minValue_) * t); }

    unsigned HandledEvents() const override { return Selectable::HandledEvents() | UiDragEvents; }
    void OnUiPointerDown(UiPointerEventData& data) override;
    void OnUiPointerUp(UiPointerEventData& data) override;
    void OnUiBeginDrag(UiPointerEventData& data) override;
    void OnUiDrag(UiPointerEventData& data) override;

    void Awake() override;

private:
    float Clamp(float v) const;
    void Set(float value, bool notify);
    void UpdateVisuals();
    void FollowPointer(const UiPointerEventData& data);

    float minValue_ = 0, maxValue_ = 1, value_ = 0;
    int activePointer_ = -1; // the pointer that moves the slider, -1 for none
};

} // namespace jm
