#pragma once
// Base of the canvas's components that take pointer input, and what they are told.
//
// The canvas's input (UiInput) finds the topmost raycast target under a press and sends the events
// to the first component up the parent chain that handles each kind (HandledEvents):
//   press:   PointerDown on press; PointerUp on release (to the same component, wherever the pointer
//            is then); PointerClick after PointerUp when the release is over the pressed object.
//   drag:    when the pointer has moved past the drag threshold, BeginDrag / Drag... / EndDrag go to
//            the first drag handler up the chain from the pressed object; if that is not the
//            pressed component itself, the press is given up (PointerUp without a click), so a
//            button inside a scroll view does not click when the list is dragged.
//   hover:   PointerEnter / PointerExit to the enter/exit handler up the chain from what lies under
//            the pointer, as a pointer (pressed, or a mouse hovering) moves on and off it.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace jm {

class GameObject;

// What a handler is told about a pointer.
struct UiPointerEventData {
    int pointerId = 0;
    Vector2 position{0.0f};      // screen pixels, origin lower left, y up
    Vector2 delta{0.0f};         // movement since the last event of this pointer
    Vector2 pressPosition{0.0f}; // where the press began
    float pressTime = 0;         // real time of the press (seconds)
    bool dragging = false;
    bool eligibleForClick = false;
    Ref<GameObject> pressObject; // the object whose handler took the press
    Ref<GameObject> hitObject;   // the raycast target currently under the pointer
};

enum UiEventMask : unsigned {
    UiPointerDownEvent = 1u << 0,
    UiPointerUpEvent = 1u << 1,
    UiPointerClickEvent = 1u << 2,
    UiPointerEnterEvent = 1u << 3,
    UiPointerExitEvent = 1u << 4,
    UiDragEvents = 1u << 5, // begin drag, drag, end drag
};

class UiBehaviour : public Component {
public:
    // The kinds of pointer events this component takes (UiEventMask bits).
    virtual unsigned HandledEvents() const { return 0; }

    virtual void OnUiPointerDown(UiPointerEventData& data) {}
    virtual void OnUiPointerUp(UiPointerEventData& data) {}
    virtual void OnUiPointerClick(UiPointerEventData& data) {}
    virtual void OnUiPointerEnter(UiPointerEventData& data) {}
    virtual void OnUiPointerExit(UiPointerEventData& data) {}
    // To the drag handler under a press, before any drag (a scroll view stops gliding here).
    virtual void OnUiInitializePotentialDrag(UiPointerEventData& data) {}
    virtual void OnUiBeginDrag(UiPointerEventData& data) {}
    virtual void OnUiDrag(UiPointerEventData& data) {}
    virtual void OnUiEndDrag(UiPointerEventData& data) {}
};

} // namespace jm
