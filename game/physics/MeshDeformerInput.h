#pragma once
// The syringe tip's aim and touch. Every frame it casts a short ray from the tip into the mould;
// on a jelly piece (tagged "Player") it tells the painter which piece to paint (once, when the aim
// lands on another piece) and where on its texture the tip points, and dents the piece's soft body.
// Contacts of the tip's collider with a "ColorButton" collider switch the inject button on; when
// such a contact ends, the button stays on only while a colour-layer collider still lies within
// ExitCheckLength along the ray.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "engine/render/Ray.h"

#include <cstdint>

namespace jm {

class DependencyContainer;
class GameObject;
class JellyPhysics;

class MeshDeformerInput : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    static constexpr float AimLength = 1.0f;       // world units of the aiming ray
    static constexpr float ExitCheckLength = 0.1f; // world units of the check when a contact ends

    // Editor-set.
    DependencyContainer* dependencyContainerSO = nullptr; // receives this component
    Ref<GameObject> rayObject;    // the rays start here and run along its negative forward axis
    std::uint32_t layer = 0;      // layers the aiming ray can hit (the pieces')
    std::uint32_t colorLayer = 0; // layers of the inject-button check when a contact ends
    float pressureForce = 0.0f;   // push given to the aimed piece every frame
    float forceOffset = 0.0f; // world units per second of frame time the push point moves along the normal

    // The last ray hit (a copy).
    RaycastHit Hit() const { return hit; }
    const Vector3& InputPoint() const { return inputPoint; }
    // The piece last aimed at; it is kept when the ray stops hitting.
    JellyPhysics* JellyBody() const;

    void Awake() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnCollisionStay(const Collision& collision) override;
    void OnCollisionExit(const Collision& collision) override;

private:
    static bool IsColorButton(const Collision& collision);
    void RaiseColorButton(bool on) const;

    RaycastHit hit;
    Vector3 inputPoint{0.0f};
    Ref<JellyPhysics> jellyBody;
};

} // namespace jm
