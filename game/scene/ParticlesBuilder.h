#pragma once
// The effects' part of the scene set-up: the particle pool with its object template and the five
// effect templates from content/particles.json, the drop splash every jelly piece carries, and the
// pointer's push on the jelly ("MouseInput"; the app gives it the pointer).

#include "engine/core/Prefab.h"
#include "engine/particles/ParticleSystem.h"
#include "game/foundation/Enums.h"

namespace jm {

class JellyPieceController;
class MouseInput;
class ParticleController;
class Scene;
struct GameAssets;

// A template of the authored effect of this type: one object carrying the particle system.
Prefab<ParticleSystem> EffectTemplate(const GameAssets& assets, ParticleType type);

// The "ParticleController" object with its pool (one object per type, made at once). Call outside
// the scene's loading bracket: it opens its own, so the pool is made when the controller wakes.
ParticleController* BuildParticlePool(Scene& scene, GameAssets& assets);

struct EffectsObjects {
    ParticleController* particleController = nullptr;
    MouseInput* mouseInput = nullptr;
};
// The particle pool, then the "MouseInput" object. Call after the scene's loading bracket.
EffectsObjects BuildEffects(Scene& scene, GameAssets& assets);

// Gives a piece its own drop splash (the JellyDrop effect as a child at the piece's foot), played
// when the piece lands on the table. Call from the piece's template while it is being built.
void AttachDropParticle(Scene& scene, JellyPieceController& piece, const GameAssets& assets);

} // namespace jm
