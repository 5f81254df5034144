/*
 * Checks a mesh deformer whose vertices are pushed from a point and pulled back to their original
 * places by damped springs. Each test lets the scene run one or more frames before it reads or
 * pushes vertices, then compares displaced vertices or velocities with the rest shape, a known
 * direction or a second deformer. The settings come from a storage object, which the tests declare
 * ahead of the scene so that it outlives the component pointing to it.
 */
#include "game/physics/MeshDeformer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "game/foundation/GameStorage.h"
#include "support/TestLoop.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace jm::test {
namespace {

std::shared_ptr<Mesh> Square() {
    auto mesh = Mesh::Create("square");
    const Vector3 v[] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 0, 0}};
    // The four triangles fan out from vertex 4, the centre, which the tests push and measure.
    const std::uint32_t t[] = {4, 1, 0, 4, 2, 1, 4, 3, 2, 4, 0, 3};
    mesh->SetVertices(v);
    mesh->SetTriangles(t);
    return mesh;
}

class MeshDeformerTest : public ::testing::Test {
protected:
    MeshDeformer* Make(Scene& scene, GameStorage& storage, float speed) {
        storage.gameBaseParameters.deformSpringForce = 2.0f;
        storage.gameBaseParameters.deformDamping = 1.0f;
        storage.gameBaseParameters.deformSpeed = speed;
        GameObject* go = scene.CreateGameObject("deformed");
        go->AddComponent<MeshFilter>(Square());
        go->GetComponent<MeshFilter>()->GetMesh(); // the instance the deformer will shape
        auto* d = go->AddComponent<MeshDeformer>();
        d->gameStorageSO = &storage;
        return d;
    }
};

TEST_F(MeshDeformerTest, HoldsItsRestShapeUntilPushed) {
    GameStorage storage;
    Scene scene;
    MeshDeformer* d = Make(scene, storage, 20.0f);
    // Taken before the first frame, so the last check shows that the deformer went on with this
    // mesh and did not swap in another.
    const std::shared_ptr<Mesh> shared = d->GetGameObject().GetComponent<MeshFilter>()->SharedMesh();
    RunFrames(scene, 30);
    EXPECT_EQ(d->DisplacedVertices(), d->OriginalVertices());
    EXPECT_EQ(d->DeformingMesh()->Vertices(), d->OriginalVertices());
    EXPECT_EQ(d->DeformingMesh(), shared) << "the object's own instance";
}

TEST_F(MeshDeformerTest, PushesTiltTowardsTheLocalYAxis) {
    GameStorage storage;
    Scene scene;
    MeshDeformer* d = Make(scene, storage, 1.0f);
    RunFrames(scene, 1);
    // The vertex is at the origin, so the direction away from the point is (1, 1, 0). Halving x
    // and z makes it (0.5, 1, 0), hence y = 2x and no z.
    d->AddForceToVertex(4, Vector3(-1.0f, -1.0f, 0.0f), 10.0f); // centre vertex, pushed from below-left
    const Vector3 v = d->VertexVelocities()[4];
    EXPECT_GT(v.x, 0.0f);
    EXPECT_NEAR(v.y, 2.0f * v.x, 1e-6f) << "x and z count half";
    EXPECT_EQ(v.z, 0.0f);
    // Point and vertex coincide, so the direction has zero length; normalising it would give NaN,
    // and the velocity has to stay exactly zero.
    d->AddForceToVertex(0, d->DisplacedVertices()[0], 10.0f);
    EXPECT_EQ(d->VertexVelocities()[0], Vector3(0.0f)) << "no direction from the vertex itself";
}

TEST_F(MeshDeformerTest, DeformSpeedRunsTheSpringsThatManyTimesFaster) {
    // S = 20 at 1/60 s a frame steps exactly like S = 1 at 1/3 s a frame.
    GameStorage slowStorage, fastStorage;
    Scene slowScene, fastScene;
    MeshDeformer* slow = Make(slowScene, slowStorage, 1.0f);
    MeshDeformer* fast = Make(fastScene, fastStorage, 20.0f);
    const Vector3 push(0.0f, 1.0f, 0.0f);
    // Time::DeltaTime is shared by both scenes, so each push directly follows a frame of its own
    // scene and not one of the other.
    RunFrames(slowScene, 1, 1.0f / 3.0f);
    slow->AddDeformingForce(push, 0.05f);
    RunFrames(fastScene, 1, 1.0f / 60.0f);
    fast->AddDeformingForce(push, 0.05f);
    float deepest = 0.0f;
    // Twelve frames cover 12 / 3 = 4 s of deformer time in both scenes. They are compared after
    // every frame, so a difference along the way counts even if both end at rest.
    for (int frame = 0; frame < 12; ++frame) {
        RunFrames(slowScene, 1, 1.0f / 3.0f);
        RunFrames(fastScene, 1, 1.0f / 60.0f);
        for (std::size_t i = 0; i < slow->DisplacedVertices().size(); ++i)
            EXPECT_NEAR(glm::distance(slow->DisplacedVertices()[i], fast->DisplacedVertices()[i]), 0.0f,
                        1e-4f);
        deepest = std::min(deepest, fast->DisplacedVertices()[4].y);
    }
    EXPECT_LT(deepest, -0.1f) << "the push moved the centre away from the point";

    RunFor(fastScene, 2.0f); // 40 s of deformer time: settled
    for (std::size_t i = 0; i < fast->DisplacedVertices().size(); ++i)
        EXPECT_NEAR(glm::distance(fast->DisplacedVertices()[i], fast->OriginalVertices()[i]), 0.0f, 1e-3f);
}

} // namespace
} // namespace jm::test
