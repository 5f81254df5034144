/*
 * Converts a pose between local and world space by recursing up the parent chain, and moves
 * objects within the hierarchy. Only local values are stored, so a world setter first converts its
 * argument through the current parent. SetParent keeps two structures in step: the owning lists of
 * game objects and the plain pointers between transforms.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace jm {

Vector3 Transform::Position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vector3& worldPosition) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition;
}

Quaternion Transform::Rotation() const {
    // The parent's rotation stands on the left so that the local one applies first; normalizing
    // stops rounding errors from building up along the chain.
    return parent_ ? glm::normalize(parent_->Rotation() * localRotation_) : localRotation_;
}

void Transform::SetRotation(const Quaternion& worldRotation) {
    localRotation_ =
        glm::normalize(parent_ ? glm::inverse(parent_->Rotation()) * worldRotation : worldRotation);
}

Vector3 Transform::LossyScale() const {
    return parent_ ? parent_->LossyScale() * localScale_ : localScale_;
}

Matrix4x4 Transform::LocalMatrix() const {
    // Built as translation * rotation * scale, so a point is scaled first: with scale 2, no
    // rotation and position x = 5, local x = 1 lands at 7.
    Matrix4x4 m = glm::translate(Matrix4x4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    return parent_ ? parent_->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    const Vector3 forward = worldTarget - Position();
    // A target within about 1e-6 units gives no usable direction, and normalizing it could yield
    // NaN, so the rotation stays.
    if (glm::dot(forward, forward) < 1e-12f) return;
    // quatLookAtLH: +z looks at the target, as the engine's forward is +z.
    SetRotation(glm::quatLookAtLH(glm::normalize(forward), worldUp));
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // The walk starts at this transform, so it counts as its own child; SetParent's assert thereby
    // also rejects parenting an object to itself.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    assert((!parent || !parent->IsChildOf(*this)) && "Transform::SetParent: would make a cycle");
    // The world pose must be read before parent_ changes, since it is computed through the old
    // parent.
    const Vector3 worldPos = Position();
    const Quaternion worldRot = Rotation();
    const Vector3 worldScale = LossyScale();

    Scene& scene = gameObject_.GetScene();
    // Take ownership out of the old place.
    std::unique_ptr<GameObject> self;
    auto take = [&](std::vector<std::unique_ptr<GameObject>>& list) {
        auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& g) { return g.get() == &gameObject_; });
        assert(it != list.end());
        // Ownership moves out before the erase; otherwise erasing the entry would destroy the
        // object along with this transform.
        self = std::move(*it);
        list.erase(it);
    };
    if (parent_) {
        take(parent_->gameObject_.children_);
        std::erase(parent_->children_, this);
    } else {
        take(scene.roots_);
    }
    parent_ = parent;
    if (parent_) {
        parent_->gameObject_.children_.push_back(std::move(self));
        parent_->children_.push_back(this);
    } else {
        scene.roots_.push_back(std::move(self));
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vector3 parentScale = parent_ ? parent_->LossyScale() : Vector3(1.0f);
        // Divides per axis: world scale 6 under a parent of scale 2 becomes local scale 3.
        localScale_ = worldScale / parentScale;
    }
    gameObject_.RefreshHierarchy();
}

} // namespace jm
