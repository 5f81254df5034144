/*
 * Finds sounds by a front-to-back search and forwards play requests as static events, so callers
 * need no SoundManager pointer.
 */
#include "game/services/SoundsStorage.h"

#include "game/services/SoundManager.h"

namespace jm {

// The result points into someSounds; changing that list can invalidate it.
const SomeSound* SoundsStorage::GetConcreteSound(SoundType type) const {
    for (const SomeSound& sound : someSounds)
        if (sound.soundType == type) return &sound;
    return nullptr;
}

void SoundsStorage::SomeSoundPlay(SoundType type) const {
    SoundManager::PlaySomeSoundOnce.Raise(type);
}

void SoundsStorage::SomeSoundPlayContinuous(SoundType type, std::function<bool()> condition) const {
    SoundManager::PlaySomeSoundContinuous.Raise(type, std::move(condition));
}

} // namespace jm
