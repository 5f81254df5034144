#pragma once
// A push button: clicks when a press is released over it (a press that slides off and is released
// elsewhere, or that turns into a scroll view's drag, does not click). The game wires it once:
// onClick.RemoveAllListeners(), then onClick.AddListener(...).

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace jm {

class Button : public Selectable {
public:
    UiEvent<> onClick;

    unsigned HandledEvents() const override { return Selectable::HandledEvents() | UiPointerClickEvent; }
    void OnUiPointerClick(UiPointerEventData& data) override {
        if (Accepting()) onClick.Invoke();
    }
};

} // namespace jm
