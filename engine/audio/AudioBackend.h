#pragma once
// What a sound output must provide (OpenAL Soft, or the silent null output). Used by AudioDevice
// only; the game never sees it. Voices are small integers, 0 meaning none.

#include <cstdint>
#include <memory>
#include <string>

namespace jm {

class AudioClip;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual std::string Name() const = 0;
    // 0 when no more voices can be made.
    virtual std::uint32_t CreateVoice() = 0;
    virtual void DestroyVoice(std::uint32_t voice) = 0;
    // Starts the clip from its beginning (the clip outlives its playback: the caller holds it).
    virtual void Play(std::uint32_t voice, const AudioClip& clip, bool loop, float gain) = 0;
    virtual void Stop(std::uint32_t voice) = 0;
    virtual void SetGain(std::uint32_t voice, float gain) = 0;
    virtual void SetLoop(std::uint32_t voice, bool loop) = 0;
    virtual bool IsPlaying(std::uint32_t voice) = 0;
    virtual void SetListenerGain(float gain) = 0;
    // Gets the clip ready to play soon (decoding it on a worker); optional.
    virtual void Prepare(const std::shared_ptr<const AudioClip>& clip) {}
    // Holds every voice where it is (the application in the background) or lets them go on.
    virtual void SetPaused(bool paused) = 0;
};

// OpenAL Soft's default output; null with the reason in error when there is none.
std::unique_ptr<AudioBackend> OpenOpenAlBackend(std::string& error);

} // namespace jm
