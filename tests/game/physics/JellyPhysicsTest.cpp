/*
 * Runs a jelly body frame by frame in a small scene and checks how its two switches, its scale and
 * its pushes combine. A push changes only the stored vertex velocities; a later frame with both
 * switches on turns them into displaced vertices and writes those to the mesh. One active frame
 * has to come before the first push, because until then the scale is 0 and cancels it. The last
 * test steps a JellyVertex by itself.
 */
#include "game/physics/JellyPhysics.h"

#include "engine/core/Scene.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/foundation/GameStorage.h"
#include "game/physics/JellyMesh.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

std::shared_ptr<Mesh> Quad() {
    auto mesh = Mesh::Create("quad");
    const Vector3 v[] = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    // (v2 - v0) x (v1 - v0) = (1, 0, 1) x (1, 0, 0) = (0, 1, 0): with this winding both triangles
    // face up.
    const std::uint32_t t[] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(v);
    mesh->SetTriangles(t);
    return mesh;
}

class JellyPhysicsTest : public ::testing::Test {
protected:
    JellyPhysics* MakeBody(float scale = 1.0f) {
        GameObject* go = scene.CreateGameObject("piece");
        go->GetTransform().SetLocalScale(Vector3(scale));
        go->AddComponent<MeshFilter>(Quad());
        auto* body = go->AddComponent<JellyPhysics>();
        body->gameStorageSO = &storage;
        return body;
    }
    // Both events are static, so listeners left by this test's bodies would still be there in the
    // next test. The scene is alive at this point: gtest destroys the fixture after TearDown.
    void TearDown() override {
        JellyPhysics::DisablePhysicsAction.Clear();
        JellyPhysics::PhysicsStatusAction.Clear();
    }
    // Declared before the scene so that it is destroyed after it: the bodies hold a raw pointer to
    // this storage.
    GameStorage storage;
    Scene scene;
};

TEST_F(JellyPhysicsTest, NoScaleAndNoPushBeforeFirstActiveFrame) {
    JellyPhysics* body = MakeBody();
    scene.RunFrame(1 / 60.0f); // Start: arrays exist, but the quality switch is still off
    EXPECT_EQ(body->ScaleUniformation(), 0.0f);
    body->AddForce(Vector3(0, 1, 0), 1000.0f);
    for (const Vector3& v : body->VertexVelocities())
        EXPECT_EQ(v, Vector3(0.0f));
}

TEST_F(JellyPhysicsTest, PushesWhileOffAreReleasedOnTheFirstActiveFrame) {
    JellyPhysics* body = MakeBody();
    body->SetInPhysicsFroce(true);
    scene.RunFrame(1 / 60.0f); // first active frame: s = 3
    body->SetInPhysics(false);
    scene.RunFrame(1 / 60.0f);
    // The corners lie about 0.71 from the centre, so each has a direction to be pushed in; a point
    // on a corner would give that corner none.
    body->AddForce(Vector3(0, 0, 0), 500.0f); // centre: pushes the corners outwards
    const auto velocities = body->VertexVelocities();
    EXPECT_GT(glm::length(velocities[0]), 0.0f);
    scene.RunFrame(1 / 60.0f);
    EXPECT_EQ(body->DisplacedMeshVertices(), body->InitialMeshVertices()) << "off: nothing moves";
    EXPECT_EQ(body->VertexVelocities(), velocities) << "off: velocities are kept";
    auto* mesh = body->GetGameObject().GetComponent<MeshFilter>()->SharedMesh().get();
    EXPECT_EQ(mesh->Vertices(), body->InitialMeshVertices());

    body->SetInPhysics(true);
    scene.RunFrame(1 / 60.0f);
    EXPECT_GT(glm::length(body->DisplacedMeshVertices()[0] - body->InitialMeshVertices()[0]), 0.0f);
    EXPECT_EQ(mesh->Vertices(), body->DisplacedMeshVertices());

    body->SetInPhysics(false);
    scene.RunFrame(1 / 60.0f);
    EXPECT_EQ(mesh->Vertices(), body->InitialMeshVertices()) << "switching off shows the rest shape at once";
}

TEST_F(JellyPhysicsTest, EventsDriveTheSwitchesOfEnabledBodies) {
    JellyPhysics* a = MakeBody();
    JellyPhysics* b = MakeBody();
    // A disabled body misses both events, so its switches keep their defaults: InPhysicsFroce
    // false, InPhysics true.
    b->SetEnabled(false);
    JellyPhysics::PhysicsStatusAction.Raise(true);
    EXPECT_TRUE(a->InPhysicsFroce());
    EXPECT_FALSE(b->InPhysicsFroce());
    JellyPhysics::DisablePhysicsAction.Raise();
    EXPECT_FALSE(a->InPhysics());
    EXPECT_TRUE(b->InPhysics());
}

TEST_F(JellyPhysicsTest, SettlesWithinAboutASecond) {
    storage.gameBaseParameters.jellyStiffness = 1100;
    storage.gameBaseParameters.jellyAttenuation = 15;
    JellyPhysics* body = MakeBody();
    body->SetInPhysicsFroce(true);
    scene.RunFrame(1 / 60.0f);
    body->AddForce(Vector3(0, 0, 0), 2000.0f);
    float peak = 0;
    for (int f = 0; f < 60; ++f) {
        scene.RunFrame(1 / 60.0f);
        // The wobble can swing through the rest shape, so the largest offset of the run is kept
        // and the final one is measured against it.
        peak = std::max(peak, glm::length(body->DisplacedMeshVertices()[0] - body->InitialMeshVertices()[0]));
    }
    EXPECT_GT(peak, 0.001f);
    EXPECT_LT(glm::length(body->DisplacedMeshVertices()[0] - body->InitialMeshVertices()[0]), peak * 0.05f);
}

// Once the wobble has died down the mesh is left alone (nothing to upload), however long the spring
// keeps creeping in its last digits; a push moves it again at once.
TEST_F(JellyPhysicsTest, ASettledBodySendsNoShapeUntilPushed) {
    storage.gameBaseParameters.jellyStiffness = 1100;
    storage.gameBaseParameters.jellyAttenuation = 15;
    JellyPhysics* body = MakeBody();
    body->SetInPhysicsFroce(true);
    // Fetched before the first frame and kept: the body has to go on writing to this instance, or
    // its version would not rise after the second push.
    const Mesh& mesh = *body->GetGameObject().GetComponent<MeshFilter>()->GetMesh();
    scene.RunFrame(1 / 60.0f);
    body->AddForce(Vector3(0, 0, 0), 2000.0f);
    for (int f = 0; f < 80; ++f)
        scene.RunFrame(1 / 60.0f);
    const std::uint64_t settled = mesh.ShapeVersion();
    for (int f = 0; f < 60; ++f)
        scene.RunFrame(1 / 60.0f);
    EXPECT_EQ(mesh.ShapeVersion(), settled);
    body->AddForce(Vector3(0, 0, 0), 2000.0f);
    scene.RunFrame(1 / 60.0f);
    EXPECT_GT(mesh.ShapeVersion(), settled);
}

TEST(JellyVertexTest, SnapsHomeWhenMotionIsTiny) {
    // An offset of 0.0002 must end exactly on the target, hence the exact compare; from 1 away,
    // one step does not get there.
    JellyVertex v(0, Vector3(0.0002f, 0, 0));
    v.Shake(Vector3(0), 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(v.Position, Vector3(0.0f));
    JellyVertex far(1, Vector3(1, 0, 0));
    far.Shake(Vector3(0), 1.0f, 0.5f, 0.5f);
    EXPECT_NE(far.Position, Vector3(0.0f));
}

} // namespace
} // namespace jm
