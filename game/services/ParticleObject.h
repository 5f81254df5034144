#pragma once
// One pooled effect of the particle pool: it holds a clone of the particle-system template of its
// type and plays it where it is asked to. Busy from the moment it is played until the first
// physics step at which its system has stopped playing.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/math/Math.h"
#include "engine/particles/ParticleSystem.h"
#include "game/foundation/Enums.h"

namespace jm {

class ParticleObject : public Component {
public:
    // Editor-set: the five particle-system templates, one per type.
    Prefab<ParticleSystem> jellyDrop;
    Prefab<ParticleSystem> rightPiece;
    Prefab<ParticleSystem> doneLevel;
    Prefab<ParticleSystem> emoji;
    Prefab<ParticleSystem> confetti;
    bool isBusy = false; // editor data of the template: a newly added object is free

    // Set by the controller when the object is added.
    jm::ParticleType ParticleType() const { return particleType; }
    void SetParticleType(jm::ParticleType type) { particleType = type; }
    ParticleSystem* CurrentParticle() const { return currentParticle.Get(); }

    // Clones the template of this object's type as a child and keeps the clone.
    void SetParticle();
    // Moves the effect to a world position and starts it. The effect keeps the orientation it has
    // under this object: `rotation` (Euler angles) is not applied.
    void PlayParticle(const Vector3& position, const Vector3& rotation);
    // Stops the effect and removes its particles (the busy flag clears at the next physics step).
    void StopParticle();
    bool GetBusyStatus() const { return isBusy; }

    void FixedUpdate() override;

private:
    const Prefab<ParticleSystem>& TemplateOf(jm::ParticleType type) const;

    Ref<ParticleSystem> currentParticle;
    jm::ParticleType particleType = jm::ParticleType::JellyDrop;
};

} // namespace jm
