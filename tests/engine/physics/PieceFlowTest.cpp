// A jelly piece's life as the level uses it: it lands on the table through its hull, is pressed
// (kinematic, lifted) and dragged by its transform into a trigger that, inside its callback,
// switches the piece to its triangle-mesh collider and deactivates itself; then a small kinematic
// tip touches the placed piece and a ray reads its texture.

#include "PhysicsFixture.h"

namespace jm::test {
namespace {

// An L-shaped slab, 1 x 1 with a 0.5 x 0.5 notch, 0.2 thick; planar UVs over x and z.
std::shared_ptr<ColliderMeshData> LPiece() {
    const Vector2 outline[6] = {{0, 0}, {1, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0.5f, 1}, {0, 1}};
    auto mesh = std::make_shared<ColliderMeshData>();
    for (float y : {0.0f, 0.2f})
        for (const Vector2& p : outline) {
            mesh->positions.push_back({p.x - 0.5f, y, p.y - 0.5f});
            mesh->uvs.push_back(p);
        }
    const std::uint32_t top[] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}; // fan from corner 0, inside the L
    for (std::size_t i = 0; i < std::size(top); i += 3) {
        mesh->indices.insert(mesh->indices.end(), {top[i] + 6, top[i + 2] + 6, top[i + 1] + 6});
        mesh->indices.insert(mesh->indices.end(), {top[i], top[i + 1], top[i + 2]});
    }
    for (std::uint32_t i = 0; i < 6; ++i) { // sides
        const std::uint32_t j = (i + 1) % 6;
        mesh->indices.insert(mesh->indices.end(), {i, j, j + 6, i, j + 6, i + 6});
    }
    return mesh;
}

struct Place : Component {
    MeshCollider* collider = nullptr;
    MeshCollider* buttonCollider = nullptr;
    Rigidbody* body = nullptr;
    int accepted = 0;
    void OnTriggerEnter(Collider& other) override {
        if (!other.GetGameObject().CompareTag("Player")) return;
        ++accepted;
        Transform& piece = body->GetTransform();
        piece.SetPosition(GetTransform().Position());
        piece.SetEulerAngles(GetTransform().EulerAngles());
        collider->SetConvex(false);
        body->SetUseGravity(false);
        body->SetIsKinematic(true);
        collider->SetEnabled(false);
        buttonCollider->SetEnabled(true);
        GetGameObject().SetActive(false);
    }
};

TEST_F(PhysicsTest, PieceLandsIsDraggedIntoItsPlaceAndIsTouchedThroughItsTriangles) {
    MakeFloor("Table");
    GameObject* piece = scene.CreateGameObject("piece");
    piece->SetTag("Player");
    piece->GetTransform().SetPosition({0, 0.4f, 0});
    auto* body = piece->AddComponent<Rigidbody>();
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto* collider = piece->AddComponent<MeshCollider>();
    collider->SetMesh(LPiece());
    collider->SetConvex(true);
    auto* buttonCollider = piece->AddComponent<MeshCollider>();
    buttonCollider->SetMesh(collider->SharedMesh());
    buttonCollider->SetEnabled(false);
    auto* log = piece->AddComponent<ContactLog>();

    GameObject* placeObject = MakeBox("place", {3, 0, 1}, {1.2f, 1.0f, 1.2f}, false);
    placeObject->GetTransform().SetEulerAngles({0, 90, 0});
    placeObject->GetComponent<Collider>()->SetIsTrigger(true);
    auto* place = placeObject->AddComponent<Place>();
    place->collider = collider;
    place->buttonCollider = buttonCollider;
    place->body = body;

    RunFor(scene, 1.0f);
    EXPECT_NEAR(piece->GetTransform().Position().y, 0.0f, 0.01f) << "resting on its hull";
    EXPECT_EQ(log->events, (std::vector<std::string>{"Enter:Table"}));

    // Pressed: kinematic, frozen, lifted; then dragged towards the place a little every frame.
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    body->SetConstraints(RigidbodyConstraints::FreezeAll);
    piece->GetTransform().SetPosition({0, 0.3f, 0});
    for (int frame = 0; frame < 60 && place->accepted == 0; ++frame) {
        piece->GetTransform().Translate({0.06f, 0, 0.02f});
        RunFrames(scene, 1);
    }
    ASSERT_EQ(place->accepted, 1);
    EXPECT_FALSE(placeObject->ActiveSelf());
    RunFor(scene, 0.5f);
    EXPECT_EQ(place->accepted, 1) << "an accepted place never triggers again";
    EXPECT_EQ(piece->GetTransform().Position(), Vector3(3, 0, 1)) << "snapped, and kinematic stays put";
    EXPECT_EQ(log->events, (std::vector<std::string>{"Enter:Table", "Exit:Table", "TriggerEnter:Untagged",
                                                     "TriggerExit:Untagged", "Enter:Table"}))
        << "its triangles rest in the table's top";

    // The piece is turned 90 degrees about y: local (x, y, z) sits at world (3 + z, y, 1 - x), and
    // the outline point (u, v) of its top face (local (u - 0.5, 0.2, v - 0.5)) at (2.5 + v, 0.2, 1.5 - u).
    // The tip comes down on the top face over outline (0.25, 0.25) and leaves again.
    GameObject* tip = MakeBox("tip", {2.75f, 1, 1.25f}, {0.04f, 0.04f, 0.04f}, true);
    tip->SetTag("Syringe");
    tip->GetComponent<Rigidbody>()->SetIsKinematic(true);
    RunFrames(scene, 2);
    tip->GetTransform().SetPosition({2.75f, 0.215f, 1.25f});
    RunFor(scene, 0.3f);
    const int stays = log->stays;
    RunFor(scene, 0.3f);
    EXPECT_GT(log->stays, stays) << "contact continues every step";
    tip->GetTransform().SetPosition({2.75f, 1, 1.25f});
    RunFrames(scene, 3);
    EXPECT_EQ(log->events, (std::vector<std::string>{"Enter:Table", "Exit:Table", "TriggerEnter:Untagged",
                                                     "TriggerExit:Untagged", "Enter:Table", "Enter:Syringe",
                                                     "Exit:Syringe"}));

    // The aiming ray over outline (0.75, 0.25) reads that texture coordinate off the triangles.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({2.75f, 1, 0.75f}, {0, -1, 0}, 1.0f, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider.Get(), buttonCollider);
    EXPECT_EQ(hit.GetTransform(), &piece->GetTransform());
    EXPECT_NEAR(hit.point.y, 0.2f, 1e-4f);
    EXPECT_NEAR(hit.distance, 0.8f, 1e-4f);
    EXPECT_NEAR(hit.textureCoord.x, 0.75f, 1e-3f);
    EXPECT_NEAR(hit.textureCoord.y, 0.25f, 1e-3f);
    // Over the notch (outline (0.75, 0.75)) the triangles leave a hole the hull would have covered.
    ASSERT_TRUE(Physics::Raycast({3.25f, 1, 0.75f}, {0, -1, 0}, 2.0f, Physics::AllLayers, hit));
    EXPECT_NE(hit.collider.Get(), buttonCollider);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
}

} // namespace
} // namespace jm::test
