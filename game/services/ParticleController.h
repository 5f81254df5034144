#pragma once
// The pool of particle effects. For now it declares its broadcast events.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/Math.h"
#include "game/foundation/Enums.h"

namespace jm {

class ParticleController : public Component {
public:
    // Effect type, world position, rotation as Euler angles in degrees.
    static inline Event<ParticleType, Vector3, Vector3> PlayParticleAction;
    static inline Event<ParticleType, Vector3, Vector3> PlayWorldspaceParticleAction;
    static inline Event<ParticleType> StopParticleAction;
    static inline Event<> StopAllParticlesAction;
};

} // namespace jm
