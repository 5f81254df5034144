#pragma once
// Runs a scene's loop with a chosen frame time and no window.

#include "engine/core/Scene.h"

namespace jm::test {

// Runs `frames` frames of `frameSeconds` each.
inline void RunFrames(Scene& scene, int frames, float frameSeconds = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i)
        scene.RunFrame(frameSeconds);
}

// Runs frames of `frameSeconds` until at least `seconds` of real time have passed.
inline void RunFor(Scene& scene, float seconds, float frameSeconds = 1.0f / 60.0f) {
    const int frames = static_cast<int>(seconds / frameSeconds + 0.5f);
    RunFrames(scene, frames, frameSeconds);
}

} // namespace jm::test
