#include "game/level/BoxController.h"
#include "game/profile/PlayerStorage.h"
#include "game/services/CameraController.h"
#include "game/services/SoundManager.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

// The finishing move hands the box's current handlers to the camera as its arrival callback.
TEST(GameEvents, CloseBoxHandlersTravelAsTheCameraCallback) {
    int closed = 0;
    int lateComer = 0;
    BoxController::CloseBoxAction.AddListener(&closed, [&] { ++closed; });

    CameraController::AfterMove arrived;
    CameraController::SetCameraPositionFromCoordinate.AddListener(
        &arrived, [&](Vector3, Vector3, bool tweened, CameraController::AfterMove callback) {
            EXPECT_TRUE(tweened);
            arrived = std::move(callback);
        });
    CameraController::SetCameraPositionFromCoordinate.Raise(Vector3(0, 7, -4), Vector3(60, 0, 0), true,
                                                            BoxController::CloseBoxAction.Handlers());
    BoxController::CloseBoxAction.AddListener(&lateComer, [&] { ++lateComer; });
    ASSERT_TRUE(arrived);
    arrived();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(lateComer, 0) << "the callback runs the handlers of the moment it was taken";

    BoxController::CloseBoxAction.Clear();
    CameraController::SetCameraPositionFromCoordinate.Clear();
}

TEST(GameEvents, SoundFlagsStartTrue) {
    // Nothing in this process has loaded a player record before this test.
    EXPECT_TRUE(SoundManager::CanPlayMusic);
    EXPECT_TRUE(SoundManager::CanPlaySounds);
}

} // namespace
} // namespace jm
