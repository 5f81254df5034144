#include "game/services/CameraController.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/tween/Tweens.h"

#include <algorithm>

namespace jm {

void CameraController::OnEnable() {
    Listen<&CameraController::CameraPositionFromTransform>(SetCameraPositionFromTransform);
    Listen<&CameraController::CameraPositionFromCoordinate>(SetCameraPositionFromCoordinate);
    Listen<&CameraController::SetTarget>(SetCameraTarget);
    RecalculateOffsetCameraFromResolution();
}

void CameraController::OnDisable() {
    Tweens::KillAll(GetTransform());
}

void CameraController::OnDestroy() {
    Tweens::KillAll(GetTransform());
}

void CameraController::RecalculateOffsetCameraFromResolution() {
    height = static_cast<float>(Screen::Height());
    width = static_cast<float>(Screen::Width());
    Camera* main = Camera::Main(GetScene());
    if (!main || width <= 0.0f) return;
    // Taller screens than the reference see a wider angle, so the sides of the view stay in sight.
    // A wider screen (a tablet, landscape) keeps the authored angle: narrowing it would cut the top
    // and bottom of every view off, and the extra width shows more table.
    const float factor = std::max(1.0f, height / width / ratio);
    main->SetFieldOfView(factor * main->FieldOfView());
}

void CameraController::CameraPositionFromCoordinate(Vector3 position, Vector3 eulerAngles, bool isTween,
                                                    AfterMove afterTweenAction) {
    target.Reset();
    Transform& t = GetTransform();
    Tweens::KillAll(t); // a stopped move's callback never runs
    if (isTween) {
        Tween move = Tweens::Move(t, position, tweenDuration);
        if (afterTweenAction) move.OnComplete(std::move(afterTweenAction));
        Tweens::Rotate(t, eulerAngles, tweenDuration);
    } else {
        t.SetPosition(position);
        t.SetEulerAngles(eulerAngles);
    }
}

void CameraController::CameraPositionFromTransform(Transform* transform, bool isTween,
                                                   AfterMove afterTweenAction) {
    if (!transform) return;
    CameraPositionFromCoordinate(transform->Position(), transform->EulerAngles(), isTween,
                                 std::move(afterTweenAction));
}

void CameraController::SetTarget(Transform* transform) {
    Tweens::KillAll(GetTransform());
    target = transform ? &transform->GetGameObject() : nullptr;
}

void CameraController::FixedUpdate() {
    GameObject* followed = target.Get();
    if (!followed) return;
    Transform& t = GetTransform();
    const Transform& goal = followed->GetTransform();
    const Vector3 goalPosition = goal.Position();
    const Quaternion goalRotation = goal.Rotation();
    const Vector3 position = glm::mix(t.Position(), goalPosition, cameraSpeed);
    Quaternion from = t.Rotation();
    if (glm::dot(from, goalRotation) < 0.0f) from = -from; // interpolate the short way round
    const Quaternion rotation = glm::normalize(glm::lerp(from, goalRotation, cameraSpeed));
    t.SetPosition(position);
    t.SetRotation(rotation);
    const Vector3 gap = goalPosition - position;
    if (glm::dot(gap, gap) < 1e-10f && std::fabs(glm::dot(rotation, goalRotation)) > 0.999999f)
        target.Reset();
}

} // namespace jm
