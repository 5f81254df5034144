/*
 * Flips a value on a click and eases the look after it. The setters change isOn_ at once; Update
 * then moves amount_ towards it frame by frame, and ApplyLook paints that amount. OnEnable skips
 * the easing.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/Time.h"

namespace jm {

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
}

void Toggle::OnUiPointerClick(UiPointerEventData&) {
    if (Accepting()) SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    amount_ = isOn_ ? 1.0f : 0.0f; // a toggle set while hidden shows its value at once
    ApplyLook(amount_);
}

void Toggle::Update() {
    Selectable::Update();
    const float target = isOn_ ? 1.0f : 0.0f;
    if (amount_ != target) {
        // With 0.14 s and frames of 0.035 s the step is 0.25, so four frames finish; a duration of
        // zero or less jumps.
        const float step = switchDuration > 0 ? Time::UnscaledDeltaTime() / switchDuration : 1.0f;
        amount_ = target > amount_ ? std::min(target, amount_ + step) : std::max(target, amount_ - step);
    }
    ApplyLook(amount_);
}

void Toggle::ApplyLook(float amount) {
    const float eased = amount * amount * (3.0f - 2.0f * amount);
    if (Graphic* g = graphic.Get()) g->fade = eased;
    if (RectTransform* k = knob.Get()) {
        const Vector2 p = k->AnchoredPosition();
        const float x = knobOffX + (knobOnX - knobOffX) * eased;
        if (p.x != x) k->SetAnchoredPosition({x, p.y});
    }
    if (Graphic* t = track.Get()) t->color = Lerp(trackOffColor, trackOnColor, eased);
}

} // namespace jm
