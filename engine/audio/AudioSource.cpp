/*
 * Plays a clip through one backend voice, made on the first Play and reused until Release. Backend
 * calls go through registeredOn_, set in Awake, so a `device` assigned later is not used.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"

#include <algorithm>

namespace jm {

void AudioSource::Awake() {
    if (device) {
        device->Register(this);
        registeredOn_ = device;
    }
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (voice_ && registeredOn_) registeredOn_->Backend().SetGain(voice_, volume_);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (voice_ && registeredOn_) registeredOn_->Backend().SetLoop(voice_, loop_);
}

void AudioSource::Play() {
    if (!clip_ || !registeredOn_) return;
    AudioBackend& backend = registeredOn_->Backend();
    if (!voice_) voice_ = backend.CreateVoice();
    // With no voice to be had the call does nothing, and the next Play asks again.
    if (!voice_) return;
    // Shares ownership of the clip, so a SetClip during playback cannot free it.
    playing_ = clip_;
    backend.Play(voice_, *playing_, loop_, volume_);
}

void AudioSource::Stop() {
    if (voice_ && registeredOn_) registeredOn_->Backend().Stop(voice_);
}

bool AudioSource::IsPlaying() const {
    return voice_ && registeredOn_ && registeredOn_->Backend().IsPlaying(voice_);
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Release();
}

AudioSource::~AudioSource() {
    Release();
}

// Runs from both OnDestroy and the destructor; the cleared registeredOn_ makes the second call
// return at once.
void AudioSource::Release() {
    if (!registeredOn_) return;
    if (voice_) registeredOn_->Backend().DestroyVoice(voice_);
    registeredOn_->Unregister(this);
    registeredOn_ = nullptr;
    voice_ = 0;
    playing_.reset();
}

// Makes no backend call, since the voices go away with the device.
void AudioSource::DetachDevice() {
    registeredOn_ = nullptr;
    voice_ = 0;
    playing_.reset();
}

} // namespace jm
