#pragma once
// Pointer input for the canvases: the canvas gets first refusal of every pointer event.
//
// The platform's pointer stream (mouse and touch as one, each pointer with its own id) is handed to
// HandlePointer before the 3D world sees it; the world's pointer dispatcher installs it as its hook
// and skips every event for which it returns true:
//   - a press over a raycast target (any enabled graphic with raycastTarget, on any enabled canvas)
//     is the canvas's: it returns true, and so does every later move and the release of that
//     pointer, wherever they go;
//   - a press over nothing of the canvas's returns false, and so does everything that pointer does
//     until it is released: a drag that starts in the world stays in the world, even over a button;
//   - moves of a pointer that is not pressed (a hovering mouse) drive hover looks and return false.
// Pointers are tracked by id, so two fingers can work two widgets at once.

#include "engine/math/Math.h"

namespace jm {

class Graphic;

enum class UiPointerPhase { Down, Move, Up, Cancel };

struct UiPointerEvent {
    int pointerId = 0;
    UiPointerPhase phase = UiPointerPhase::Move;
    Vector2 position{0.0f}; // screen pixels, origin lower left, y up
};

class UiInput {
public:
    // Movement (canvas units) after which a press becomes a drag.
    static constexpr float DragThreshold = 14.0f;

    // Delivers one pointer event to the canvases; true when the canvas has taken it.
    static bool HandlePointer(const UiPointerEvent& event);
    // Same, with the position in window pixels with the origin at the upper left (SDL's convention);
    // `screenHeight` is the drawable height in pixels.
    static bool HandlePointerTopLeft(int pointerId, UiPointerPhase phase, Vector2 topLeftPosition,
                                     float screenHeight);

    // True when a raycast target of some canvas lies under the screen point.
    static bool IsPointerOverUi(Vector2 screenPoint);
    // True while the pointer with this id is pressed and its press was the canvas's.
    static bool IsPointerOwnedByUi(int pointerId);
    // Number of pointers currently pressed (UI or world).
    static int PressedPointerCount();

    // Ends every tracked pointer without clicks (focus loss, scene change, tests).
    static void Reset();
};

} // namespace jm
