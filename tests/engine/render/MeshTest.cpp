/*
 * Checks mesh geometry first and its upload to the GPU last. The plain tests build meshes by hand
 * or from the primitives and compare normals, winding, bounds and triangle runs with values worked
 * out from the same vertices and indices. The MeshUpload tests run in the GL fixture, because
 * PrepareDraw sends the streams to the GPU; it is also the place where streams that disagree and
 * indices out of range are turned down.
 */
#include "RenderTestUtil.h"
#include "engine/render/Primitives.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <set>

namespace jm {
namespace {

TEST(Mesh, RecalculateNormalsPointsToTheClockwiseFrontAndSmoothsSharedVertices) {
    // Two triangles folded along the z axis like a roof, sharing the ridge vertices 0 and 1.
    auto mesh = Mesh::Create();
    const Vector3 v[] = {{0, 1, 0}, {0, 1, 1}, {-1, 0, 0}, {1, 0, 0}};
    // Seen from above each is clockwise, so both faces point up and outwards.
    const std::uint32_t tris[] = {0, 2, 1, 0, 1, 3};
    mesh->SetVertices(v);
    mesh->SetTriangles(tris);
    mesh->RecalculateNormals();
    const auto& n = mesh->Normals();
    ASSERT_EQ(n.size(), 4u);
    // Triangle 0, 2, 1 has the edge cross product (-1, -1, 0) x (0, 0, 1) = (-1, 1, 0) of length
    // sqrt(2), so its components become sqrt(0.5) once normalised. The other face gives (1, 1, 0),
    // and the two sum to straight up.
    const float s = std::sqrt(0.5f);
    EXPECT_NEAR(glm::distance(n[2], Vector3(-s, s, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(n[3], Vector3(s, s, 0)), 0.0f, 1e-5f);
    // The ridge averages both faces: straight up.
    EXPECT_NEAR(glm::distance(n[0], Vector3(0, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(n[1], Vector3(0, 1, 0)), 0.0f, 1e-5f);

    // The quad helper faces the camera on -z.
    EXPECT_NEAR(glm::distance(test::MakeQuad()->Normals()[0], Vector3(0, 0, -1)), 0.0f, 1e-6f);
}

TEST(Mesh, PrimitivesFaceOutwards) {
    // Every triangle's clockwise front must agree with the normals it carries, or it would be culled.
    const std::pair<const char*, std::shared_ptr<Mesh>> meshes[] = {{"quad", Primitives::Quad()},
                                                                    {"plane", Primitives::Plane(2, 3, 4)},
                                                                    {"box", Primitives::Box({1, 2, 3})},
                                                                    {"sphere", Primitives::Sphere(1, 12, 8)},
                                                                    {"cylinder", Primitives::Cylinder()}};
    for (const auto& [name, mesh] : meshes) {
        const auto& v = mesh->Vertices();
        const auto& n = mesh->Normals();
        const auto& t = mesh->Triangles();
        ASSERT_FALSE(t.empty()) << name;
        for (std::size_t i = 0; i < t.size(); i += 3) {
            const Vector3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            // Checked before the direction: a triangle without area has a zero cross product and
            // so no facing to compare.
            ASSERT_GT(glm::length(face), 0.0f) << name << " has a degenerate triangle " << i / 3;
            // Only the sign matters, so neither side is normalised. Summing the three corner
            // normals gives one outward direction even on round shapes, where the corners differ.
            ASSERT_GT(glm::dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]), 0.0f)
                << name << " triangle " << i / 3;
        }
    }
    EXPECT_EQ(Primitives::Box({1, 2, 3})->GetBounds(), Bounds(Vector3(0.0f), {1, 2, 3}));
}

TEST(Mesh, BoundsFollowTrianglesAndRecalculateBounds) {
    auto mesh = test::MakeQuad();
    EXPECT_EQ(mesh->GetBounds(), Bounds::FromMinMax({-1, -1, 0}, {1, 1, 0}));
    mesh->SetVertex(2, {3, 4, 5});
    EXPECT_EQ(mesh->GetBounds(), Bounds::FromMinMax({-1, -1, 0}, {1, 1, 0}))
        << "vertex writes keep the bounds";
    mesh->RecalculateBounds();
    // Corner 2 moved from (1, 1, 0) to (3, 4, 5), so it alone sets the new maximum, while corner 0
    // still sets the minimum.
    EXPECT_EQ(mesh->GetBounds(), Bounds::FromMinMax({-1, -1, 0}, {3, 4, 5}));

    // World bounds of a renderer follow its transform.
    Scene scene;
    MeshRenderer* r = test::AddRenderer(scene, "q", test::MakeQuad(), nullptr, {10, 0, 0});
    r->GetTransform().SetLocalScale({2, 2, 2});
    // The quad reaches from -1 to 1 in x and y. Scaled by 2 and moved by 10 that is 10 - 2 = 8 to
    // 10 + 2 = 12 in x, and the flat z stays 0.
    EXPECT_EQ(r->GetBounds(), Bounds::FromMinMax({8, -2, 0}, {12, 2, 0}));
}

TEST(Mesh, MeshFilterGivesTheObjectItsOwnCopy) {
    Scene scene;
    auto shared = test::MakeQuad();
    auto* a = scene.CreateGameObject("a")->AddComponent<MeshFilter>(shared);
    auto* b = scene.CreateGameObject("b")->AddComponent<MeshFilter>(shared);
    const auto& own = a->GetMesh();
    EXPECT_NE(own, shared);
    EXPECT_EQ(a->GetMesh(), own) << "later calls return the same copy";
    own->SetVertex(0, {5, 5, 5});
    // Only a asked for a mesh of its own, so b still shows the original corner.
    EXPECT_EQ(b->SharedMesh()->Vertices()[0], Vector3(-1, -1, 0));
}

// Each triangle as its three corners, turned to start at the smallest index (winding kept).
std::multiset<std::array<std::uint32_t, 3>> TriangleSet(const std::vector<std::uint32_t>& t) {
    // A multiset keeps duplicates, so a triangle lost while another is doubled still makes the
    // comparison fail.
    std::multiset<std::array<std::uint32_t, 3>> out;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        std::array<std::uint32_t, 3> c{t[i], t[i + 1], t[i + 2]};
        // {5, 2, 9} becomes {2, 9, 5}. Sorting would give {2, 5, 9} and hide a flipped winding.
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        out.insert(c);
    }
    return out;
}

TEST(Mesh, TriangleRunsFollowTheShapeAndPlaceOrderMakesThemCompact) {
    // A 32 x 32 grid in a scrambled order: every run then spans nearly the whole plane.
    auto mesh = Primitives::Plane(8, 8, 32);
    std::vector<std::uint32_t> t = mesh->Triangles();
    const std::size_t count = t.size() / 3;
    // Swaps whole triangles, three indices at a time, so each keeps its winding and only the order
    // changes: triangle 1 trades places with 733, triangle 2 with 1466.
    for (std::size_t i = 0; i < count; ++i)
        std::swap_ranges(t.begin() + 3 * i, t.begin() + 3 * i + 3, t.begin() + 3 * ((i * 733) % count));
    mesh->SetTriangles(t);
    // Total footprint of the runs in x and z. The plane is flat, so a volume would be 0 in any
    // order. The runs are fetched anew on each call because the mesh changes in between.
    auto area = [&] {
        double sum = 0.0;
        for (const Mesh::TriangleRun& run : mesh->TriangleRuns(0))
            sum += run.bounds.Size().x * run.bounds.Size().z;
        return sum;
    };
    const std::vector<Mesh::TriangleRun>& runs = mesh->TriangleRuns(0);
    // Rounded up, since the last run may hold fewer triangles than the others.
    ASSERT_EQ(runs.size(), (count + Mesh::TrianglesPerRun - 1) / Mesh::TrianglesPerRun);
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // A run's first and count are in indices, not triangles, hence the factor 3.
        EXPECT_EQ(runs[r].first, r * Mesh::TrianglesPerRun * 3);
        for (std::uint32_t k = runs[r].first; k < runs[r].first + runs[r].count; ++k)
            ASSERT_TRUE(runs[r].bounds.Contains(mesh->Vertices()[t[k]])) << "run " << r;
    }
    EXPECT_EQ(runs.back().first + runs.back().count, t.size());
    const double scrambled = area();

    mesh->OrderTrianglesByPlace();
    EXPECT_EQ(TriangleSet(mesh->Triangles()), TriangleSet(t)) << "the same triangles, each wound as before";
    EXPECT_LT(area(), scrambled / 8.0);

    // The runs follow the vertices when they move.
    std::vector<Vector3> moved = mesh->Vertices();
    for (Vector3& v : moved)
        v.y += 2.0f;
    // Replacing the vertices leaves the index list alone, yet the bounds of the runs must be
    // worked out again: the plane at y = 0 is now at y = 2.
    mesh->SetVertices(moved);
    for (const Mesh::TriangleRun& run : mesh->TriangleRuns(0))
        EXPECT_FLOAT_EQ(run.bounds.center.y, 2.0f);
}

using MeshUpload = test::GLTest;

TEST_F(MeshUpload, OnlyChangedVerticesAreUploadedAgain) {
    auto mesh = test::MakeQuad();
    mesh->MarkDynamic();
    ASSERT_TRUE(mesh->PrepareDraw());
    const std::size_t first = mesh->UploadedBytes();
    // Four positions and four normals, four texture coordinates and six indices: 96 + 32 + 24 =
    // 152 bytes. The quad has no colours to send.
    EXPECT_EQ(first, 4 * sizeof(Vector3) * 2 + 4 * sizeof(Vector2) + 6 * sizeof(std::uint32_t));

    ASSERT_TRUE(mesh->PrepareDraw());
    EXPECT_EQ(mesh->UploadedBytes(), first) << "nothing changed, nothing uploaded";

    mesh->SetVertex(1, {0, 2, 0});
    mesh->SetVertex(2, {2, 2, 0});
    ASSERT_TRUE(mesh->PrepareDraw());
    // UploadedBytes is a running total. Two neighbouring positions changed, so it grows by just
    // those two and not by normals, texture coordinates or indices.
    EXPECT_EQ(mesh->UploadedBytes(), first + 2 * sizeof(Vector3));

    // A mesh whose streams disagree is refused (logged once) instead of reading out of bounds.
    test::LogCapture log;
    const Vector2 oneUv[] = {{0, 0}};
    // One texture coordinate for four vertices makes the streams disagree.
    mesh->SetUvs(oneUv);
    EXPECT_FALSE(mesh->PrepareDraw());
    EXPECT_FALSE(mesh->PrepareDraw());
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("texture coordinates do not match"));
}

TEST_F(MeshUpload, IndicesOutOfRangeAreRefused) {
    auto mesh = Mesh::Create("broken");
    const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::uint32_t tris[] = {0, 1, 7};
    mesh->SetVertices(v);
    mesh->SetTriangles(tris);
    test::LogCapture log;
    EXPECT_FALSE(mesh->PrepareDraw());
    EXPECT_TRUE(log.Contains("index is out of range"));

    // So is a low-detail list that reaches past the vertices.
    auto coarse = test::MakeQuad();
    const std::uint32_t beyond[] = {0, 1, 9};
    // The quad's own triangles are valid, so the refusal can come only from index 9 in this list.
    coarse->SetLowDetailTriangles(beyond);
    EXPECT_FALSE(coarse->PrepareDraw());
}

} // namespace
} // namespace jm
