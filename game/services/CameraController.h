#pragma once
// Moves the camera between the puzzle, game and base views. For now it declares its broadcast events.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/Math.h"

#include <functional>

namespace jm {

class Transform;

class CameraController : public Component {
public:
    // Called when a move ends; may be empty. An event's handler list (Event<>::Handlers()) converts
    // to it, which is how the finishing move closes the box.
    using AfterMove = std::function<void()>;

    // World position, world Euler angles (degrees), tweened or at once, callback.
    static inline Event<Vector3, Vector3, bool, AfterMove> SetCameraPositionFromCoordinate;
    // Take the pose of this transform (valid during the call), tweened or at once, callback.
    static inline Event<Transform*, bool, AfterMove> SetCameraPositionFromTransform;
    // Follow this transform.
    static inline Event<Transform*> SetCameraTarget;
};

} // namespace jm
