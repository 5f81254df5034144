/*
 * Makes one clone of the template chosen by the object's type, then plays and stops that clone.
 * The type must be set before SetParticle, which reads it, and SetParticle must come before
 * PlayParticle, which does nothing without a clone.
 */
#include "game/services/ParticleObject.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace jm {

const Prefab<ParticleSystem>& ParticleObject::TemplateOf(jm::ParticleType type) const {
    switch (type) {
    case jm::ParticleType::JellyDrop:
        return jellyDrop;
    case jm::ParticleType::RightPiece:
        return rightPiece;
    case jm::ParticleType::DoneLevel:
        return doneLevel;
    case jm::ParticleType::Emoji:
        return emoji;
    // Confetti shares the final return, so a value outside the enum also gets a valid reference.
    case jm::ParticleType::Confetti:
        break;
    }
    return confetti;
}

void ParticleObject::SetParticle() {
    const Prefab<ParticleSystem>& made = TemplateOf(particleType);
    assert(made && "ParticleObject: the template of this type is not set");
    if (!made) {
        Log::Warning("particles: no template for %s", ToString(particleType).c_str());
        return;
    }
    currentParticle = made.Instantiate(GetScene(), &GetTransform());
}

void ParticleObject::PlayParticle(const Vector3& position, const Vector3& rotation) {
    (void)rotation;
    ParticleSystem* system = currentParticle.Get();
    if (!system) return;
    system->GetTransform().SetPosition(position);
    // Set only once a clone is found, because FixedUpdate needs one to clear the flag.
    isBusy = true;
    system->Play();
}

void ParticleObject::StopParticle() {
    if (ParticleSystem* system = currentParticle.Get()) {
        system->Stop();
        system->Clear();
    }
}

void ParticleObject::FixedUpdate() {
    if (ParticleSystem* system = currentParticle.Get(); system && !system->IsPlaying()) isBusy = false;
}

} // namespace jm
