/*
 * Plays sounds on a pool of reusable slots in answer to static events. OnEnable binds each event
 * to a method; play requests pass IsAllowed, take a free slot and give it the entry found in the
 * storage. A continuous request becomes a coroutine that polls its condition and stops its slot
 * when the condition ends. The pool vector is shared by all of these, and the cancellation source
 * ends the coroutines on destruction.
 */
#include "game/services/SoundManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/services/AudioSourceObject.h"
#include "game/services/SoundsStorage.h"

#include <cassert>
#include <exception>

namespace jm {

bool SoundManager::IsAllowed(SoundType type) {
    return type == SoundType::MainMelody ? CanPlayMusic : CanPlaySounds;
}

void SoundManager::Awake() {
    assert(audioSourceTemplate && "SoundManager: audioSourceTemplate is not set");
    // Stops at the first failure, since the same template would most likely fail again and log
    // once per slot.
    for (int i = 0; i < deffaultAudioSourcesCount; ++i)
        if (!AddAudioSource()) break;
}

void SoundManager::OnEnable() {
    cancellationTokenSource = CancellationTokenSource();
    Listen<&SoundManager::PlaySoundOnce>(PlaySomeSoundOnce);
    Listen<&SoundManager::PlaySoundContinuous>(PlaySomeSoundContinuous);
    Listen<&SoundManager::StopSomeSound>(StopSomeSoundNow);
    Listen<&SoundManager::StopAllSound>(StopAllSoundNow);
    Listen<&SoundManager::StopAllSoundNotMusic>(StopAllSoundWithoutMelodyNow);
}

void SoundManager::OnDestroy() {
    cancellationTokenSource.Cancel();
}

void SoundManager::LogProblem(const char* what) {
    Log::Warning("Problem with SoundManager - %s", what);
}

AudioSourceObject* SoundManager::AddAudioSource() {
    AudioSourceObject* slot = nullptr;
    if (audioSourceTemplate) {
        // Slots go under this component's own object when audioParent is not set.
        GameObject* parent = audioParent.Get();
        slot =
            audioSourceTemplate.Instantiate(GetScene(), parent ? &parent->GetTransform() : &GetTransform());
    }
    // Covers both an unset template and one that produced nothing.
    if (!slot) {
        LogProblem("the audio source template made no AudioSourceObject");
        return nullptr;
    }
    audioSourceObjects.emplace_back(slot);
    return slot;
}

AudioSourceObject* SoundManager::GetFreeAudioSource() {
    for (const Ref<AudioSourceObject>& ref : audioSourceObjects)
        if (AudioSourceObject* slot = ref.Get(); slot && !slot->IsBusy()) return slot;
    return AddAudioSource();
}

AudioSourceObject* SoundManager::CheckSource(SoundType type) {
    for (const Ref<AudioSourceObject>& ref : audioSourceObjects)
        if (AudioSourceObject* slot = ref.Get(); slot && slot->SourceSoundType() == type) return slot;
    return nullptr;
}

const SomeSound* SoundManager::FindSound(SoundType type) const {
    return soundStorageSO->GetConcreteSound(type);
}

void SoundManager::PlaySoundOnce(SoundType type) {
    if (!IsAllowed(type)) return;
    if (AudioSourceObject* slot = GetFreeAudioSource()) slot->PlaySound(FindSound(type), false);
}

void SoundManager::PlaySoundContinuous(SoundType type, Condition condition) {
    StartCoroutine(PlayContinuous(type, std::move(condition), cancellationTokenSource.Token()));
}

// The parameters are taken by value so that they live in the coroutine across its waits.
Task SoundManager::PlayContinuous(SoundType type, Condition condition, CancellationToken token) {
    // If the first slot holding this type is busy the request is dropped, so repeated requests do
    // not stack loops.
    if (AudioSourceObject* same = CheckSource(type); same && same->IsBusy()) co_return;
    if (!IsAllowed(type)) co_return;
    AudioSourceObject* slot = GetFreeAudioSource();
    if (!slot) co_return;
    // The slot may be destroyed during a wait, so it is reached through this reference afterwards,
    // not the raw pointer.
    Ref<AudioSourceObject> kept = slot;
    slot->PlaySound(FindSound(type), true);
    try {
        // Cancellation is tested first, so the condition is not called once it is set. At 250 ms
        // per wait, a condition turning false at 260 ms is noticed at about 500.
        while (!token.IsCancellationRequested() && condition() && IsAllowed(type))
            co_await Delay(dellayToCheskSoundMs, token);
    } catch (const std::exception& e) {
        // The caller's condition failed: the loop ends as if it had answered false, so its slot
        // does not keep looping with nobody left to stop it.
        LogProblem(e.what());
    }
    // A cancelled loop leaves its slot alone, as the manager is being destroyed.
    if (token.IsCancellationRequested()) co_return;
    if (AudioSourceObject* s = kept.Get()) s->StopSound();
}

void SoundManager::StopSomeSound(SoundType type) {
    for (const Ref<AudioSourceObject>& ref : audioSourceObjects)
        if (AudioSourceObject* slot = ref.Get(); slot && slot->SourceSoundType() == type) slot->StopSound();
}

void SoundManager::StopAllSound() {
    for (const Ref<AudioSourceObject>& ref : audioSourceObjects)
        if (AudioSourceObject* slot = ref.Get()) slot->StopSound();
}

void SoundManager::StopAllSoundNotMusic() {
    for (const Ref<AudioSourceObject>& ref : audioSourceObjects)
        if (AudioSourceObject* slot = ref.Get(); slot && slot->SourceSoundType() != SoundType::MainMelody)
            slot->StopSound();
}

// FindSound uses the storage pointer directly, so it is a required link.
void SoundManager::DeclareWiring(WiringCheck& check) const {
    check.Require("SoundManager.soundStorageSO", soundStorageSO != nullptr);
}

} // namespace jm
