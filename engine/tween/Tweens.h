#pragma once
// Making tweens: the easy API of the tween module.
//
//   Tweens::MoveY(transform, 2.0f, 0.2f).OnComplete([this] { FlyOver(); });
//   Tweens::Rotate(transform, Vector3(0, 90, 0), 0.5f);           // world rotation, shortest way
//   Tweens::LocalMoveY(plunger, -0.152f, 2.0f).SetEase(Ease::Linear);
//   Tweens::ScaleY(jelly, 0.0f, 0.2f);                            // local scale
//   Tweens::To([this] { return alpha; }, [this](float a) { alpha = a; }, 1.0f, 0.3f).SetTarget(this);
//   Tweens::ValueInt(0, percent, 1.0f, [this](int v) { ShowPercent(v); }).SetLink(this);
//
//   Sequence s = Tweens::Sequence()
//       .Append(Tweens::Scale(photo, 1.0f, 0.2f))
//       .AppendInterval(3.0f)
//       .Append(Tweens::LocalMove(photo, joinPoint, 0.5f))
//       .Join(Tweens::LocalRotate(photo, joinEuler, 0.2f))
//       .OnComplete([this] { EndAnimation(); });
//   s.Pause(); s.Play(); s.Kill(); s.Complete();
//
// Every tween uses DefaultEase unless SetEase says otherwise, counts scaled game time, and reads its
// start value when it starts (after its delay; inside a sequence, when the sequence reaches it).
// Tweens of a transform have its game object as target (KillAll(transform) stops them) and end
// silently once that object is destroyed. For a float in memory or a getter/setter pair, set a
// target or link to the object the value lives in so that its destruction ends the tween.
// Rotations take the shortest way between the start and the end rotation (never more than 180°).

#include "engine/math/Math.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"

#include <functional>
#include <utility>

namespace jm {

class Transform;

namespace Tweens {

inline constexpr Ease DefaultEase = jm::DefaultEase;

// World position.
Tween Move(Transform& transform, const Vector3& to, float duration);
Tween MoveX(Transform& transform, float to, float duration);
Tween MoveY(Transform& transform, float to, float duration);
Tween MoveZ(Transform& transform, float to, float duration);
// Local position.
Tween LocalMove(Transform& transform, const Vector3& to, float duration);
Tween LocalMoveX(Transform& transform, float to, float duration);
Tween LocalMoveY(Transform& transform, float to, float duration);
Tween LocalMoveZ(Transform& transform, float to, float duration);
// World rotation to Euler angles in degrees, or to a quaternion.
Tween Rotate(Transform& transform, const Vector3& eulerDegrees, float duration);
Tween Rotate(Transform& transform, const Quaternion& to, float duration);
// Local rotation.
Tween LocalRotate(Transform& transform, const Vector3& eulerDegrees, float duration);
Tween LocalRotate(Transform& transform, const Quaternion& to, float duration);
// Local scale (a float scales all three axes alike).
Tween Scale(Transform& transform, const Vector3& to, float duration);
Tween Scale(Transform& transform, float to, float duration);
Tween ScaleX(Transform& transform, float to, float duration);
Tween ScaleY(Transform& transform, float to, float duration);
Tween ScaleZ(Transform& transform, float to, float duration);

// A float in memory; it must outlive the tween (give it a target or link).
Tween To(float* value, float to, float duration);

// A value read through `getter` (when the tween starts) and written through `setter`:
// float, Vector3 or Color, chosen by the type of `to`.
template <typename Getter, typename Setter> Tween To(Getter getter, Setter setter, float to, float duration) {
    TweenManager::Setup setup;
    setup.property = TweenManager::Property::Custom;
    setup.getter = [g = std::move(getter)]() { return Vector4(static_cast<float>(g()), 0.0f, 0.0f, 0.0f); };
    setup.setter = [s = std::move(setter)](const Vector4& v) { s(v.x); };
    setup.to = Vector4(to, 0.0f, 0.0f, 0.0f);
    return TweenManager::Instance().Create(std::move(setup), duration);
}
template <typename Getter, typename Setter>
Tween To(Getter getter, Setter setter, const Vector3& to, float duration) {
    TweenManager::Setup setup;
    setup.property = TweenManager::Property::Custom;
    setup.getter = [g = std::move(getter)]() { return Vector4(Vector3(g()), 0.0f); };
    setup.setter = [s = std::move(setter)](const Vector4& v) { s(Vector3(v)); };
    setup.to = Vector4(to, 0.0f);
    return TweenManager::Instance().Create(std::move(setup), duration);
}
template <typename Getter, typename Setter>
Tween To(Getter getter, Setter setter, const Color& to, float duration) {
    TweenManager::Setup setup;
    setup.property = TweenManager::Property::Custom;
    setup.getter = [g = std::move(getter)]() { return Color(g()).ToVector4(); };
    setup.setter = [s = std::move(setter)](const Vector4& v) { s(Color(v.x, v.y, v.z, v.w)); };
    setup.to = to.ToVector4();
    return TweenManager::Instance().Create(std::move(setup), duration);
}

// A value from `from` to `to`, handed to `onValue` after every step.
Tween Value(float from, float to, float duration, std::function<void(float)> onValue);
// The same for whole numbers: each step hands over the eased value rounded to the nearest integer.
Tween ValueInt(int from, int to, float duration, std::function<void(int)> onValue);

// Runs `callback` after `seconds` of game time (a sequence of an interval and a callback).
Sequence DelayedCall(float seconds, std::function<void()> callback);
// An empty sequence, playing; fill it in the same frame with Append, Join, Insert and the rest.
Sequence Sequence();

// Kills every tween on `target` (see TweenManager::KillAll); a transform stands for its game object.
void KillAll(const Object* target, bool complete = false);
void KillAll(const Transform& transform, bool complete = false);
bool IsTweening(const Object* target);
bool IsTweening(const Transform& transform);

} // namespace Tweens
} // namespace jm
