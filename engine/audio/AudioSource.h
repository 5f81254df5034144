#pragma once
// Plays one clip at a time on its device: clip, volume, loop, play, stop, playing. Its voice is made
// on the first play and given back when the component is destroyed; disabling it stops the sound.
// Every sound is heard as it is (no position, no distance).

#include "engine/core/Component.h"

#include <cstdint>
#include <memory>

namespace jm {

class AudioClip;
class AudioDevice;

class AudioSource : public Component {
public:
    // Editor-set: the device to play on; must outlive the component (the scene's owner keeps it).
    AudioDevice* device = nullptr;

    void SetClip(std::shared_ptr<const AudioClip> clip) { clip_ = std::move(clip); }
    const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }
    // 0..1; applies to the sound now playing too.
    void SetVolume(float volume);
    float Volume() const { return volume_; }
    // Applies to the sound now playing too.
    void SetLoop(bool loop);
    bool Loop() const { return loop_; }

    // Starts the clip from its beginning (restarts it if playing). Nothing without a clip or device.
    void Play();
    void Stop();
    // True while the clip is heard: until its end, or until stopped when looping.
    bool IsPlaying() const;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~AudioSource() override;

private:
    friend class AudioDevice;
    void DetachDevice(); // the device is going away first
    void Release();

    std::shared_ptr<const AudioClip> clip_;
    std::shared_ptr<const AudioClip> playing_; // kept while its voice may still read it
    AudioDevice* registeredOn_ = nullptr;
    std::uint32_t voice_ = 0;
    float volume_ = 1.0f;
    bool loop_ = false;
};

} // namespace jm
