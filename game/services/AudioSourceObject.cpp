/*
 * Plays a sound on the slot's own audio source and keeps the busy flag and sound type in step with
 * it. Awake must find the source before PlaySound can work. PlaySound claims the slot, and
 * StopSound releases it, called directly or by the coroutine that waits for a one-shot to fall
 * silent.
 */
#include "game/services/AudioSourceObject.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/services/SoundsStorage.h"

#include <cassert>

namespace jm {

void AudioSourceObject::Awake() {
    audioSource = GetGameObject().GetComponent<AudioSource>();
    assert(audioSource && "AudioSourceObject: its object needs an AudioSource");
}

void AudioSourceObject::OnDestroy() {
    cancellationTokenSource.Cancel();
}

void AudioSourceObject::PlaySound(const SomeSound* sound, bool loop) {
    if (!sound || sound->audioClip.empty()) return;
    AudioSource* source = audioSource.Get();
    if (!source) return;
    source->SetLoop(loop);
    isBusy = true;
    sourceSoundType = sound->soundType;
    // The upper bound is exclusive: with three clips the index is 0, 1 or 2.
    const int index = Random::Global().Range(0, static_cast<int>(sound->audioClip.size()));
    source->SetClip(sound->audioClip[static_cast<std::size_t>(index)]);
    source->SetVolume(sound->soundVolume);
    if (source->Clip()) source->Play();
    // A looping sound gets no release check, so it holds the slot until StopSound is called.
    if (!loop) StartCoroutine(CheckFoRelease());
}

Task AudioSourceObject::CheckFoRelease() {
    const CancellationToken token = cancellationTokenSource.Token();
    while (!token.IsCancellationRequested()) {
        AudioSource* source = audioSource.Get();
        if (!source || !source->IsPlaying()) break;
        co_await Delay(dellayToCheskSoundMs, token);
    }
    // Cancellation also ends the loop, and a slot being destroyed must not be stopped and freed
    // here.
    if (!token.IsCancellationRequested()) StopSound();
}

void AudioSourceObject::StopSound() {
    if (AudioSource* source = audioSource.Get()) {
        source->Stop();
        source->SetLoop(false);
    }
    sourceSoundType = SoundType::None;
    isBusy = false;
}

} // namespace jm
