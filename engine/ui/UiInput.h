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
// Pointers are tracked by id, so two fingers can work two widgets at once. Each scene has its own
// (UiInput::Of(scene)), over that scene's canvases.

#include "engine/math/Math.h"

#include <vector>

namespace jm {

class GameObject;
class Graphic;
class Scene;
class UiBehaviour;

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

    explicit UiInput(Scene& scene);
    ~UiInput();
    UiInput(const UiInput&) = delete;
    UiInput& operator=(const UiInput&) = delete;
    // The scene's pointer input.
    static UiInput& Of(Scene& scene);

    // Delivers one pointer event to the canvases; true when the canvas has taken it.
    bool HandlePointer(const UiPointerEvent& event);
    // Same, with the position in window pixels with the origin at the upper left (SDL's convention);
    // `screenHeight` is the drawable height in pixels.
    bool HandlePointerTopLeft(int pointerId, UiPointerPhase phase, Vector2 topLeftPosition,
                              float screenHeight);

    // True when a raycast target of some canvas lies under the screen point.
    bool IsPointerOverUi(Vector2 screenPoint) const;
    // True while the pointer with this id is pressed and its press was the canvas's.
    bool IsPointerOwnedByUi(int pointerId) const;
    // Number of pointers currently pressed (UI or world).
    int PressedPointerCount() const;

    // Ends every tracked pointer without clicks (focus loss).
    void Reset();

    struct PointerState; // one tracked pointer (UiInput.cpp)

private:
    PointerState& StateOf(int id);
    GameObject* HitObject(Vector2 p) const;
    bool Press(PointerState& s, Vector2 position);
    void Move(PointerState& s, Vector2 position);

    Scene& scene_;
    std::vector<PointerState> states_;
};

} // namespace jm
