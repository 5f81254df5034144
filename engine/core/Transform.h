#pragma once
// Position, rotation and scale of a game object, relative to its parent. World values are computed
// from the parent chain on demand (the scene is small; nothing is cached, so nothing goes stale).

#include "engine/math/Math.h"

#include <vector>

namespace jm {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : gameObject_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& GetGameObject() const { return gameObject_; }

    const Vector3& LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) { localPosition_ = p; }
    const Quaternion& LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) { localRotation_ = glm::normalize(q); }
    const Vector3& LocalScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) { localScale_ = s; }
    Vector3 LocalEulerAngles() const { return EulerFromQuaternion(localRotation_); }
    void SetLocalEulerAngles(const Vector3& e) { localRotation_ = QuaternionFromEuler(e); }

    Vector3 Position() const;
    void SetPosition(const Vector3& worldPosition);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& worldRotation);
    Vector3 EulerAngles() const { return EulerFromQuaternion(Rotation()); }
    void SetEulerAngles(const Vector3& e) { SetRotation(QuaternionFromEuler(e)); }
    // World scale, ignoring any skew from rotated parents.
    Vector3 LossyScale() const;

    Matrix4x4 LocalMatrix() const;
    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

    Vector3 TransformPoint(const Vector3& p) const {
        return Vector3(LocalToWorldMatrix() * Vector4(p, 1.0f));
    }
    Vector3 InverseTransformPoint(const Vector3& p) const {
        return Vector3(WorldToLocalMatrix() * Vector4(p, 1.0f));
    }
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return glm::inverse(Rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const {
        return Vector3(LocalToWorldMatrix() * Vector4(v, 0.0f));
    }
    Vector3 InverseTransformVector(const Vector3& v) const {
        return Vector3(WorldToLocalMatrix() * Vector4(v, 0.0f));
    }

    Vector3 Forward() const { return Rotation() * Vector3(0, 0, 1); }
    Vector3 Up() const { return Rotation() * Vector3(0, 1, 0); }
    Vector3 Right() const { return Rotation() * Vector3(1, 0, 0); }

    void Translate(const Vector3& worldDelta) { SetPosition(Position() + worldDelta); }
    // Rotates by Euler angles (degrees) about the object's own axes.
    void Rotate(const Vector3& eulerDegrees) {
        SetLocalRotation(localRotation_ * QuaternionFromEuler(eulerDegrees));
    }
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3(0, 1, 0));

    Transform* Parent() const { return parent_; }
    // Re-parents the object (nullptr: to the scene root). With worldPositionStays the world pose is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    std::size_t ChildCount() const { return children_.size(); }
    Transform* GetChild(std::size_t i) const { return children_[i]; }
    const std::vector<Transform*>& Children() const { return children_; }
    bool IsChildOf(const Transform& ancestor) const;

private:
    friend class GameObject;
    friend class Scene;

    GameObject& gameObject_;
    Vector3 localPosition_{0.0f};
    Quaternion localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

} // namespace jm
