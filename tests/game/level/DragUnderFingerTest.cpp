// A dragged piece keeps up with the finger: through the pointer dispatcher and the shipped camera
// views, the point of the piece that was pressed stays under the pointer, within 15 % of the
// pointer's travel, on every part of the drag area and on phone, tall-phone and landscape screens.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PointerDispatcher.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Haptics.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/foundation/DependencyContainer.h"
#include "game/level/DragAndDrop.h"
#include "game/scene/GameScene.h"
#include "game/scene/WorldBuilder.h"
#include "support/TestLoop.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace jm {
namespace {

struct NoPulses : Haptics {
    void Vibrate(std::int64_t) override {}
};

Vector2 ScreenOf(const Camera& camera, const Vector3& p) {
    const Vector3 s = camera.WorldToScreenPoint(p);
    return {s.x, s.y};
}

// The worst |piece - pointer| / travel over every drag between points of a grid over the drag
// area (checked at every step once the pointer has moved 20 pixels).
float WorstLag(int width, int height) {
    Screen::SetSize(width, height);
    std::string error;
    const char* dir = std::getenv("JM_CONTENT_DIR");
    auto assets = LoadGameAssets(dir ? dir : JM_SOURCE_CONTENT_DIR, error);
    EXPECT_TRUE(assets) << error;
    if (!assets) return 1.0f;

    Scene scene;
    PhysicsWorld physics(scene);
    PointerDispatcher pointers(scene, physics);
    WorldObjects world = BuildWorld(scene, *assets);
    Camera& camera = *world.mainCamera;
    pointers.SetScreenRay([&camera](const Vector2& p, Ray& ray) {
        ray = camera.ScreenPointToRay(p);
        return true;
    });
    scene.BeginLoading();
    GameObject* go = scene.CreateGameObject("piece");
    go->SetTag("Player");
    auto* body = go->AddComponent<Rigidbody>();
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize({0.5f, DragAndDrop::liftHeight, 0.5f});
    box->SetCenter({0.0f, DragAndDrop::liftHeight * 0.5f, 0.0f});
    auto* drag = go->AddComponent<DragAndDrop>();
    DependencyContainer registry;
    drag->dependencyContainerSO = &registry;
    drag->rigidbody = body;
    scene.EndLoading();

    std::vector<Vector3> grid; // piece origins, well inside the borders so the clamp never bites
    for (float x : {-1.8f, 0.0f, 1.8f})
        for (float z : {-3.8f, -1.9f, 0.0f, 1.9f, 3.8f})
            grid.emplace_back(x, 0.0f, z);
    const std::vector<Vector3> starts{grid[0], grid[4], grid[7], grid[10], grid[14]};

    float worst = 0.0f;
    for (const Vector3& from : starts)
        for (const Vector3& to : grid) {
            if (from == to) continue;
            go->GetTransform().SetPosition(from);
            body->SetIsKinematic(true);
            const Vector3 lifted(0.0f, DragAndDrop::liftHeight, 0.0f);
            // Press the top of the piece over its origin: that point rides at the origin once lifted.
            const Vector2 press = ScreenOf(camera, from + lifted);
            const Vector2 end = ScreenOf(camera, to + lifted);
            pointers.PointerDown(0, press);
            test::RunFrames(scene, 1);
            EXPECT_TRUE(drag->InDrag()) << "pressing the piece at " << from.x << ", " << from.z;
            constexpr int Steps = 24;
            for (int i = 1; i <= Steps; ++i) {
                const Vector2 pointer = glm::mix(press, end, static_cast<float>(i) / Steps);
                pointers.PointerMove(0, pointer);
                test::RunFrames(scene, 1);
                const float travel = glm::distance(pointer, press);
                if (travel < 20.0f) continue;
                const Vector2 piece = ScreenOf(camera, go->GetTransform().Position());
                worst = std::max(worst, glm::distance(piece, pointer) / travel);
            }
            pointers.PointerUp(0, end);
            test::RunFrames(scene, 1);
        }
    scene.ApplicationQuit();
    Screen::SetSize(0, 0);
    return worst;
}

TEST(DragUnderTheFinger, ThePressedPointStaysUnderThePointerOnEveryScreen) {
    NoPulses pulses;
    Haptics::Install(&pulses);
    for (const auto& [w, h] :
         {std::pair{1080, 1920}, std::pair{518, 921}, std::pair{518, 1208}, std::pair{1280, 720}}) {
        const float lag = WorstLag(w, h);
        RecordProperty(std::to_string(w) + "x" + std::to_string(h), std::to_string(lag));
        EXPECT_LE(lag, 0.15f) << w << "x" << h;
        std::printf("drag lag at %dx%d: %.3f\n", w, h, lag);
    }
    Haptics::Install(nullptr);
}

} // namespace
} // namespace jm
