/*
 * Builds the particle effects as prefabs and hands them to their users. EffectTemplate turns one
 * effect's settings into a template; the pool's object template bundles five of these, and
 * AttachDropParticle instantiates one directly under a piece. BuildEffects adds the pointer's push
 * object after the pool.
 */
#include "game/scene/ParticlesBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "game/art/EmojiSheet.h"
#include "game/foundation/Layers.h"
#include "game/level/JellyPieceController.h"
#include "game/physics/MouseInput.h"
#include "game/scene/GameScene.h"
#include "game/services/ParticleController.h"
#include "game/services/ParticleObject.h"

namespace jm {

Prefab<ParticleSystem> EffectTemplate(const GameAssets& assets, ParticleType type) {
    // A copy, so the emoji texture can be swapped in without touching assets. The closure below
    // keeps that copy, and the template needs nothing from assets later.
    ParticleSettings settings = assets.particleEffects.Of(type);
    if (assets.particleEffects.textures[static_cast<std::size_t>(type)] == content::EmojiSheet)
        settings.texture = EmojiSheetTexture();
    return Prefab<ParticleSystem>([settings, type](Scene& scene, Transform* parent) {
        GameObject* go = scene.CreateGameObject(ToString(type), parent);
        go->SetLayer(Layers::Default);
        return go->AddComponent<ParticleSystem>(settings);
    });
}

ParticleController* BuildParticlePool(Scene& scene, GameAssets& assets) {
    // The order of this array must match the indices 0 to 4 below; swapping two entries would play
    // the wrong effect without any error.
    Prefab<ParticleObject> pooled([effects = std::array{EffectTemplate(assets, ParticleType::JellyDrop),
                                                        EffectTemplate(assets, ParticleType::RightPiece),
                                                        EffectTemplate(assets, ParticleType::DoneLevel),
                                                        EffectTemplate(assets, ParticleType::Emoji),
                                                        EffectTemplate(assets, ParticleType::Confetti)}](
                                      Scene& scene, Transform* parent) {
        auto* object = scene.CreateGameObject("ParticleObject", parent)->AddComponent<ParticleObject>();
        object->jellyDrop = effects[0];
        object->rightPiece = effects[1];
        object->doneLevel = effects[2];
        object->emoji = effects[3];
        object->confetti = effects[4];
        object->isBusy = false;
        return object;
    });
    // The controller makes its pool when it wakes, so the bracket holds that back until the
    // template is assigned.
    scene.BeginLoading();
    auto* controller = scene.CreateGameObject("ParticleController")->AddComponent<ParticleController>();
    controller->particleObjectTemplate = std::move(pooled);
    scene.EndLoading();
    return controller;
}

EffectsObjects BuildEffects(Scene& scene, GameAssets& assets) {
    EffectsObjects made;
    made.particleController = BuildParticlePool(scene, assets);
    // WirePlatformInput looks this object up by its name, so the two strings must stay the same.
    made.mouseInput = scene.CreateGameObject("MouseInput")->AddComponent<MouseInput>();
    return made;
}

void AttachDropParticle(Scene& scene, JellyPieceController& piece, const GameAssets& assets) {
    piece.dropParticle =
        EffectTemplate(assets, ParticleType::JellyDrop).Instantiate(scene, &piece.GetTransform());
}

} // namespace jm
