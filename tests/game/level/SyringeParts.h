#pragma once
// The parts a syringe moves, as plain objects under it, for tests that need a syringe without its
// model.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "game/level/SyringeController.h"

namespace jm::test {

inline void AddSyringeParts(Scene& scene, SyringeController& syringe) {
    GameObject* body = scene.CreateGameObject("Body", &syringe.GetTransform());
    GameObject* plunger = scene.CreateGameObject("Plunger", &body->GetTransform());
    GameObject* jelly = scene.CreateGameObject("Jelly", &body->GetTransform());
    syringe.container = body;
    syringe.pressTransform = plunger;
    syringe.colorContainer = jelly;
    syringe.colorMeshRenderer = jelly->AddComponent<MeshRenderer>();
}

} // namespace jm::test
