#pragma once
// The pool of particle effects. Other components ask for an effect by raising one of the events
// below with a ParticleType and a world position; the pool plays a pooled object of that type
// there. Every level preparation stops and clears all effects.
//
// The pool is made when the controller is created (Awake): one object per ParticleType, in the
// enum's order. PlayParticle takes a free object of the type (adding one when all are busy), so
// overlapping requests run side by side; PlayWorldspaceParticle always takes the first object of
// the type, so a second request moves and restarts that one effect. The pool never shrinks.
//
// Awake clones templates: build the controller in a loading bracket of its own (the clones' own
// loading scopes awake and enable whatever is waiting).

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/math/Math.h"
#include "game/foundation/Enums.h"

#include <vector>

namespace jm {

class ParticleObject;

class ParticleController : public Component {
public:
    // Effect type, world position, rotation as Euler angles in degrees.
    static inline Event<ParticleType, Vector3, Vector3> PlayParticleAction;
    static inline Event<ParticleType, Vector3, Vector3> PlayWorldspaceParticleAction;
    static inline Event<ParticleType> StopParticleAction;
    static inline Event<> StopAllParticlesAction;

    // Editor-set: cloned for each pooled object; carries a ParticleObject with its five templates.
    Prefab<ParticleObject> particleObjectTemplate;

    const std::vector<Ref<ParticleObject>>& ParticleObjectsList() const { return particleObjectsList; }

    ParticleObject* AddParticleObject(ParticleType type);
    void PlayParticle(ParticleType type, Vector3 position, Vector3 rotation);
    void PlayWorldspaceParticle(ParticleType type, Vector3 position, Vector3 rotation);
    void StopParticle(ParticleType type);
    void StopAllParticles();
    // The first free object of the type (one is added when there is none).
    ParticleObject* GetFreeParticleObject(ParticleType type);
    // The first object of the type, busy or not; null when there is none.
    ParticleObject* GetBusyParticleObject(ParticleType type) const;

    void Awake() override;
    void OnEnable() override;

private:
    std::vector<Ref<ParticleObject>> particleObjectsList;
};

} // namespace jm
