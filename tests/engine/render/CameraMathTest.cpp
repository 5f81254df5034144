/*
 * Checks the camera's mapping between screen pixels and world space by following a ray out and
 * projecting back, in perspective and orthographic views, then how its pixel size and the main
 * camera are chosen. Screen is global, so tests that set its size put it back to 0 x 0 at the end.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

struct Projection {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool orthographic;
    Vector3 position;
    Vector3 euler;
};

class CameraMath : public ::testing::TestWithParam<Projection> {};

TEST_P(CameraMath, ScreenPointToRayAndWorldToScreenPointAreInverse) {
    Screen::SetSize(540, 960);
    Scene scene;
    GameObject* go = scene.CreateGameObject("camera");
    go->GetTransform().SetPosition(GetParam().position);
    go->GetTransform().SetEulerAngles(GetParam().euler);
    auto* camera = go->AddComponent<Camera>();
    camera->SetOrthographic(GetParam().orthographic);
    camera->SetFieldOfView(40);
    camera->SetOrthographicSize(3);

    for (const Vector2 screen : {Vector2(270, 480), Vector2(0, 0), Vector2(539, 17), Vector2(100, 900)}) {
        const Ray ray = camera->ScreenPointToRay(screen);
        // A unit direction makes GetPoint's argument a distance in world units.
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        for (float distance : {1.0f, 7.5f, 30.0f}) {
            const Vector3 world = ray.GetPoint(distance);
            // The returned z is depth along the camera's forward, not distance along the ray; in
            // perspective it is the smaller of the two away from the centre. ScreenToWorldPoint
            // needs that depth to find the same point again.
            const Vector3 back = camera->WorldToScreenPoint(world);
            EXPECT_NEAR(back.x, screen.x, 0.01f);
            EXPECT_NEAR(back.y, screen.y, 0.01f);
            EXPECT_GT(back.z, 0.0f);
            const Vector3 again = camera->ScreenToWorldPoint(back);
            EXPECT_NEAR(glm::distance(again, world), 0.0f, 1e-3f);
        }
    }
    // The screen centre looks along the camera's forward.
    const Ray centre = camera->ScreenPointToRay({270, 480});
    EXPECT_NEAR(glm::dot(centre.direction, go->GetTransform().Forward()), 1.0f, 1e-5f);
    // A point in front at distance d reports z = d.
    const Vector3 ahead = go->GetTransform().Position() + go->GetTransform().Forward() * 4.0f;
    EXPECT_NEAR(camera->WorldToScreenPoint(ahead).z, 4.0f, 1e-4f);
    Screen::SetSize(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Views, CameraMath,
                         ::testing::Values(Projection{"PerspectiveAhead", false, {0, 0, -5}, {0, 0, 0}},
                                           Projection{"PerspectiveTilted", false, {0, 9, -6}, {55, 10, 0}},
                                           Projection{"OrthographicDown", true, {0, 10, 0}, {90, 0, 0}},
                                           Projection{"OrthographicOblique", true, {2, 3, -4}, {30, -45, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraMathTarget, PixelRectFollowsTheTargetTextureNotTheScreen) {
    Screen::SetSize(540, 960);
    Scene scene;
    auto* camera = scene.CreateGameObject("capture")->AddComponent<Camera>();
    camera->SetTargetTexture(RenderTexture::Create(1080, 1080));
    EXPECT_EQ(camera->PixelWidth(), 1080);
    EXPECT_EQ(camera->PixelHeight(), 1080);
    EXPECT_FLOAT_EQ(camera->Aspect(), 1.0f);
    camera->SetViewportRect(Rect(0.5f, 0, 0.5f, 1));
    // The viewport is a fraction of the texture: half of 1080 gives x = 540 and width 540. Taken
    // from the 540 wide screen it would be 270.
    EXPECT_EQ(camera->PixelRect(), Rect(540, 0, 540, 1080));
    Screen::SetSize(0, 0);
}

TEST(CameraMathTarget, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    Scene scene;
    scene.CreateGameObject("other")->AddComponent<Camera>();
    // An enabled camera without the tag doesn't count.
    EXPECT_EQ(Camera::Main(scene), nullptr);
    GameObject* go = scene.CreateGameObject("main");
    go->SetTag("MainCamera");
    auto* main = go->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(scene), main);
    main->SetEnabled(false);
    // Disabling the tagged camera leaves no main one; the untagged camera is not used in its
    // place.
    EXPECT_EQ(Camera::Main(scene), nullptr);
}

} // namespace
} // namespace jm
