#pragma once
// Base of the widgets a player presses (Button, Toggle, Slider): the interactable switch and the
// press feedback. While pressed with the pointer over it, the widget's target graphic is tinted
// (pressedColor) and the widget is drawn slightly smaller (pressedScale, about its centre; the
// Transform is not touched, so game code may tween its scale freely); a mouse hovering over it
// tints it with highlightedColor; a widget that is not interactable shows disabledColor and takes
// no input. Transitions ease over fadeDuration seconds of real time.

#include "engine/ui/Graphic.h"

namespace jm {

class Selectable : public UiBehaviour {
public:
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.84f, 0.84f, 0.84f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.55f};
    float pressedScale = 0.94f;
    float fadeDuration = 0.08f; // seconds

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    // True while a pointer that pressed this widget is held over it.
    bool IsPressed() const { return pressed_ && inside_; }
    // Extra scale the canvas draws this widget's object with (press feedback).
    float VisualScale() const { return visualScale_; }

    unsigned HandledEvents() const override;
    void OnUiPointerDown(UiPointerEventData& data) override;
    void OnUiPointerUp(UiPointerEventData& data) override;
    void OnUiPointerEnter(UiPointerEventData& data) override;
    void OnUiPointerExit(UiPointerEventData& data) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

protected:
    // True when input should be taken: interactable, active and enabled.
    bool Accepting() const { return interactable_ && IsActiveAndEnabled(); }
    // Eases the look toward the current state; `instant` jumps there.
    void UpdateLook(float dt, bool instant);

private:
    bool interactable_ = true;
    bool pressed_ = false;
    bool inside_ = false;
    float visualScale_ = 1;
    Color tint_ = Color::White();
};

} // namespace jm
