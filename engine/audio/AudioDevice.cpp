/*
 * Owns the sound output and lists the sources that play on it. Open tries OpenAL first and falls
 * back to the null output; volume, pause and prepare calls then go to whichever backend was
 * chosen. Sources enter and leave sources_ through Register and Unregister, and the destructor
 * detaches those that remain, so that they no longer call its backend.
 */
#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace jm {

std::unique_ptr<AudioDevice> AudioDevice::Open() {
    std::string error;
    if (auto backend = OpenOpenAlBackend(error)) {
        auto device = std::make_unique<AudioDevice>(std::move(backend), false);
        Log::Info("audio: playing on %s", device->Name().c_str());
        return device;
    }
    Log::Warning("audio: %s; the game plays silently", error.c_str());
    return OpenNull();
}

std::unique_ptr<AudioDevice> AudioDevice::OpenNull(Clock clock) {
    return std::make_unique<AudioDevice>(MakeNullAudioBackend(std::move(clock)), true);
}

AudioDevice::AudioDevice(std::unique_ptr<AudioBackend> backend, bool isNull)
    : backend_(std::move(backend)), isNull_(isNull) {
    assert(backend_ && "AudioDevice: no backend");
}

AudioDevice::~AudioDevice() {
    // Normally the scene has torn its sources down already; any left behind lose their voice here.
    for (AudioSource* source : sources_)
        source->DetachDevice();
}

std::string AudioDevice::Name() const {
    return backend_->Name();
}

void AudioDevice::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    backend_->SetListenerGain(volume_);
}

void AudioDevice::SetPaused(bool paused) {
    // Repeated calls with the same state never reach the backend.
    if (paused_ == paused) return;
    paused_ = paused;
    backend_->SetPaused(paused);
}

void AudioDevice::Prepare(const std::shared_ptr<const AudioClip>& clip) {
    if (clip) backend_->Prepare(clip);
}

void AudioDevice::Register(AudioSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void AudioDevice::Unregister(AudioSource* source) {
    std::erase(sources_, source);
}

bool AudioDevice::UseWaveWriter(const std::filesystem::path& wavFile,
                                const std::filesystem::path& configFile) {
    // Absolute paths keep both files findable if the working directory changes later.
    const std::string text =
        "[general]\ndrivers=wave\n[wave]\nfile=" + std::filesystem::absolute(wavFile).string() + "\n";
    if (!AtomicWriteFile(configFile, text)) return false;
    // The final 1 replaces any ALSOFT_CONF already set in the environment.
    return setenv("ALSOFT_CONF", std::filesystem::absolute(configFile).c_str(), 1) == 0;
}

} // namespace jm
