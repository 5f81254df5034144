/*
 * Keeps a number within a range and shows it by moving anchors. Code and pointer both end in Set,
 * which clamps, stores, redraws and then notifies; the pointer's path first turns a screen
 * position into a fraction of the slide area. One pointer owns the slider from press to release.
 */
#include "engine/ui/Slider.h"

#include "engine/core/GameObject.h"

#include <cmath>

namespace jm {

void Slider::Awake() {
    Selectable::Awake();
    UpdateVisuals();
}

void Slider::SetRange(float minValue, float maxValue) {
    minValue_ = minValue;
    maxValue_ = std::max(minValue, maxValue);
    Set(value_, true);
    // Set returns early when the value still fits, yet its fraction may have moved: value 1 sits
    // at 1 in 0..1, but at 0.25 in 0..4.
    UpdateVisuals();
}

float Slider::Clamp(float v) const {
    v = std::clamp(v, minValue_, maxValue_);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::NormalizedValue() const {
    return maxValue_ > minValue_ ? (value_ - minValue_) / (maxValue_ - minValue_) : 0.0f;
}

void Slider::SetValue(float value) {
    Set(value, true);
}
void Slider::SetValueWithoutNotify(float value) {
    Set(value, false);
}

void Slider::Set(float value, bool notify) {
    const float v = Clamp(value);
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(v);
}

void Slider::UpdateVisuals() {
    const float t = NormalizedValue();
    if (RectTransform* fill = fillRect.Get()) fill->SetAnchors({0, 0}, {t, 1});
    // Both anchors at t move the handle without stretching it.
    if (RectTransform* handle = handleRect.Get()) handle->SetAnchors({t, 0}, {t, 1});
}

void Slider::FollowPointer(const UiPointerEventData& data) {
    RectTransform* area = nullptr;
    if (RectTransform* h = handleRect.Get()) area = h->ParentRect();
    if (!area)
        if (RectTransform* f = fillRect.Get()) area = f->ParentRect();
    if (!area) area = RectOf(GetGameObject());
    Vector2 local;
    if (!area || !area->ScreenToLocal(data.position, local)) return;
    const UiRect r = area->Rect();
    if (r.width <= 0) return;
    SetNormalizedValue(std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f));
}

void Slider::OnUiPointerDown(UiPointerEventData& data) {
    Selectable::OnUiPointerDown(data);
    if (!Accepting() || activePointer_ != -1) return;
    activePointer_ = data.pointerId;
    FollowPointer(data);
}

void Slider::OnUiPointerUp(UiPointerEventData& data) {
    Selectable::OnUiPointerUp(data);
    // No Accepting() test here: a slider disabled in mid-drag must still let go of its pointer, or
    // no later press could take it.
    if (data.pointerId == activePointer_) activePointer_ = -1;
}

void Slider::OnUiBeginDrag(UiPointerEventData& data) {
    if (data.pointerId == activePointer_ && Accepting()) FollowPointer(data);
}

void Slider::OnUiDrag(UiPointerEventData& data) {
    if (data.pointerId == activePointer_ && Accepting()) FollowPointer(data);
}

} // namespace jm
