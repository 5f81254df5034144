#pragma once
// What a contact callback receives (Component::OnCollisionEnter/Stay/Exit). Both objects of a contact
// get one, each describing the other side. Valid for the duration of the callback only.

#include "engine/math/Math.h"

#include <cassert>
#include <span>

namespace jm {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    Vector3 point{0.0f};     // world position, midway between the two surfaces
    Vector3 normal{0.0f};    // unit; points from the other collider towards this one
    float separation = 0.0f; // distance between the surfaces; negative while they overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    // The other body's object: the object carrying its Rigidbody, or the collider's own object when
    // it has none. Its tag is the one contact handlers compare.
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;         // gameObject's transform
    Collider* collider = nullptr;           // the other collider
    Rigidbody* rigidbody = nullptr;         // the other body; null for a static collider
    std::span<const ContactPoint> contacts; // empty on exit

    int ContactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const {
        assert(i >= 0 && i < ContactCount() && "Collision::GetContact: index out of range");
        return contacts[static_cast<std::size_t>(i)];
    }
};

} // namespace jm
