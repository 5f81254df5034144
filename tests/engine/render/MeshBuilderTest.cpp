/*
 * Builds a small two-submesh mesh twice, first without and then with vertex colours, and checks
 * the counts, the colour stream and the bounds of the result.
 */
#include "engine/render/MeshBuilder.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

TEST(MeshBuilderTest, TheMeshGetsEverySubmeshAndAColourStreamOnlyWhenGiven) {
    for (bool coloured : {false, true}) {
        MeshBuilder b;
        auto add = [&](const Vector3& p) {
            return coloured ? b.Add(p, {0, 0, -1}, {p.x, p.y}, Color(p.x, p.y, 0, 1))
                            : b.Add(p, {0, 0, -1}, {p.x, p.y});
        };
        const auto a = add({0, 0, 0}), c = add({1, 0, 0}), d = add({1, 1, 0}), e = add({0, 1, 0});
        // The quad is two triangles over four shared corners, so submesh 0 holds 6 indices. The
        // triangle after NextSubmesh reuses three of those corners, so the vertex count stays 4.
        b.Quad(a, c, d, e, {0, 0, -1});
        b.NextSubmesh();
        b.Triangle(a, c, d, {0, 0, 1});
        const auto mesh = b.ToMesh("test");
        EXPECT_EQ(mesh->Name(), "test");
        EXPECT_EQ(mesh->VertexCount(), 4);
        EXPECT_EQ(mesh->Colors().size(), coloured ? 4u : 0u);
        ASSERT_EQ(mesh->SubMeshCount(), 2);
        EXPECT_EQ(mesh->Triangles(0).size(), 6u);
        EXPECT_EQ(mesh->Triangles(1).size(), 3u);
        EXPECT_EQ(mesh->GetBounds().Max(), Vector3(1, 1, 0));
    }
}

} // namespace
} // namespace jm
