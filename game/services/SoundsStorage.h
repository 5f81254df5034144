#pragma once
// The configured sounds (content/sounds.json): for each SoundType its volume and the clips that can
// serve it, one picked at random for every play.

#include "game/foundation/Enums.h"

#include <functional>
#include <memory>
#include <vector>

namespace jm {

class AudioClip;

// One configured sound.
struct SomeSound {
    SoundType soundType = SoundType::None;
    float soundVolume = 1.0f; // volume of the source while one of its clips plays
    std::vector<std::shared_ptr<const AudioClip>> audioClip; // interchangeable clips
};

class SoundsStorage {
public:
    std::vector<SomeSound> someSounds;

    // The first entry for the type, or null.
    const SomeSound* GetConcreteSound(SoundType type) const;

    // Requests a sound through the sound manager's events (for callbacks bound to data).
    void SomeSoundPlay(SoundType type) const;
    void SomeSoundPlayContinuous(SoundType type, std::function<bool()> condition) const;
};

} // namespace jm
