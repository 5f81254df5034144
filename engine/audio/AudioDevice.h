#pragma once
// The sound output and the registry of the audio sources that play on it. One per running game,
// owned by whoever runs the scene (the application keeps it for the run); it must outlive the
// sources, which the scene tears down first.
//
// Open() takes the system's default output through OpenAL Soft and falls back to the null device
// when there is none (no sound card, no sound server): the game then plays silently and a source
// still reports itself playing for its clip's length, so everything timed by sounds behaves the
// same. OpenNull() makes that device on purpose (headless runs, tests): its clock is the engine's
// real-time clock unless another is given, so a run with a fixed frame time stays reproducible.
//
// For a recording of what the game plays, point OpenAL Soft at its wave writer before Open():
// ALSOFT_CONF=file with "[general]\ndrivers=wave\n[wave]\nfile=out.wav" (UseWaveWriter does that).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jm {

class AudioBackend;
class AudioClip;
class AudioSource;

class AudioDevice {
public:
    using Clock = std::function<double()>; // seconds

    static std::unique_ptr<AudioDevice> Open();
    static std::unique_ptr<AudioDevice> OpenNull(Clock clock = {});
    explicit AudioDevice(std::unique_ptr<AudioBackend> backend, bool isNull);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool IsNull() const { return isNull_; }
    std::string Name() const;

    // The listener's master volume, 0..1.
    void SetVolume(float volume);
    float Volume() const { return volume_; }
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }

    // Gets a clip ready ahead of its first play: a sound card decodes it on a worker now, so that
    // the play does not wait for it (the null device needs nothing).
    void Prepare(const std::shared_ptr<const AudioClip>& clip);

    // The sources that play here (registered by AudioSource itself).
    const std::vector<AudioSource*>& Sources() const { return sources_; }

    // Makes OpenAL Soft write everything it plays to `wavFile` instead of a sound card: writes the
    // settings file `configFile` and points ALSOFT_CONF at it. Call before the first Open() of the
    // process (OpenAL Soft reads its settings once). False when the file cannot be written.
    static bool UseWaveWriter(const std::filesystem::path& wavFile, const std::filesystem::path& configFile);

private:
    friend class AudioSource;
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    AudioBackend& Backend() { return *backend_; }

    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioSource*> sources_;
    float volume_ = 1.0f;
    bool paused_ = false;
    bool isNull_ = false;
};

} // namespace jm
