/*
 * Builds the sound manager with its listener, the parent for its audio sources and the template
 * for one source, then prepares the sound clips on the device. The device is kept by address in
 * the listener and the template, so it must outlive both.
 */
#include "game/scene/SoundBuilder.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/scene/GameScene.h"
#include "game/services/AudioSourceObject.h"
#include "game/services/SoundManager.h"

namespace jm {

SoundManager* BuildSoundManager(Scene& scene, GameAssets& assets, AudioDevice& device) {
    // Holds back waking until the manager has its storage, parent and template.
    scene.BeginLoading();
    GameObject* object = scene.CreateGameObject("SoundManager");
    AudioListener* listener = object->AddComponent<AudioListener>();
    listener->device = &device;
    GameObject* parent = scene.CreateGameObject("Audio Sources", &object->GetTransform());

    SoundManager* manager = object->AddComponent<SoundManager>();
    manager->soundStorageSO = &assets.soundsStorage;
    manager->audioParent = parent;
    manager->audioSourceTemplate = Prefab<AudioSourceObject>([&device](Scene& s, Transform* under) {
        GameObject* slot = s.CreateGameObject("Audio Source", under);
        slot->AddComponent<AudioSource>()->device = &device;
        return slot->AddComponent<AudioSourceObject>();
    });
    scene.EndLoading();
    // Preparing the clips now keeps that work out of the first time each one is played.
    for (const SomeSound& sound : assets.soundsStorage.someSounds)
        for (const auto& clip : sound.audioClip)
            device.Prepare(clip);
    return manager;
}

} // namespace jm
