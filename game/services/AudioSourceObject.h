#pragma once
// One slot of the sound manager's pool: an audio source and what it holds. A slot is free (not busy,
// type None) or busy with one SoundType. A sound played once frees its slot by itself: the release
// check polls the source every dellayToCheskSoundMs of real time and frees the slot once it is silent.

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "game/foundation/Enums.h"

namespace jm {

class AudioSource;
struct SomeSound;

class AudioSourceObject : public Component {
public:
    int dellayToCheskSoundMs = 250; // milliseconds of real time between release checks

    // Gives the sound's volume and one of its clips (at random) to the source and plays it, looping
    // or once. A missing sound or one without clips leaves the slot free.
    void PlaySound(const SomeSound* sound, bool loop);
    // Frees the slot once its source has stopped playing (started by PlaySound for a one-shot).
    Task CheckFoRelease();
    // Stops the source and frees the slot.
    void StopSound();

    SoundType SourceSoundType() const { return sourceSoundType; }
    void SetSourceSoundType(SoundType type) { sourceSoundType = type; }
    bool IsBusy() const { return isBusy; }
    void SetIsBusy(bool busy) { isBusy = busy; }
    AudioSource* Source() const { return audioSource.Get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    Ref<AudioSource> audioSource; // on the slot's own object
    SoundType sourceSoundType = SoundType::None;
    bool isBusy = false;
    CancellationTokenSource cancellationTokenSource; // cancelled when the slot is destroyed
};

} // namespace jm
