/*
 * Keeps a list of particle objects, each bound to one effect type, and drives them from static
 * events. Awake fills the list and OnEnable connects the events. Play requests look up an object
 * by type and hand it the position and rotation, and the list grows when PlayParticle finds none
 * free.
 */
#include "game/services/ParticleController.h"

#include "engine/core/GameObject.h"
#include "game/foundation/GameManager.h"
#include "game/services/ParticleObject.h"

namespace jm {

// A type left out of this list has no object until PlayParticle first asks for it, and until then
// PlayWorldspaceParticle and StopParticle do nothing for it.
void ParticleController::Awake() {
    for (ParticleType type : {ParticleType::JellyDrop, ParticleType::RightPiece, ParticleType::DoneLevel,
                              ParticleType::Emoji, ParticleType::Confetti})
        AddParticleObject(type);
}

void ParticleController::OnEnable() {
    Listen<&ParticleController::PlayParticle>(PlayParticleAction);
    Listen<&ParticleController::PlayWorldspaceParticle>(PlayWorldspaceParticleAction);
    Listen<&ParticleController::StopParticle>(StopParticleAction);
    Listen<&ParticleController::StopAllParticles>(StopAllParticlesAction);
    Listen<&ParticleController::StopAllParticles>(GameManager::PrepereLevelAction);
}

ParticleObject* ParticleController::AddParticleObject(ParticleType type) {
    assert(particleObjectTemplate && "ParticleController: particleObjectTemplate is not set");
    if (!particleObjectTemplate) return nullptr;
    ParticleObject* object = particleObjectTemplate.Instantiate(GetScene(), &GetTransform());
    particleObjectsList.emplace_back(object);
    // SetParticle is given no type, so the type is stored on the object first.
    object->SetParticleType(type);
    object->SetParticle();
    return object;
}

ParticleObject* ParticleController::GetFreeParticleObject(ParticleType type) {
    auto find = [this, type]() -> ParticleObject* {
        // Entries whose object no longer exists yield null and are skipped; they stay in the list.
        for (const Ref<ParticleObject>& ref : particleObjectsList)
            if (ParticleObject* o = ref.Get(); o && o->ParticleType() == type && !o->GetBusyStatus())
                return o;
        return nullptr;
    };
    if (ParticleObject* free = find()) return free;
    AddParticleObject(type);
    // Searches again instead of returning the new object directly, so the result passes the same
    // type and busy tests; it is null if nothing could be added.
    return find();
}

ParticleObject* ParticleController::GetBusyParticleObject(ParticleType type) const {
    for (const Ref<ParticleObject>& ref : particleObjectsList)
        if (ParticleObject* o = ref.Get(); o && o->ParticleType() == type) return o;
    return nullptr;
}

void ParticleController::PlayParticle(ParticleType type, Vector3 position, Vector3 rotation) {
    if (ParticleObject* object = GetFreeParticleObject(type)) object->PlayParticle(position, rotation);
}

void ParticleController::PlayWorldspaceParticle(ParticleType type, Vector3 position, Vector3 rotation) {
    if (ParticleObject* object = GetBusyParticleObject(type)) object->PlayParticle(position, rotation);
}

// Stops the first object of the type alone. Further ones added for overlapping requests are
// reached through StopAllParticles.
void ParticleController::StopParticle(ParticleType type) {
    if (ParticleObject* object = GetBusyParticleObject(type)) object->StopParticle();
}

void ParticleController::StopAllParticles() {
    for (const Ref<ParticleObject>& ref : particleObjectsList)
        if (ParticleObject* o = ref.Get()) o->StopParticle();
}

} // namespace jm
