#include "game/art/Planks.h"

#include "engine/render/Texture.h"
#include "game/art/ValueNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace jm {
namespace {

// Mean difference (summed over red, green and blue) between two columns or two rows.
double Step(const Texture2D& t, bool columns, int a, int b) {
    const int n = columns ? t.Height() : t.Width();
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const Color32 p = columns ? t.GetPixel(a, i) : t.GetPixel(i, a);
        const Color32 q = columns ? t.GetPixel(b, i) : t.GetPixel(i, b);
        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
    return sum / n;
}

TEST(PlanksTest, TheTextureTilesWithoutASeam) {
    auto texture = PlankTexture(128, 256);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 128);
    EXPECT_EQ(texture->Height(), 256);
    EXPECT_TRUE(texture->HasMipmaps());
    EXPECT_EQ(texture->GetWrapMode(), WrapMode::Repeat);

    // Across the wrap the picture changes no more than it does between most neighbouring rows
    // (columns) inside it: a plank, board or noise period that does not fit the tile shows there.
    for (bool columns : {true, false}) {
        const int size = columns ? texture->Width() : texture->Height();
        std::vector<double> inside;
        for (int i = 0; i + 1 < size; ++i)
            inside.push_back(Step(*texture, columns, i, i + 1));
        std::sort(inside.begin(), inside.end());
        EXPECT_LE(Step(*texture, columns, size - 1, 0), inside[inside.size() * 9 / 10])
            << (columns ? "across the planks" : "along the planks");
    }
}

TEST(PlanksTest, TheTableTopLaysThePlanksOutAtTheirWorldSize) {
    const MeshBuilder top = TableTop(Vector2(4.0f, 6.0f));
    ASSERT_EQ(top.VertexCount(), 65 * 81);
    ASSERT_EQ(top.submeshes.size(), 1u);
    EXPECT_EQ(top.submeshes[0].size(), 64u * 80u * 6u);
    for (int i = 0; i < top.VertexCount(); ++i) {
        const Vector3& p = top.positions[i];
        EXPECT_EQ(top.normals[i], Vector3(0, 1, 0));
        ASSERT_LE(std::abs(p.x), 4.0f + 1e-4f);
        ASSERT_LE(std::abs(p.z), 6.0f + 1e-4f);
        // One texture width is PlanksPerTile planks; one texture height is TileLength.
        EXPECT_NEAR(top.uvs[i].x, p.x / (planks::PlankWidth * planks::PlanksPerTile) + 0.5f, 1e-5f);
        EXPECT_NEAR(top.uvs[i].y, p.z / planks::TileLength, 1e-5f);
    }
    // Fully lit in the middle, darker in the corners.
    const int middle = 40 * 65 + 32;
    ASSERT_EQ(top.positions[middle], Vector3(0.0f));
    EXPECT_FLOAT_EQ(top.colors[middle].r, 1.0f);
    EXPECT_LT(top.colors[0].r, 0.8f);
    // Every triangle faces up.
    const auto& t = top.submeshes[0];
    for (std::size_t i = 0; i < t.size(); i += 3) {
        const Vector3 n = glm::cross(top.positions[t[i + 1]] - top.positions[t[i]],
                                     top.positions[t[i + 2]] - top.positions[t[i]]);
        ASSERT_GT(n.y, 0.0f) << "triangle " << i / 3;
    }
}

// A table far larger than its darkening keeps the grid only in the middle: the evenly dark rest is
// a few large triangles that still cover every bit of the top exactly once, facing up, with no
// vertex lighter than the far edge outside the grid.
TEST(PlanksTest, AWideTableTopIsCoveredByFewTrianglesPastItsDarkening) {
    const Vector2 half(16.0f, 20.0f);
    const MeshBuilder top = TableTop(half);
    EXPECT_LT(top.VertexCount(), 65 * 81 / 3);
    double area = 0.0;
    const auto& t = top.submeshes[0];
    for (std::size_t i = 0; i < t.size(); i += 3) {
        const Vector3 n = glm::cross(top.positions[t[i + 1]] - top.positions[t[i]],
                                     top.positions[t[i + 2]] - top.positions[t[i]]);
        ASSERT_GT(n.y, 0.0f) << "triangle " << i / 3;
        area += 0.5 * n.y;
    }
    EXPECT_NEAR(area, 4.0 * half.x * half.y, 1e-3);
    float darkest = 1.0f;
    for (const Color& c : top.colors)
        darkest = std::min(darkest, c.r);
    for (int i = 0; i < top.VertexCount(); ++i) {
        const Vector3& p = top.positions[i];
        ASSERT_LE(std::abs(p.x), half.x + 1e-4f);
        ASSERT_LE(std::abs(p.z), half.y + 1e-4f);
        if (std::abs(p.x) >= half.x - 1e-4f || std::abs(p.z) >= half.y - 1e-4f) {
            EXPECT_EQ(top.colors[i].r, darkest) << "vertex " << i;
        }
    }
}

TEST(ValueNoiseTest, StaysInRangeRepeatsAlongItsPeriodAndIsContinuous) {
    for (int seed : {1, 17, 1234}) {
        for (int period : {4, 36}) {
            for (float x = -3.0f; x < 3.0f; x += 0.37f)
                for (float y = -2.0f; y < 6.0f; y += 0.29f) {
                    for (float v : {noise::Noise(x, y, period, seed), noise::Fbm(x, y, period, seed)}) {
                        ASSERT_GE(v, 0.0f);
                        ASSERT_LE(v, 1.0f);
                    }
                    ASSERT_NEAR(noise::Noise(x, y + static_cast<float>(period), period, seed),
                                noise::Noise(x, y, period, seed), 1e-5f);
                    ASSERT_NEAR(noise::Fbm(x, y + static_cast<float>(period), period, seed),
                                noise::Fbm(x, y, period, seed), 1e-5f);
                    // A small step makes a small change (no jump at the lattice lines).
                    ASSERT_NEAR(noise::Noise(x + 1e-3f, y, period, seed), noise::Noise(x, y, period, seed),
                                0.01f);
                }
        }
    }
    // The seed matters.
    EXPECT_NE(noise::Hash01(3, 4, 1), noise::Hash01(3, 4, 2));
}

} // namespace
} // namespace jm
