#pragma once
// Pointer input as the platform delivers it (PointerEvent) and as the 3D world's pointer callbacks
// receive it (PointerEventData, Component::OnPointerDown / OnDrag / OnPointerUp).
//
// Screen positions are in pixels from the bottom-left corner of the window, y up.

#include "engine/math/Math.h"
#include "engine/physics/Physics.h"

namespace jm {

class GameObject;

struct PointerEvent {
    enum class Type { Down, Move, Up };
    Type type = Type::Move;
    int pointerId = 0;      // the mouse is 0; each touch has its own id while it lasts
    Vector2 position{0.0f}; // pixels, bottom-left origin, y up
};

struct PointerEventData {
    int pointerId = 0;
    Vector2 position{0.0f};             // the pointer's screen position now (pixels, y up)
    Vector2 delta{0.0f};                // screen motion since the previous callback of this press
    Vector2 pressPosition{0.0f};        // where the press began
    GameObject* pointerPress = nullptr; // the pressed object (valid during the callback)
    RaycastHit pressRaycast;            // the ray hit that found it
};

} // namespace jm
