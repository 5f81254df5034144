#pragma once
// Pushes whatever jelly lies under the pointer: while the primary pointer is held its ray follows
// the pointer; every frame the last ray (also after release) is cast into the world, and the soft
// body it hits gets one push from just off the hit surface. A press over empty space moves the ray
// away and the pushes stop.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "engine/render/Ray.h"

#include <functional>

namespace jm {

class JellyPhysics;

class MouseInput : public Component {
public:
    // Editor-set.
    float pressureForce = 10.0f; // strength of one push
    float forceOffset = 0.1f;    // how far off the hit surface, along its normal, the push comes from
    // Whether the primary pointer is held, and where (screen pixels, origin bottom-left); set by the
    // app from the platform. None: never held.
    std::function<bool(Vector2& screenPosition)> primaryPointer;

    const RaycastHit& HitInfo() const { return hitInfo; }
    const Ray& GetRay() const { return ray; }
    const Vector3& InputPoint() const { return inputPoint; }
    JellyPhysics* JellyBody() const { return jellyBody.Get(); }

    void Update() override;

private:
    RaycastHit hitInfo;
    Ray ray{Vector3(0.0f), Vector3(0.0f)}; // zero until the first press: hits nothing
    Vector3 inputPoint{0.0f};
    Ref<JellyPhysics> jellyBody;
};

} // namespace jm
