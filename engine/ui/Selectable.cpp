/*
 * Keeps a widget's pressed, hovered and interactable state and eases its tint and drawing scale
 * toward the matching look. Pointer events only change flags; Update reads them each frame, and
 * enabling or disabling jumps straight to the result.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace jm {

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetGameObject().GetComponent<Graphic>();
}

unsigned Selectable::HandledEvents() const {
    return UiPointerDownEvent | UiPointerUpEvent | UiPointerEnterEvent | UiPointerExitEvent;
}

void Selectable::SetInteractable(bool interactable) {
    if (interactable_ == interactable) return;
    interactable_ = interactable;
    // inside_ is kept, so a widget switched back on under the pointer shows its highlight but not
    // the old press.
    if (!interactable) pressed_ = false;
}

void Selectable::OnUiPointerDown(UiPointerEventData&) {
    if (!Accepting()) return;
    pressed_ = true;
    inside_ = true;
}

void Selectable::OnUiPointerUp(UiPointerEventData&) {
    pressed_ = false;
}

void Selectable::OnUiPointerEnter(UiPointerEventData&) {
    inside_ = true;
}

void Selectable::OnUiPointerExit(UiPointerEventData&) {
    inside_ = false;
}

void Selectable::OnEnable() {
    UpdateLook(0, true);
}

void Selectable::OnDisable() {
    pressed_ = inside_ = false;
    UpdateLook(0, true);
}

void Selectable::Update() {
    UpdateLook(Time::UnscaledDeltaTime(), false);
}

void Selectable::UpdateLook(float dt, bool instant) {
    Color target = normalColor;
    float scale = 1;
    if (!interactable_) {
        target = disabledColor;
    } else if (pressed_ && inside_) {
        target = pressedColor;
        scale = pressedScale;
    } else if (inside_) {
        target = highlightedColor;
    }
    // The fraction applies to the remaining gap: 0.016 s with a fade of 0.08 s closes 20% of it
    // per frame, slowing near the target.
    const float t = instant || fadeDuration <= 0 ? 1.0f : std::min(1.0f, dt / fadeDuration);
    tint_ = Lerp(tint_, target, t);
    visualScale_ += (scale - visualScale_) * t;
    if (!targetGraphic) targetGraphic = GetGameObject().GetComponent<Graphic>();
    if (Graphic* g = targetGraphic.Get()) g->transitionTint = tint_;
}

} // namespace jm
