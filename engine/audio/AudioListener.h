#pragma once
// The ear of the scene: sets the device's master volume and holds every sound while the application
// is in the background (a phone call, another app), letting it go on where it was on return.

#include "engine/core/Component.h"

namespace jm {

class AudioDevice;

class AudioListener : public Component {
public:
    AudioDevice* device = nullptr; // editor-set; must outlive the component
    float volume = 1.0f;           // 0..1

    void OnEnable() override;
    void OnApplicationPause(bool paused) override;
};

} // namespace jm
