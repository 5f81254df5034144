#pragma once
// An on/off switch. onValueChanged runs whenever the value changes: from a click and from code
// (SetIsOn); SetIsOnWithoutNotify changes it silently. Its look: `graphic` (a check mark) fades in
// when on; optionally a knob slides between knobOffX and knobOnX (anchored x) and a track graphic
// blends from trackOffColor to trackOnColor, for a sliding switch.

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace jm {

class Toggle : public Selectable {
public:
    UiEvent<bool> onValueChanged;
    Ref<Graphic> graphic;    // shown when on
    Ref<RectTransform> knob; // optional sliding knob
    float knobOffX = 0, knobOnX = 0;
    Ref<Graphic> track; // optional track, coloured by state
    Color trackOffColor{0.8f, 0.8f, 0.8f, 1};
    Color trackOnColor{0.4f, 0.8f, 0.5f, 1};
    float switchDuration = 0.14f; // seconds for the look to follow the value

    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    unsigned HandledEvents() const override { return Selectable::HandledEvents() | UiPointerClickEvent; }
    void OnUiPointerClick(UiPointerEventData& data) override;

    void OnEnable() override;
    void Update() override;

private:
    void ApplyLook(float amount);

    bool isOn_ = true;
    float amount_ = 1; // 0 off .. 1 on, as shown
};

} // namespace jm
