/*
 * Casts rays into small scenes and checks what each hit reports: collider, body and transform,
 * point, normal and distance, and the triangle data that meshes give. Two builder functions supply
 * meshes simple enough for the expected answers to be worked out by hand, and the tests place
 * them, or boxes from the fixture, before casting straight along an axis. Several casts follow a
 * change of transform, mesh or convex flag with no frame run in between, so queries have to see
 * such changes at once. Where a body has to fall or settle, the test runs the scene for a while
 * and then reads its position.
 */
#include "PhysicsFixture.h"
#include "engine/render/Mesh.h"
#include "support/LogCapture.h"

#include <cmath>

namespace jm::test {
namespace {

// A 2 x 2 quad in the local xz plane facing +y, UV (0,0) at (-1, -1) and (1,1) at (1, 1).
std::shared_ptr<ColliderMeshData> TexturedQuad() {
    auto mesh = std::make_shared<ColliderMeshData>();
    mesh->positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    mesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both triangles share the diagonal from corner 0 to corner 2. The order of the corners makes
    // (p1 - p0) x (p2 - p0) point to +y: for 0, 2, 1 it is (2,0,2) x (2,0,0) = (0,4,0). Swapping
    // two corners would turn that triangle's face downwards.
    mesh->indices = {0, 2, 1, 0, 3, 2};
    return mesh;
}

// An open trough along z: floor at y = 0 (x in -1..1), walls at x = -1 and x = 1 up to y = 1.
std::shared_ptr<ColliderMeshData> Trough() {
    auto mesh = std::make_shared<ColliderMeshData>();
    mesh->positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1},  {-1, 0, 1}, // floor
                       {-1, 1, -1}, {-1, 1, 1}, {1, 1, -1}, {1, 1, 1}}; // wall tops
    // The floor has to stay first: its triangles then carry the numbers 0 and 1, which the
    // run-time switch test uses to recognise a floor hit. The walls are wound to face inwards,
    // into the trough. No UVs are set, so hits on this mesh have no texture coordinate to
    // interpolate.
    mesh->indices = {0, 2, 1, 0, 3, 2,                                  // floor
                     0, 4, 5, 0, 5, 3,                                  // left wall
                     1, 2, 7, 1, 7, 6};                                 // right wall
    return mesh;
}

TEST_F(PhysicsTest, RayHitOnATexturedQuadGivesTheBarycentricTextureCoordinate) {
    GameObject* quad = scene.CreateGameObject("quad");
    quad->SetTag("Player");
    quad->GetTransform().SetPosition({1, 1, 0});
    quad->GetTransform().SetLocalScale({2, 1, 1}); // the quad spans x in -1..3
    auto* collider = quad->AddComponent<MeshCollider>();
    collider->SetMesh(TexturedQuad());

    struct Case {
        Vector3 origin;
        Vector2 uv;
    };
    // With the quad spanning x in -1..3 and z in -1..1, u = (x + 1) / 4 and v = (z + 1) / 2. For x
    // = 2.6 and z = 0.8 that gives 3.6 / 4 = 0.9 and 1.8 / 2 = 0.9. The first and third rays land
    // on the shared diagonal, where either triangle must give the same answer; the others fall
    // clearly inside one of the two.
    const Case cases[] = {
        {{1, 5, 0}, {0.5f, 0.5f}},
        {{-0.5f, 5, -0.5f}, {0.125f, 0.25f}},
        {{2.6f, 5, 0.8f}, {0.9f, 0.9f}},
        {{0, 5, 0.5f}, {0.25f, 0.75f}},
        {{2.98f, 5, -0.98f}, {0.995f, 0.01f}},
    };
    // The hull has to pass the same checks as the triangles, so a hit on it must still lead back
    // to a triangle of the source mesh with its UVs.
    for (bool convex : {false, true}) {
        collider->SetConvex(convex);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(convex ? "hull " : "triangles ") +
                         "from x=" + std::to_string(c.origin.x) + " z=" + std::to_string(c.origin.z));
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast(c.origin, {0, -1, 0}, Physics::Infinity, Physics::AllLayers, hit));
            EXPECT_EQ(hit.collider.Get(), collider);
            // The quad has no Rigidbody, so the hit names no body and its transform is that of the
            // collider's own object.
            EXPECT_EQ(hit.rigidbody.Get(), nullptr);
            EXPECT_EQ(hit.GetTransform(), &quad->GetTransform());
            EXPECT_NEAR(hit.textureCoord.x, c.uv.x, 1e-3f);
            EXPECT_NEAR(hit.textureCoord.y, c.uv.y, 1e-3f);
            EXPECT_GE(hit.triangleIndex, 0);
            EXPECT_NEAR(hit.barycentricCoordinate.x + hit.barycentricCoordinate.y +
                            hit.barycentricCoordinate.z,
                        1.0f, 1e-4f);
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
            if (!convex) { // the hull carries Bullet's small margin
                EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);
                // The ray starts at y = 5 and the quad lies at y = 1, which leaves 4.
                EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
                EXPECT_NEAR(hit.point.x, c.origin.x, 1e-4f);
            } else {
                EXPECT_NEAR(hit.point.y, 1.0f, 0.01f);
            }
        }
    }
    // The same quad taken from a render mesh.
    collider->SetConvex(false);
    const auto quadData = TexturedQuad();
    Mesh mesh;
    mesh.SetVertices(quadData->positions);
    mesh.SetUvs(quadData->uvs);
    mesh.SetTriangles(quadData->indices);
    collider->SetMesh(mesh);
    ASSERT_NE(collider->SharedMesh(), nullptr);
    // The triangles must keep their order, or a triangleIndex from a hit would no longer point at
    // the same triangle of the render mesh.
    EXPECT_EQ(collider->SharedMesh()->indices, quadData->indices);
    RaycastHit fromMesh;
    ASSERT_TRUE(
        Physics::Raycast({2.6f, 5, 0.8f}, {0, -1, 0}, Physics::Infinity, Physics::AllLayers, fromMesh));
    EXPECT_NEAR(fromMesh.textureCoord.x, 0.9f, 1e-3f);
    EXPECT_NEAR(fromMesh.textureCoord.y, 0.9f, 1e-3f);

    // A rotated quad (turned 90 degrees about z, now facing -x) hit from the side.
    quad->GetTransform().SetLocalScale({1, 1, 1});
    // The turn takes local (x, 0, z) to world (1, 1 + x, z), so the quad stands in the plane x = 1
    // with y in 0..2. The scale had to go back to 1 first: with the old x scale of 2 the hit at y
    // = 1.5 would be local x = 0.25 and u = 0.625.
    quad->GetTransform().SetEulerAngles({0, 0, 90});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-5, 1.5f, 0.5f}, {1, 0, 0}, 100.0f, Physics::AllLayers, hit));
    EXPECT_NEAR(hit.point.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    // Local x of the hit = world y - 1 = 0.5 -> u = 0.75; local z = 0.5 -> v = 0.75.
    EXPECT_NEAR(hit.textureCoord.x, 0.75f, 1e-3f);
    EXPECT_NEAR(hit.textureCoord.y, 0.75f, 1e-3f);
}

TEST_F(PhysicsTest, RayCastHonoursLayerMaskMaxDistanceAndTriggers) {
    // A box of size 1 reaches half a unit to each side of its centre, so the faces towards the
    // origin lie at z = 4.5, 9.5 and, for the trigger, 1.5. The three stand in one line, and only
    // the mask, the length and the trigger setting decide which one answers.
    GameObject* near = MakeBox("near", {0, 0, 5}, {1, 1, 1}, false);
    near->SetLayer(3);
    GameObject* far = MakeBox("far", {0, 0, 10}, {1, 1, 1}, false);
    far->SetLayer(4);
    GameObject* trigger = MakeBox("trigger", {0, 0, 2}, {1, 1, 1}, false);
    trigger->GetComponent<Collider>()->SetIsTrigger(true);

    struct Case {
        const char* what;
        float maxDistance;
        std::uint32_t mask;
        QueryTriggerInteraction triggers;
        GameObject* expected; // null: no hit
        float distance;
    };
    const Case cases[] = {
        {"closest solid, trigger skipped", Physics::Infinity, Physics::AllLayers,
         QueryTriggerInteraction::Ignore, near, 4.5f},
        {"triggers asked for", Physics::Infinity, Physics::AllLayers, QueryTriggerInteraction::Collide,
         trigger, 1.5f},
        {"mask without layer 3", Physics::Infinity, ~Physics::LayerBit(3), QueryTriggerInteraction::Ignore,
         far, 9.5f},
        {"mask of layer 3 only", Physics::Infinity, Physics::LayerBit(3), QueryTriggerInteraction::Ignore,
         near, 4.5f},
        {"nothing on the mask", Physics::Infinity, Physics::LayerBit(7), QueryTriggerInteraction::Ignore,
         nullptr, 0},
        {"too short", 4.4f, Physics::AllLayers, QueryTriggerInteraction::Ignore, nullptr, 0},
        {"just long enough", 4.6f, Physics::AllLayers, QueryTriggerInteraction::Ignore, near, 4.5f},
        {"short, far layer only", 9.0f, Physics::LayerBit(4), QueryTriggerInteraction::Ignore, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        // The direction has length 2 on purpose. Distances and the limit count in world units, not
        // in multiples of the direction: otherwise the near box would be reported at 2.25, and a
        // limit of 4.4 would reach z = 8.8 and hit it.
        const bool got = Physics::Raycast({0, 0, 0}, {0, 0, 2}, c.maxDistance, c.mask, hit, c.triggers);
        EXPECT_EQ(got, c.expected != nullptr);
        // The expectation above has already recorded a mismatch; leaving here keeps a null
        // expected object from being dereferenced.
        if (!got || !c.expected) continue;
        EXPECT_EQ(hit.GetTransform(), &c.expected->GetTransform());
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-4f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
        EXPECT_EQ(hit.textureCoord, Vector2(0.0f)) << "a box has no texture coordinates";
        // A shape without triangles reports -1, which tells it apart from a hit on triangle 0.
        EXPECT_EQ(hit.triangleIndex, -1);
    }
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, Physics::Infinity, Physics::AllLayers, hit))
        << "a zero direction hits nothing";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, Physics::Infinity, Physics::AllLayers, hit));
}

TEST_F(PhysicsTest, RayHitOnABodyNamesTheBodyAndFindsMovedObjectsAtOnce) {
    GameObject* piece = scene.CreateGameObject("piece");
    auto* body = piece->AddComponent<Rigidbody>();
    // Without gravity the body stays where it is during the two frames, so the box top remains at
    // y = 0.5 and the distance at exactly 5 - 0.5 = 4.5.
    body->SetUseGravity(false);
    GameObject* part = MakeBox("part", {0, 0, 0}, {1, 1, 1}, false, &piece->GetTransform());
    part->GetTransform().SetLocalPosition({2, 0, 0});
    MakeBox("other part", {-2, 0, 0}, {1, 1, 1}, false, &piece->GetTransform())->SetLayer(5);
    RunFrames(scene, 2);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({2, 5, 0}, {0, -1, 0}, Physics::Infinity, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider.Get(), part->GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody.Get(), body);
    // The collider is the child's, but the transform is the one of the object that carries the
    // body.
    EXPECT_EQ(hit.GetTransform(), &piece->GetTransform());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({-2, 5, 0}, {0, -1, 0}, Physics::Infinity, ~Physics::LayerBit(5), hit))
        << "a compound's children keep their own layers";

    // Moved by game code between steps: the ray sees the new place without waiting for a step.
    piece->GetTransform().SetPosition({0, 0, 10});
    // The old place has to be empty as well; a query that only added the new position would pass
    // the second cast and fail this one.
    EXPECT_FALSE(Physics::Raycast({2, 5, 0}, {0, -1, 0}, Physics::Infinity, Physics::AllLayers, hit));
    ASSERT_TRUE(Physics::Raycast({2, 5, 10}, {0, -1, 0}, Physics::Infinity, Physics::AllLayers, hit));
    EXPECT_EQ(hit.collider.Get(), part->GetComponent<Collider>());
}

TEST_F(PhysicsTest, MeshColliderSwitchesFromConvexToTriangleMeshAtRunTime) {
    GameObject* trough = scene.CreateGameObject("trough");
    auto* collider = trough->AddComponent<MeshCollider>();
    collider->SetMesh(Trough());
    collider->SetConvex(true);
    GameObject* pebble = MakeBox("pebble", {0, 2, 0}, {0.2f, 0.2f, 0.2f}, true);
    // A tilted cube would rest at another height. Kept upright, its centre settles half an edge,
    // 0.1, above the surface: 1.1 on the hull and 0.1 on the floor.
    pebble->GetComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeRotation);

    RaycastHit hit;
    // At x = 0.5 the ray passes beside the pebble, which spans x in -0.1..0.1, so it does not
    // matter that the pebble is moved to layer 1 only afterwards.
    ASSERT_TRUE(Physics::Raycast({0.5f, 5, 0}, {0, -1, 0}, Physics::Infinity, ~Physics::LayerBit(1), hit));
    pebble->SetLayer(1); // out of the rays' way from now on
    EXPECT_NEAR(hit.point.y, 1.0f, 0.01f) << "the hull closes the trough";
    EXPECT_NEAR(hit.textureCoord.x, 0.0f, 1e-6f) << "no UVs: (0, 0)";

    RunFor(scene, 1.5f);
    EXPECT_NEAR(pebble->GetTransform().Position().y, 1.1f, 0.02f) << "resting on the hull";

    // The pebble is lying still on the hull by now. Once the hull is gone it has to start falling
    // again by itself, since nothing here pushes or wakes it.
    collider->SetConvex(false);
    ASSERT_TRUE(Physics::Raycast({0.5f, 5, 0}, {0, -1, 0}, Physics::Infinity, ~Physics::LayerBit(1), hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f) << "the ray reaches the trough's floor";
    EXPECT_EQ(hit.triangleIndex / 2, 0) << "a floor triangle";
    RunFor(scene, 1.5f);
    EXPECT_NEAR(pebble->GetTransform().Position().y, 0.1f, 0.02f) << "fell into the trough";

    // And back.
    pebble->GetTransform().SetPosition({0, 2, 0});
    collider->SetConvex(true);
    RunFor(scene, 1.5f);
    EXPECT_NEAR(pebble->GetTransform().Position().y, 1.1f, 0.02f);
}

TEST_F(PhysicsTest, InvalidMeshIsLoggedAndLeavesTheColliderEmpty) {
    struct Case {
        const char* what;
        ColliderMeshData data;
        const char* message;
    };
    // The data are given as positions, uvs and indices. Each case breaks one rule: index 7 with
    // three vertices, two indices where triangles need three each, one UV for three vertices, and
    // a NaN coordinate.
    const Case cases[] = {
        {"index out of range", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {}, {0, 1, 7}}, "out of range"},
        {"partial triangle", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {}, {0, 1}}, "multiple of 3"},
        {"uv count", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0}}, {0, 1, 2}}, "uvs"},
        {"not finite", {{{0, 0, 0}, {1, std::nanf(""), 0}, {0, 0, 1}}, {}, {0, 1, 2}}, "not finite"},
    };
    GameObject* go = scene.CreateGameObject("bad");
    auto* collider = go->AddComponent<MeshCollider>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so a message logged for an earlier mesh cannot satisfy the
        // checks of this one.
        LogCapture log;
        collider->SetMesh(std::make_shared<ColliderMeshData>(c.data));
        EXPECT_EQ(collider->SharedMesh(), nullptr);
        EXPECT_TRUE(log.Contains("physics: MeshCollider on 'bad'"))
            << (log.Lines().empty() ? "" : log.Lines()[0]);
        EXPECT_TRUE(log.Contains(c.message));
        RaycastHit hit;
        EXPECT_FALSE(
            Physics::Raycast({0.2f, 5, 0.2f}, {0, -1, 0}, Physics::Infinity, Physics::AllLayers, hit));
    }
    // Nothing is asserted afterwards: the frames only have to run through with a collider that has
    // no shape.
    RunFrames(scene, 2);
}

} // namespace
} // namespace jm::test
