#pragma once
// Moves the camera (the transform of its own object) between the puzzle, game and base views on
// request — at once, or as a one-second tween that calls back when it ends — and can make the camera
// glide after a followed object. When enabled it adapts the main camera's field of view to the
// screen's shape (relative to the current value, so each enabling applies it again): a screen taller
// than `ratio` widens the angle in proportion; a wider one keeps it.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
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

    float cameraSpeed = 0.3f;   // fraction of the remaining distance and turn closed per physics step
    float tweenDuration = 1.0f; // seconds of a tweened move
    float ratio = 1.77f;        // reference screen height-to-width ratio

    void CameraPositionFromCoordinate(Vector3 position, Vector3 eulerAngles, bool isTween,
                                      AfterMove afterTweenAction);
    void CameraPositionFromTransform(Transform* transform, bool isTween, AfterMove afterTweenAction);
    void SetTarget(Transform* transform);
    void RecalculateOffsetCameraFromResolution();

    bool Following() const { return static_cast<bool>(target); }
    float Height() const { return height; }
    float Width() const { return width; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void FixedUpdate() override;

private:
    Ref<GameObject> target; // the followed object (its transform); null when not following
    float height = 0;       // screen size in pixels when last enabled
    float width = 0;
};

} // namespace jm
