#pragma once
// An oriented box collider, sized in the object's local units and scaled with the object.

#include "engine/physics/Collider.h"

namespace jm {

class BoxCollider final : public Collider {
public:
    const Vector3& Size() const { return size; }
    // Edge lengths in local units (default 1, 1, 1); negative lengths count as positive.
    void SetSize(const Vector3& s);
    const Vector3& Center() const { return center; }
    // The box's centre in the object's local space.
    void SetCenter(const Vector3& c);

protected:
    Vector3 ShapeCenter() const override { return center; }

private:
    Vector3 size{1.0f};
    Vector3 center{0.0f};
};

} // namespace jm
