/*
 * Builds the mould, box, lid, ribbon and bow meshes at fixed sizes and holds each to the shared
 * mesh checks, a submesh count and a bounding box. One loop runs a table that pairs a builder with
 * its expected result, with Min and Max reducing the vertices to two corners. A separate test
 * follows the mould's second submesh through its indices to check the floor.
 */
#include "game/art/BoxModels.h"

#include "ArtChecks.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace jm {
namespace {

struct ModelCase {
    const char* name;
    std::function<MeshBuilder()> make;
    int submeshes;
    Vector3 min, max; // the model's extent
};

Vector3 Min(const MeshBuilder& m) {
    // Starts beyond the models' coordinates, so the first vertex replaces it; a mesh with no
    // vertices keeps 1e9 and misses its expected extent.
    Vector3 v(1e9f);
    for (const Vector3& p : m.positions)
        v = glm::min(v, p);
    return v;
}
Vector3 Max(const MeshBuilder& m) {
    Vector3 v(-1e9f);
    for (const Vector3& p : m.positions)
        v = glm::max(v, p);
    return v;
}

TEST(BoxModelsTest, EveryModelIsWellFormedAndFillsItsSize) {
    const float lid = 1.59f, band = lid + 0.006f;
    const ModelCase cases[] = {
        {"mould",
         [] { return MouldMesh(1.43f, 0.0015f); },
         2,
         {-1.43f, 0.0f, -1.43f},
         {1.43f, 0.108f, 1.43f}},
        {"box walls",
         [] { return BoxWallsMesh(1.54f, 0.07f, 0.22f); },
         1,
         {-1.54f, 0.0f, -1.54f},
         {1.54f, 0.22f, 1.54f}},
        {"box floor",
         [] { return BoxFloorMesh(1.54f, 0.07f); },
         1,
         {-1.47f, 0.001f, -1.47f},
         {1.47f, 0.001f, 1.47f}},
        {"lid shell",
         [=] { return LidShellMesh(lid, 0.12f, 0.05f, 0.035f); },
         1,
         {-lid, 0.0f, -lid},
         {lid, 0.12f, lid}},
        {"ribbon x",
         [=] { return RibbonBandMesh(0, lid, 0.12f); },
         1,
         {-band, 0.004f, -0.12f},
         {band, 0.124f, 0.12f}},
        {"ribbon z",
         [=] { return RibbonBandMesh(1, lid, 0.12f); },
         1,
         {-0.12f, 0.004f, -band},
         {0.12f, 0.124f, band}},
        {"bow loop", [] { return BowLoopMesh(); }, 1, {-0.214f, -0.11f, -0.214f}, {0.214f, 0.11f, 0.214f}},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshBuilder m = c.make();
        test::ExpectWellFormed(m, c.name);
        EXPECT_EQ(static_cast<int>(m.submeshes.size()), c.submeshes);
        const Vector3 lo = Min(m), hi = Max(m);
        for (int axis = 0; axis < 3; ++axis) {
            // The tolerance stays below the 0.006 by which the ribbon passes the lid, so a band
            // ending at 1.59 instead of 1.596 fails.
            EXPECT_NEAR(lo[axis], c.min[axis], 2e-3f) << "axis " << axis;
            EXPECT_NEAR(hi[axis], c.max[axis], 2e-3f) << "axis " << axis;
        }
    }
}

TEST(BoxModelsTest, TheMouldFloorIsFlatAndLiesInsideTheRim) {
    const MeshBuilder m = MouldMesh(1.43f, 0.0015f);
    for (std::uint32_t i : m.submeshes[1]) {
        EXPECT_FLOAT_EQ(m.positions[i].y, 0.0015f);
        EXPECT_EQ(m.normals[i], Vector3(0, 1, 0));
        // Both axes share one bound, so the floor fits a square of half side 1.43 - 0.15 = 1.28.
        EXPECT_LE(std::max(std::abs(m.positions[i].x), std::abs(m.positions[i].z)), 1.43f - 0.15f + 1e-4f);
    }
}

} // namespace
} // namespace jm
