#include "game/physics/MouseInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Screen.h"
#include "game/foundation/GameStorage.h"
#include "game/physics/JellyPhysics.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

// A camera looking straight down on a jelly slab at the origin; the pointer is scripted.
class MouseInputTest : public ::testing::Test {
protected:
    MouseInputTest() {
        Physics::ResetLayerCollisions();
        Screen::SetSize(400, 400);
        GameObject* eye = scene.CreateGameObject("Main Camera");
        eye->SetTag("MainCamera");
        eye->GetTransform().SetPosition({0, 5, 0});
        eye->GetTransform().SetEulerAngles({90, 0, 0});
        camera = eye->AddComponent<Camera>();

        GameObject* go = scene.CreateGameObject("jelly");
        auto mesh = Mesh::Create("slab");
        const Vector3 v[] = {{-1, 0.2f, -1}, {1, 0.2f, -1}, {1, 0.2f, 1}, {-1, 0.2f, 1}};
        const std::uint32_t t[] = {0, 2, 1, 0, 3, 2};
        mesh->SetVertices(v);
        mesh->SetTriangles(t);
        go->AddComponent<MeshFilter>(mesh);
        go->AddComponent<BoxCollider>()->SetSize({2, 0.4f, 2});
        body = go->AddComponent<JellyPhysics>();
        body->gameStorageSO = &storage;
        body->SetInPhysicsFroce(true);

        input = scene.CreateGameObject("MouseInput")->AddComponent<MouseInput>();
        input->pressureForce = 50.0f;
        input->primaryPointer = [this](Vector2& p) {
            p = pointer;
            return held;
        };
        scene.RunFrame(1 / 60.0f); // the body's first active frame: its scale is known
    }
    ~MouseInputTest() override {
        scene.ApplicationQuit();
        Screen::SetSize(0, 0);
    }
    float Speed() const {
        float sum = 0;
        for (const Vector3& v : body->VertexVelocities())
            sum += glm::length(v);
        return sum;
    }

    GameStorage storage;
    Scene scene;
    PhysicsWorld world{scene};
    Camera* camera = nullptr;
    JellyPhysics* body = nullptr;
    MouseInput* input = nullptr;
    Vector2 pointer{0.0f};
    bool held = false;
};

TEST_F(MouseInputTest, PushesTheJellyUnderTheLastRayUntilAPressElsewhere) {
    // Before any press the ray hits nothing.
    scene.RunFrame(1 / 60.0f);
    EXPECT_EQ(input->JellyBody(), nullptr);
    EXPECT_EQ(Speed(), 0.0f);

    const Vector2 centre(200.0f, 200.0f);
    pointer = centre, held = true;
    scene.RunFrame(1 / 60.0f);
    EXPECT_EQ(input->JellyBody(), body);
    EXPECT_NEAR(input->InputPoint().y, 0.2f + input->forceOffset, 1e-3f); // off the slab's top
    EXPECT_GT(Speed(), 0.0f);

    // Released: the stored ray keeps pushing the same body every frame.
    held = false;
    body->SetInPhysics(false); // freeze the spring so the pushes add up visibly
    const float before = Speed();
    scene.RunFrame(1 / 60.0f);
    EXPECT_EQ(input->JellyBody(), body);
    EXPECT_GT(Speed(), before);

    // A press over empty table moves the ray away: the pushes stop.
    pointer = Vector2(2.0f, 2.0f), held = true;
    scene.RunFrame(1 / 60.0f);
    held = false;
    const float after = Speed();
    scene.RunFrame(1 / 60.0f);
    EXPECT_EQ(Speed(), after);
}

} // namespace
} // namespace jm
