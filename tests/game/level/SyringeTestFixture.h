/*
 * Builds the surroundings a syringe test needs and lets the test step them by hand. The
 * constructor connects the lists and camera values to the assets, builds the syringe, adds the
 * stick, and only then starts listening, so events raised during the building are not recorded. A
 * test then changes the level through AddPiece and AddPlace, moves time with Frames or For, and
 * reads the recorded vectors or the short pose getters. The actions listened to are static and
 * shared between tests, so the destructor must take its listeners off again.
 */
#pragma once
// The authored syringe in a scene with tweens, a stick, and a level of pieces and places that the
// test controls; records what the syringe raises.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TweenManager.h"
#include "game/foundation/GameManager.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/level/Joystick.h"
#include "game/level/SyringeController.h"
#include "game/paint/Fluid.h"
#include "game/scene/GameScene.h"
#include "game/scene/SyringeBuilder.h"
#include "game/services/CameraController.h"
#include "game/ui/GamePanelController.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>
#include <vector>

namespace jm::test {

class SyringeTest : public ::testing::Test {
protected:
    static constexpr float Dt = 1.0f / 64.0f; // exact in binary: press times land on frames

    // One request to move the camera. The callback itself is not kept or run; only whether there
    // was one.
    struct CameraMove {
        Vector3 position, euler;
        bool tween;
        bool hasCallback;
    };

    // The borders a syringe has when constructed (the scene authors its own from the mould).
    void UseConstructionBorders() {
        const SyringeController fresh; // as constructed, in no scene
        syringe->leftBorder = fresh.leftBorder;
        syringe->rightBorder = fresh.rightBorder;
        syringe->topBorder = fresh.topBorder;
        syringe->downBorder = fresh.downBorder;
        // Pins the four limits, because the tests that use them spell out clamped results such as
        // 2.45 and -2.5.
        EXPECT_EQ(
            std::vector<float>({fresh.leftBorder, fresh.rightBorder, fresh.topBorder, fresh.downBorder}),
            std::vector<float>({-0.45f, 2.45f, 1.2f, -2.5f}));
    }

    SyringeTest() {
        TweenManager::Install(scene);
        assets.gameStorage.gameBaseParameters.gameCameraPosition = Vector3(0.0f, 5.0f, -2.6f);
        assets.gameStorage.gameBaseParameters.gameCameraRotation = Vector3(62.0f, 0.0f, 0.0f);
        // The assets hold pointers to the fixture's own lists, so pieces and places added later
        // are seen without registering them again.
        assets.dependencyContainer.currentLevelJellies = &pieces;
        assets.dependencyContainer.currentLevelJelliesPlaces = &places;

        parts = BuildSyringe(scene, assets);
        syringe = parts.controller;
        // The stick's fields are filled in between the two loading calls, so they are set by the
        // time loading ends.
        scene.BeginLoading();
        stick = scene.CreateGameObject("Stick")->AddComponent<Joystick>();
        stick->dependencyContainerSO = &assets.dependencyContainer;
        stick->startHidden = false;
        scene.EndLoading();

        // The listeners are keyed by the fixture's address, which is also what removes them.
        Fluid::StartInjectionAction.AddListener(this, [this](bool on, Color c) {
            injections.push_back({on, c});
        });
        SyringeController::SyringeDisplayStatusAction.AddListener(
            this, [this](bool on) { displays.push_back(on); });
        GamePanelController::FinishLevelButtonStatusAction.AddListener(
            this, [this](bool on) { finishOffers.push_back(on); });
        CameraController::SetCameraPositionFromCoordinate.AddListener(
            this, [this](Vector3 p, Vector3 e, bool tween, CameraController::AfterMove after) {
                cameraMoves.push_back({p, e, tween, static_cast<bool>(after)});
            });
    }
    // A listener left behind would write into vectors that no longer exist when the next test
    // raises the action. The scene quits here while the assets and lists it uses are still alive.
    ~SyringeTest() override {
        Fluid::StartInjectionAction.RemoveListener(this);
        SyringeController::SyringeDisplayStatusAction.RemoveListener(this);
        GamePanelController::FinishLevelButtonStatusAction.RemoveListener(this);
        CameraController::SetCameraPositionFromCoordinate.RemoveListener(this);
        scene.ApplicationQuit();
    }

    void Frames(int count) { RunFrames(scene, count, Dt); }
    // Seconds are turned into steps of Dt: 1.0 s is 64 frames, while 0.2 s is 12.8 and does not
    // end on a frame.
    void For(float seconds) { RunFor(scene, seconds, Dt); }

    // A placed-looking piece with its drag component, loose collider and body, added to the level.
    JellyPieceController* AddPiece(bool colored = false) {
        GameObject* go = scene.CreateGameObject("piece");
        go->SetTag("Player");
        auto* body = go->AddComponent<Rigidbody>();
        auto* collider = go->AddComponent<MeshCollider>();
        // Starts convex and enabled, the state that arrival over the mould changes and a cancelled
        // flight must leave alone.
        collider->SetConvex(true);
        auto* drag = go->AddComponent<DragAndDrop>();
        drag->rigidbody = body;
        drag->collider = collider;
        auto* piece = go->AddComponent<JellyPieceController>();
        piece->dragAndDrop = drag;
        piece->SetColored(colored);
        // The syringe finds its pieces through this list, so clearing it hides a piece from the
        // syringe without destroying it.
        pieces.push_back(piece);
        return piece;
    }
    // A new place counts as free until the test calls SetIsFree(false).
    JellyPlaceController* AddPlace() {
        auto* place = scene.CreateGameObject("place")->AddComponent<JellyPlaceController>();
        places.push_back(place);
        return place;
    }

    float PlungerY() const { return parts.plunger->GetTransform().LocalPosition().y; }
    // 1 when the syringe is full, shrinking as the plunger goes down.
    float JellyScale() const { return parts.jelly->GetTransform().LocalScale().y; }
    float BodyY() const { return parts.body->GetTransform().LocalPosition().y; }
    Transform& Root() const { return parts.root->GetTransform(); }

    GameAssets assets; // outlives the scene
    // Declared before the scene, like the assets, since members are destroyed in reverse order and
    // the assets point to both lists.
    JellyPieceList pieces;
    JellyPlaceList places;
    Scene scene;
    SyringeParts parts;
    // Owned by the scene, as is the stick; these pointers are only valid while it lives.
    SyringeController* syringe = nullptr;
    Joystick* stick = nullptr;

    std::vector<std::pair<bool, Color>> injections;
    std::vector<bool> displays;
    std::vector<bool> finishOffers;
    std::vector<CameraMove> cameraMoves;
};

// Compares axis by axis, so a failure names the component that is off. The checks do not stop the
// test.
inline void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace jm::test
