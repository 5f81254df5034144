/*
 * Moves a downward-aiming tip over pieces in a scene with a physics world and checks what the
 * input raises and whom it pushes. Each test places the tip, runs frames and then reads the
 * meshes, injection points and button states that the fixture's listeners recorded. Soft pieces
 * are dented and announced once per landing, while a hard piece is announced every frame and gets
 * no injection point. The inject button follows the tip's collisions instead, with a separate ray
 * check when a contact ends.
 */
#include "game/physics/MeshDeformerInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/GameStorage.h"
#include "game/foundation/Layers.h"
#include "game/paint/Fluid.h"
#include "game/physics/JellyPhysics.h"
#include "game/ui/GamePanelController.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>
#include <vector>

namespace jm::test {
namespace {

// A flat 1 x 1 jelly top at y = 0.2 centred on its object, 5 x 5 vertices, uv = (x + 0.5, z + 0.5).
std::shared_ptr<Mesh> Slab() {
    auto mesh = Mesh::Create("slab");
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> t;
    const int n = 5;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // n - 1 = 4 cells a side, so the vertices are 0.25 apart and vertex 2 * 5 + 2 = 12
            // sits at the centre.
            const Vector2 p(static_cast<float>(i) / (n - 1), static_cast<float>(j) / (n - 1));
            v.push_back({p.x - 0.5f, 0.2f, p.y - 0.5f});
            uv.push_back(p);
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // Corners of one cell: the first has a = 0, b = 1, c = 5, d = 6 and gives triangles
            // 0-5-6 and 0-6-1, both facing up towards the tip.
            const std::uint32_t a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            t.insert(t.end(), {a, c, d, a, d, b});
        }
    mesh->SetVertices(v);
    mesh->SetUvs(uv);
    mesh->SetTriangles(t);
    mesh->RecalculateNormals();
    return mesh;
}

class MeshDeformerInputTest : public ::testing::Test {
protected:
    MeshDeformerInputTest() {
        // Layer collisions are static state, so settings made by an earlier test would otherwise
        // still apply here.
        Physics::ResetLayerCollisions();
        scene.BeginLoading();
        tip = scene.CreateGameObject("tip");
        tip->SetTag("Syringe");
        tip->GetTransform().SetEulerAngles({-90.0f, 0.0f, 0.0f}); // forward up: the ray runs down
        input = tip->AddComponent<MeshDeformerInput>();
        // Set before EndLoading, because the input enters itself in the container: the first test
        // finds it there before any frame has run.
        input->dependencyContainerSO = &container;
        input->rayObject = tip;
        input->layer = Layers::Mask(Layers::Pieces);
        input->colorLayer = Layers::Mask(Layers::Places);
        input->pressureForce = 100.0f;
        input->forceOffset = 6.0f;
        scene.EndLoading();
        // Parks the tip away from the pieces, which the tests place along z = 0, so nothing is hit
        // until a test aims.
        AimAt({5.0f, 0.5f, 5.0f});

        Fluid::SetMeshAction.AddListener(this, [this](MeshRenderer* r) { meshes.push_back(r); });
        Fluid::SetInjectionPointAction.AddListener(this, [this](Vector2 p) { points.push_back(p); });
        GamePanelController::SetColorButtonStatusAction.AddListener(
            this, [this](bool on) { buttons.push_back(on); });
    }
    // The events are static and the lambdas capture this fixture, so they must go before its
    // members do. The three lists are destroyed before the scene, and a raise during the scene's
    // teardown would write to a dead list.
    ~MeshDeformerInputTest() override {
        Fluid::SetMeshAction.RemoveListener(this);
        Fluid::SetInjectionPointAction.RemoveListener(this);
        GamePanelController::SetColorButtonStatusAction.RemoveListener(this);
    }

    // A piece at (x, 0, z); with `soft` it carries a JellyPhysics whose wobble is on.
    GameObject* Piece(float x, float z, bool soft, const char* tag = "Player", int layer = Layers::Pieces) {
        GameObject* go = scene.CreateGameObject("piece");
        go->SetTag(tag);
        go->SetLayer(layer);
        go->GetTransform().SetPosition({x, 0.0f, z});
        auto mesh = Slab();
        go->AddComponent<MeshFilter>(mesh);
        go->AddComponent<MeshRenderer>();
        go->AddComponent<MeshCollider>()->SetMesh(*mesh);
        if (soft) {
            auto* body = go->AddComponent<JellyPhysics>();
            body->gameStorageSO = &storage;
            body->SetInPhysicsFroce(true);
        }
        return go;
    }
    void AimAt(const Vector3& p) { tip->GetTransform().SetPosition(p); }
    void Frames(int n) { RunFrames(scene, n); }
    static MeshRenderer* RendererOf(GameObject* go) { return go->GetComponent<MeshRenderer>(); }

    // Members are destroyed in reverse order: the world goes before the scene it refers to, and
    // the scene before the storage and container its components point to.
    GameStorage storage;
    DependencyContainer container;
    Scene scene;
    PhysicsWorld world{scene};
    GameObject* tip = nullptr;
    MeshDeformerInput* input = nullptr;
    std::vector<MeshRenderer*> meshes;
    std::vector<Vector2> points;
    std::vector<bool> buttons;
};

TEST_F(MeshDeformerInputTest, LandingOnAnotherPieceSwitchesThePainterOnce) {
    GameObject* a = Piece(0.0f, 0.0f, true);
    GameObject* b = Piece(2.0f, 0.0f, true);
    EXPECT_EQ(container.deformerInput.Get(), input);

    AimAt({0.0f, 0.5f, 0.0f});
    Frames(4);
    EXPECT_EQ(meshes, std::vector<MeshRenderer*>{RendererOf(a)});
    AimAt({2.0f, 0.5f, 0.0f});
    Frames(4);
    // Off the centre but still on the first piece. Coming back counts as a new landing, so it is
    // announced a second time.
    AimAt({0.1f, 0.5f, 0.1f});
    Frames(4);
    EXPECT_EQ(meshes, (std::vector<MeshRenderer*>{RendererOf(a), RendererOf(b), RendererOf(a)}));

    // Nothing, too far, another tag, another layer: no raise, and the last piece is kept.
    GameObject* other = Piece(4.0f, 0.0f, true, "Untagged");
    GameObject* offLayer = Piece(6.0f, 0.0f, true, "Player", Layers::Default);
    const std::size_t aimed = points.size();
    // The second point is 1.5 - 0.2 = 1.3 above the first piece's top, against 0.3 for the aims
    // that hit.
    for (const Vector3& p : {Vector3(9.0f, 0.5f, 0.0f), Vector3(0.0f, 1.5f, 0.0f), Vector3(4.0f, 0.5f, 0.0f),
                             Vector3(6.0f, 0.5f, 0.0f)}) {
        AimAt(p);
        Frames(2);
    }
    EXPECT_EQ(meshes.size(), 3u);
    EXPECT_EQ(points.size(), aimed);
    EXPECT_EQ(input->JellyBody(), a->GetComponent<JellyPhysics>());
    (void)other;
    (void)offLayer;
}

TEST_F(MeshDeformerInputTest, InjectionPointIsTheCentredTextureCoordinate) {
    Piece(0.0f, 0.0f, true);
    struct Case {
        Vector2 at; // world x, z
        Vector2 expected;
    };
    // The expected value is uv - 0.5. At (-0.25, 0.25) the uv is (0.25, 0.75), which gives (-0.25,
    // 0.25) again, so on a piece at the origin it equals world x and z.
    const Case cases[] = {
        {{0.0f, 0.0f}, {0.0f, 0.0f}}, {{-0.25f, 0.25f}, {-0.25f, 0.25f}}, {{0.4f, -0.1f}, {0.4f, -0.1f}}};
    for (const Case& c : cases) {
        AimAt({c.at.x, 0.5f, c.at.y});
        Frames(1);
        ASSERT_FALSE(points.empty());
        EXPECT_NEAR(points.back().x, c.expected.x, 1e-4f);
        EXPECT_NEAR(points.back().y, c.expected.y, 1e-4f);
    }
}

TEST_F(MeshDeformerInputTest, ThePieceUnderTheTipDentsAndAPieceWithoutSoftBodyIsNotPushed) {
    GameObject* soft = Piece(0.0f, 0.0f, true);
    GameObject* hard = Piece(2.0f, 0.0f, false);
    auto* body = soft->GetComponent<JellyPhysics>();

    AimAt({0.0f, 0.5f, 0.0f});
    Frames(3);
    const int centre = 12; // the middle vertex of the 5 x 5 top
    EXPECT_LT(body->DisplacedMeshVertices()[centre].y, body->InitialMeshVertices()[centre].y)
        << "dented down";
    const RaycastHit hit = input->Hit();
    // The push starts off the surface along its normal: with a 1/60 s frame, 6 / 60 = 0.1 above
    // the top. From there the vertices are driven down, which makes the dent.
    const Vector3 expected = hit.point + hit.normal * input->forceOffset * Time::DeltaTime();
    EXPECT_NEAR(glm::distance(input->InputPoint(), expected), 0.0f, 1e-5f);

    // A "Player" object without a soft body: the painter is told every frame, nothing is pushed.
    body->SetInPhysics(false); // frozen: its velocities change only through pushes now
    AimAt({2.0f, 0.5f, 0.0f});
    const std::vector<Vector3> frozen = body->VertexVelocities();
    const std::size_t aimed = points.size();
    meshes.clear();
    Frames(4);
    // One raise for each of the four frames: with no soft body to remember, the input does not
    // treat the piece as already announced.
    EXPECT_EQ(meshes, std::vector<MeshRenderer*>(4, RendererOf(hard)));
    EXPECT_EQ(points.size(), aimed);
    EXPECT_EQ(input->JellyBody(), nullptr);
    EXPECT_EQ(body->VertexVelocities(), frozen);
}

TEST_F(MeshDeformerInputTest, ColorButtonContactsSwitchTheInjectButton) {
    tip->GetTransform().SetPosition({0.0f, 1.0f, 0.0f});
    auto* rb = tip->AddComponent<Rigidbody>();
    // Kinematic, so the tip stays where AimAt puts it instead of falling.
    rb->SetIsKinematic(true);
    tip->AddComponent<BoxCollider>()->SetSize(Vector3(0.06f));

    GameObject* button = scene.CreateGameObject("ColorButton");
    button->SetTag("ColorButton");
    button->SetLayer(Layers::Places);
    auto* area = button->AddComponent<BoxCollider>();
    // The area's top is at 0.15 + 0.3 / 2 = 0.3. The tip's box reaches 0.03 each way, so at height
    // 0.2 it is inside, and at 0.38 its underside is 0.05 clear of the top.
    area->SetCenter({0.0f, 0.15f, 0.0f});
    area->SetSize({2.0f, 0.3f, 2.0f});
    GameObject* other = scene.CreateGameObject("Other");
    other->GetTransform().SetPosition({4.0f, 0.15f, 0.0f});
    other->AddComponent<BoxCollider>()->SetSize(Vector3(0.3f));
    Frames(2);
    EXPECT_TRUE(buttons.empty());

    AimAt({0.0f, 0.2f, 0.0f});
    Frames(3);
    ASSERT_GE(buttons.size(), 2u) << "on when the contact begins and every step it lasts";
    EXPECT_EQ(buttons, std::vector<bool>(buttons.size(), true));

    // Just above the top: still within reach of the check ray, so it stays on.
    buttons.clear();
    AimAt({0.0f, 0.38f, 0.0f});
    Frames(3);
    // The contact ends once, and the ray sent at that moment still finds the button 0.08 below the
    // tip, so the single raise is true.
    EXPECT_EQ(buttons, std::vector<bool>{true});

    // Touches the button again so that there is a contact to end; from height 1.0 the check ray no
    // longer reaches it.
    AimAt({0.0f, 0.2f, 0.0f});
    Frames(3);
    buttons.clear();
    AimAt({0.0f, 1.0f, 0.0f});
    Frames(3);
    EXPECT_EQ(buttons, std::vector<bool>{false});

    // Leaving the button area leaves the aim's own hit (the piece under the tip) as it was.
    GameObject* piece = Piece(0.0f, 0.0f, false);
    // The aim's mask holds only the Pieces layer, so its ray passes through the button's top at
    // 0.3 and hits the piece at 0.2.
    AimAt({0.0f, 0.38f, 0.0f});
    Frames(3);
    ASSERT_EQ(input->Hit().GetTransform(), &piece->GetTransform());
    // The tip came down from 1.0 without touching the button, so no real exit is due and one is
    // built by hand. Its ray finds the button, which would show up in Hit() if both rays shared a
    // result.
    Collision leaving;
    leaving.gameObject = button;
    leaving.transform = &button->GetTransform();
    leaving.collider = area;
    input->OnCollisionExit(leaving);
    EXPECT_EQ(input->Hit().GetTransform(), &piece->GetTransform()) << "the exit check's ray is its own";
    piece->SetActive(false);
    AimAt({0.0f, 1.0f, 0.0f});
    Frames(3);

    // Drops what the hand-made exit raised, so the check below sees only contacts with the other
    // collider.
    buttons.clear();
    AimAt({4.0f, 0.2f, 0.0f}); // a collider of another tag
    Frames(3);
    AimAt({4.0f, 1.0f, 0.0f});
    Frames(3);
    EXPECT_TRUE(buttons.empty());
}

} // namespace
} // namespace jm::test
