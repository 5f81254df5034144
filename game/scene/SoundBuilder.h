#pragma once
// The sound service of the scene: "SoundManager" (the manager over the content's sounds, and the
// audio listener) with its pool of slots under "Audio Sources", each slot an AudioSource playing on
// `device` and its AudioSourceObject. Built in its own loading bracket after the rest of the scene
// (BuildGameScene), so the manager's Awake makes its pool once every other object exists; it
// subscribes when enabled, before the first frame, so every sound raised in play reaches it. Every
// clip is handed to the device to prepare (a sound card decodes them on a worker from now on).

namespace jm {

class AudioDevice;
class Scene;
class SoundManager;
struct GameAssets;

// `device` and `assets` must outlive the scene's components.
SoundManager* BuildSoundManager(Scene& scene, GameAssets& assets, AudioDevice& device);

} // namespace jm
