/*
 * Makers of single tweens pack their arguments into a TweenManager::Setup and pass it to Create on
 * the current scene's manager, which holds the running tween. The transform makers go through
 * OnTransform, OnAxis or Turn, which store the transform's game object as both subject and target.
 * To, Value and ValueInt set neither, so the caller has to tie those tweens to an object. KillAll
 * and IsTweening reduce a transform to that same game object, which is how they find what the
 * transform makers made.
 */
#include "engine/tween/Tweens.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <cmath>

namespace jm::Tweens {
namespace {

using Property = TweenManager::Property;

Tween OnTransform(Transform& transform, Property property, int axis, const Vector3& to, float duration) {
    TweenManager::Setup setup;
    setup.property = property;
    setup.axis = axis;
    setup.transform = &transform;
    setup.to = Vector4(to, 0.0f);
    // The setup holds a bare Transform pointer, so the subject is what tells the manager when it
    // may no longer be touched; the target is what KillAll matches.
    setup.subject = setup.target = &transform.GetGameObject();
    return TweenManager::Instance().Create(std::move(setup), duration);
}

// The axis keeps the two zero components from being taken as goals: MoveY to 2 passes (0, 2, 0)
// with axis 1, so x and z are left alone instead of moving to 0.
Tween OnAxis(Transform& transform, Property property, int axis, float to, float duration) {
    Vector3 v(0.0f);
    v[axis] = to;
    return OnTransform(transform, property, axis, v, duration);
}

Tween Turn(Transform& transform, Property property, const Quaternion& to, float duration) {
    TweenManager::Setup setup;
    setup.property = property;
    setup.transform = &transform;
    // Only a unit quaternion stands for a pure rotation, and a caller's may have drifted from unit
    // length.
    setup.rotation = glm::normalize(to);
    setup.subject = setup.target = &transform.GetGameObject();
    return TweenManager::Instance().Create(std::move(setup), duration);
}

} // namespace

Tween Move(Transform& t, const Vector3& to, float d) {
    return OnTransform(t, Property::Position, -1, to, d);
}
Tween MoveX(Transform& t, float to, float d) {
    return OnAxis(t, Property::Position, 0, to, d);
}
Tween MoveY(Transform& t, float to, float d) {
    return OnAxis(t, Property::Position, 1, to, d);
}
Tween MoveZ(Transform& t, float to, float d) {
    return OnAxis(t, Property::Position, 2, to, d);
}

Tween LocalMove(Transform& t, const Vector3& to, float d) {
    return OnTransform(t, Property::LocalPosition, -1, to, d);
}
Tween LocalMoveX(Transform& t, float to, float d) {
    return OnAxis(t, Property::LocalPosition, 0, to, d);
}
Tween LocalMoveY(Transform& t, float to, float d) {
    return OnAxis(t, Property::LocalPosition, 1, to, d);
}
Tween LocalMoveZ(Transform& t, float to, float d) {
    return OnAxis(t, Property::LocalPosition, 2, to, d);
}

// The angles become an orientation before the tween is made, so whole turns are lost: from no
// rotation, 360 degrees about y turns nothing and 270 goes 90 the other way.
Tween Rotate(Transform& t, const Vector3& euler, float d) {
    return Turn(t, Property::Rotation, QuaternionFromEuler(euler), d);
}
Tween Rotate(Transform& t, const Quaternion& to, float d) {
    return Turn(t, Property::Rotation, to, d);
}
Tween LocalRotate(Transform& t, const Vector3& euler, float d) {
    return Turn(t, Property::LocalRotation, QuaternionFromEuler(euler), d);
}
Tween LocalRotate(Transform& t, const Quaternion& to, float d) {
    return Turn(t, Property::LocalRotation, to, d);
}

Tween Scale(Transform& t, const Vector3& to, float d) {
    return OnTransform(t, Property::LocalScale, -1, to, d);
}
Tween Scale(Transform& t, float to, float d) {
    return OnTransform(t, Property::LocalScale, -1, Vector3(to), d);
}
Tween ScaleX(Transform& t, float to, float d) {
    return OnAxis(t, Property::LocalScale, 0, to, d);
}
Tween ScaleY(Transform& t, float to, float d) {
    return OnAxis(t, Property::LocalScale, 1, to, d);
}
Tween ScaleZ(Transform& t, float to, float d) {
    return OnAxis(t, Property::LocalScale, 2, to, d);
}

Tween To(float* value, float to, float duration) {
    TweenManager::Setup setup;
    setup.property = Property::Float;
    // No start is given, so it is read through this pointer when the tween starts, not here.
    setup.value = value;
    setup.to.x = to;
    return TweenManager::Instance().Create(std::move(setup), duration);
}

Tween Value(float from, float to, float duration, std::function<void(float)> onValue) {
    TweenManager::Setup setup;
    setup.property = Property::Custom;
    setup.from.x = from;
    setup.to.x = to;
    // There is no getter to read a start value from, so the given one has to be used.
    setup.hasFrom = true;
    // Wrapping an empty function would throw std::bad_function_call at the first step, so the
    // setter stays empty instead.
    if (onValue) setup.setter = [fn = std::move(onValue)](const Vector4& v) { fn(v.x); };
    return TweenManager::Instance().Create(std::move(setup), duration);
}

Tween ValueInt(int from, int to, float duration, std::function<void(int)> onValue) {
    TweenManager::Setup setup;
    setup.property = Property::Custom;
    // A float holds whole numbers exactly up to 16,777,216; beyond that an end may land on a
    // neighbouring value.
    setup.from.x = static_cast<float>(from);
    setup.to.x = static_cast<float>(to);
    setup.hasFrom = true;
    if (onValue)
        setup.setter = [fn = std::move(onValue)](const Vector4& v) {
            // A plain cast would cut 9.6 down to 9 and show the last number only at the very end;
            // lround gives 10, and takes halves away from zero.
            fn(static_cast<int>(std::lround(v.x)));
        };
    return TweenManager::Instance().Create(std::move(setup), duration);
}

// The return type needs jm:: because inside this namespace Sequence names the function below,
// which hides the class.
jm::Sequence DelayedCall(float seconds, std::function<void()> callback) {
    return Sequence().AppendInterval(seconds).AppendCallback(std::move(callback));
}

jm::Sequence Sequence() {
    return TweenManager::Instance().CreateSequence();
}

void KillAll(const Object* target, bool complete) {
    TweenManager::Instance().KillAll(target, complete);
}
void KillAll(const Transform& t, bool complete) {
    KillAll(&t.GetGameObject(), complete);
}
bool IsTweening(const Object* target) {
    return TweenManager::Instance().IsTweening(target);
}
bool IsTweening(const Transform& t) {
    return IsTweening(&t.GetGameObject());
}

} // namespace jm::Tweens
