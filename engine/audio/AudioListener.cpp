/*
 * Passes volume to the audio device on each enable, and the application's pause state whenever it
 * changes.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioDevice.h"

namespace jm {

void AudioListener::OnEnable() {
    if (device) device->SetVolume(volume);
}

void AudioListener::OnApplicationPause(bool paused) {
    if (device) device->SetPaused(paused);
}

} // namespace jm
