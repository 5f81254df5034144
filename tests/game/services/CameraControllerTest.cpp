/*
 * Drives the camera controller through its static requests and checks the moves, the callback, the
 * following of a target and the field of view. The fixture builds one tagged camera rig in a scene
 * with a tween manager; tests raise a request and then run frames, because tweens and following
 * advance only with the scene. The angle and screen size have to be set before the controller is
 * enabled, since that is when it scales the field of view.
 */
#include "game/services/CameraController.h"

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/tween/TweenManager.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>
#include <utility>

namespace jm {
namespace {

class CameraControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TweenManager::Install(scene);
        Screen::SetSize(1080, 1920);
        GameObject* rig = scene.CreateGameObject("Main Camera");
        rig->SetTag("MainCamera");
        camera = rig->AddComponent<Camera>();
        // Set before the controller is added: enabling multiplies the angle found at that moment,
        // here 60 * 1920 / 1080 / 1.77, about 60.26.
        camera->SetFieldOfView(60.0f);
        controller = rig->AddComponent<CameraController>();
    }
    // The rotation is fixed at 30 degrees about x, which the tests can check after a move.
    void Request(Vector3 pos, bool tween, CameraController::AfterMove cb = {}) {
        CameraController::SetCameraPositionFromCoordinate.Raise(pos, Vector3(30, 0, 0), tween, std::move(cb));
    }
    Scene scene;
    Camera* camera = nullptr;
    CameraController* controller = nullptr;
};

TEST_F(CameraControllerTest, CallbackOnlyAfterAFinishedTweenedMove) {
    int calls = 0;
    Request({0, 5, -5}, false, [&] { ++calls; });
    EXPECT_EQ(controller->GetTransform().Position(), Vector3(0, 5, -5));
    test::RunFor(scene, 1.2f);
    EXPECT_EQ(calls, 0) << "an immediate move never calls back";

    Request({1, 2, 3}, true, [&] { ++calls; });
    // At 0.5 s the move is still under way, and at 1.1 s it has ended, so the callback has to fall
    // between the two.
    test::RunFor(scene, 0.5f);
    EXPECT_EQ(calls, 0);
    test::RunFor(scene, 0.6f);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(glm::distance(controller->GetTransform().Position(), Vector3(1, 2, 3)), 0.0f, 1e-4f);
    EXPECT_NEAR(controller->GetTransform().EulerAngles().x, 30.0f, 1e-3f);

    Request({0, 0, 0}, true); // no callback: skipped
    test::RunFor(scene, 1.1f);
    EXPECT_EQ(calls, 1);
}

TEST_F(CameraControllerTest, SecondRequestCancelsTheFirst) {
    int first = 0, second = 0;
    Request({5, 0, 0}, true, [&] { ++first; });
    test::RunFor(scene, 0.5f);
    Request({0, 0, 5}, true, [&] { ++second; });
    // Long enough for the first move to have ended too, so its count of 0 means cancelled, not
    // late.
    test::RunFor(scene, 1.5f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(CameraControllerTest, FollowingClosesThirtyPercentPerStep) {
    GameObject* goal = scene.CreateGameObject("goal");
    goal->GetTransform().SetPosition({10, 0, 0});
    scene.RunFrame(0.02f); // the controller's first frame (no fixed step before Start)
    CameraController::SetCameraTarget.Raise(&goal->GetTransform());
    scene.RunFrame(0.02f); // one fixed step
    // A step covers 30% of what is left: from 0 towards 10 gives 3, and the next would give 3 +
    // 0.3 * 7 = 5.1.
    EXPECT_NEAR(controller->GetTransform().Position().x, 3.0f, 1e-4f);
    // With the step above these 37 make 38. The distance left is 10 * 0.7^38, about 0.000013; one
    // step more gives about 0.000009, below the 0.00001 limit.
    for (int i = 1; i < 38; ++i)
        scene.RunFrame(0.02f);
    EXPECT_TRUE(controller->Following()) << "38 steps: still more than 0.00001 away";
    scene.RunFrame(0.02f);
    EXPECT_FALSE(controller->Following()) << "39 steps: arrived";
}

TEST_F(CameraControllerTest, FieldOfViewFactorAppliesOnEveryEnabling) {
    // The fixture enabled the controller once on a 1080 x 1920 screen.
    EXPECT_NEAR(camera->FieldOfView(), 60.0f * 1920.0f / 1080.0f / 1.77f, 1e-3f);
    Screen::SetSize(1080, 2340);
    controller->SetEnabled(false);
    controller->SetEnabled(true);
    // The factor multiplies the current angle, not the first one, so enabling twice compounds:
    // 60.26 * 1.224 is about 73.8.
    EXPECT_NEAR(camera->FieldOfView(), 60.0f * (1920.0f / 1080.0f / 1.77f) * (2340.0f / 1080.0f / 1.77f),
                1e-3f);
}

// A screen wider than the reference (a tablet, landscape) keeps the angle instead of narrowing it,
// which would cut the views' top and bottom off.
TEST_F(CameraControllerTest, WiderScreensKeepTheAngle) {
    for (const auto& [w, h] : {std::pair{1536, 2048}, std::pair{1920, 1080}}) {
        // Set again in each round, which removes the factor applied by the fixture.
        camera->SetFieldOfView(40.0f);
        Screen::SetSize(w, h);
        controller->SetEnabled(false);
        controller->SetEnabled(true);
        // The plain factors would be 0.75 and 0.32, shrinking 40 degrees to about 30 and 13; below
        // 1 the factor is not applied.
        EXPECT_NEAR(camera->FieldOfView(), 40.0f, 1e-4f) << w << "x" << h;
    }
}

} // namespace
} // namespace jm
