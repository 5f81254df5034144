// The whole syringe stays on screen: resting beside the box in the puzzle view, and over the mould
// in the game view wherever the stick's borders let it go, on every window shape from a 9:21 phone
// to a 16:9 landscape window.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "game/level/SyringeController.h"
#include "game/scene/GameScene.h"
#include "game/scene/SyringeBuilder.h"
#include "game/scene/WorldBuilder.h"
#include "game/services/CameraController.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace jm {
namespace {

// The viewport rectangle that the corners of every part's bounds fall in.
struct Extent {
    // Inverted limits: the first point projected replaces both, with no special case for it.
    Vector2 min{1e9f}, max{-1e9f};
};

// Projects the eight corners of each renderer's bounds and keeps the smallest and largest viewport
// x and y, where 0 to 1 is the screen. The bounds enclose the mesh, so the result may be somewhat
// larger than what is drawn, never tighter.
Extent Seen(const Camera& camera, GameObject& root) {
    std::vector<MeshRenderer*> renderers;
    root.GetComponentsInChildren(renderers);
    Extent e;
    for (MeshRenderer* r : renderers) {
        const Bounds b = r->GetBounds();
        for (int i = 0; i < 8; ++i) {
            const Vector3 c = b.Corner(i);
            const Vector3 v = camera.WorldToViewportPoint(c);
            e.min = glm::min(e.min, Vector2(v.x, v.y));
            e.max = glm::max(e.max, Vector2(v.x, v.y));
        }
    }
    return e;
}

TEST(SyringeView, TheWholeSyringeStaysOnScreenOnEveryWindowShape) {
    for (const auto& [w, h] : {std::pair{1080, 2520}, std::pair{1080, 1920}, std::pair{518, 921},
                               std::pair{1536, 2048}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // Must come before BuildWorld: the camera controller fits the field of view to the screen
        // when it is enabled, so a size set later would be measured with the old angle.
        Screen::SetSize(w, h);
        std::string error;
        const char* dir = std::getenv("JM_CONTENT_DIR");
        auto assets = LoadGameAssets(dir ? dir : JM_SOURCE_CONTENT_DIR, error);
        ASSERT_TRUE(assets) << error;
        Scene scene;
        WorldObjects world = BuildWorld(scene, *assets);
        SyringeParts parts = BuildSyringe(scene, *assets);
        SyringeController& s = *parts.controller;
        Transform& t = parts.root->GetTransform();
        const GameBaseParameters& views = assets->gameStorage.GameBaseParameters();

        // The false asks for a move without a tween, so the camera is in place when Raise returns
        // and can be measured without running a frame.
        CameraController::SetCameraPositionFromCoordinate.Raise(views.PuzzleCameraPosition(),
                                                                views.PuzzleCameraRotation(), false, {});
        Extent rest = Seen(*world.mainCamera, *parts.root);
        // The comparisons are strict: a syringe that just touches an edge of the screen fails.
        EXPECT_TRUE(rest.min.x > 0 && rest.min.y > 0 && rest.max.x < 1 && rest.max.y < 1)
            << "at rest: " << rest.min.x << ", " << rest.min.y << " .. " << rest.max.x << ", " << rest.max.y;

        CameraController::SetCameraPositionFromCoordinate.Raise(views.GameCameraPosition(),
                                                                views.GameCameraRotation(), false, {});
        t.SetEulerAngles(s.gameRotation);
        Extent all;
        // Three x by three z values give nine places: the corners of the allowed rectangle, the
        // middles of its sides and the resting place, all at the same height. Their extents are
        // merged, so one check covers the whole reach.
        for (float x : {s.leftBorder, s.gamePosition.x, s.rightBorder})
            for (float z : {s.downBorder, s.gamePosition.z, s.topBorder}) {
                t.SetPosition({x, s.gamePosition.y, z});
                const Extent e = Seen(*world.mainCamera, *parts.root);
                all.min = glm::min(all.min, e.min);
                all.max = glm::max(all.max, e.max);
            }
        EXPECT_TRUE(all.min.x > 0 && all.min.y > 0 && all.max.x < 1 && all.max.y < 1)
            << "over the mould: " << all.min.x << ", " << all.min.y << " .. " << all.max.x << ", "
            << all.max.y;
        scene.ApplicationQuit();
    }
    // The screen size is static state shared with other tests in the process, so it is put back.
    Screen::SetSize(0, 0);
}

} // namespace
} // namespace jm
