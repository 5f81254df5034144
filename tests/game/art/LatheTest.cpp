#include "game/art/Lathe.h"

#include "ArtChecks.h"

#include <cmath>
#include <gtest/gtest.h>

namespace jm {
namespace {

// A closed can: the bottom in from the rim, up the outside, over the top to the axis.
const ProfilePoint Can[] = {{0.0f, 0.0f, true}, {0.5f, 0.0f, true}, {0.5f, 1.0f, true}, {0.0f, 1.0f, true}};

TEST(LatheTest, ACanFacesOutOfItselfAllRoundOrOpenWhereTheSweepStops) {
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full turn" : "half turn");
        LatheOptions o = Segments(12);
        if (!full) o.sweep = Pi;
        MeshBuilder m;
        Lathe(m, Can, o);
        test::ExpectWellFormed(m, "can");
        EXPECT_TRUE(m.uvs.empty());
        // Six rings (two at each inner crease); a full turn shares its first column with its last.
        const int columns = full ? 12 : 13;
        ASSERT_EQ(m.VertexCount(), 6 * columns);
        EXPECT_EQ(m.submeshes[0].size(), 3u * 2u * 12u * 3u); // three bands of quads
        for (int i = 0; i < m.VertexCount(); ++i) {
            const Vector3& p = m.positions[i];
            const Vector3& n = m.normals[i];
            const float radius = glm::length(Vector2(p.x, p.z));
            if (std::abs(n.y) < 0.5f) {
                EXPECT_NEAR(radius, 0.5f, 1e-5f);
                EXPECT_GT(glm::dot(Vector2(n.x, n.z), Vector2(p.x, p.z)), 0.0f) << "the side faces out";
            } else {
                EXPECT_EQ(n.y > 0.0f, p.y > 0.5f) << "top up, bottom down";
            }
            if (!full) {
                EXPECT_GE(p.z, -1e-5f) << "half a turn from +x through +z";
            }
        }
    }
}

TEST(LatheTest, SquaredAndScaledCrossSectionsKeepNormalsAcrossTheSurface) {
    const ProfilePoint side[] = {{0.4f, 0.0f}, {0.4f, 1.0f}};
    LatheOptions o = Segments(32);
    o.squareness = 6.0f;
    o.scaleXZ = {1.5f, 0.5f};
    o.color = [](float y) { return Color(y, y, y, 1.0f); };
    MeshBuilder m;
    Lathe(m, side, o);
    test::ExpectWellFormed(m, "squared");
    for (int j = 0; j < 32; ++j) {
        // Round the outline the surface runs from one column to the next: the normals are square to it.
        const Vector3 a = m.positions[j], b = m.positions[(j + 1) % 32];
        EXPECT_LT(
            std::abs(glm::dot(glm::normalize(b - a), glm::normalize(m.normals[j] + m.normals[(j + 1) % 32]))),
            0.15f) // a wrong normal is off by far more than the chord's own error
            << "column " << j;
        EXPECT_LE(std::abs(a.x), 0.6f + 1e-5f);
        EXPECT_LE(std::abs(a.z), 0.2f + 1e-5f);
    }
    // Squared towards a rectangle: the column at 45 degrees reaches nearly into the corner.
    const Vector3 corner = m.positions[4];
    EXPECT_GT(corner.x / 0.6f, 0.85f);
    EXPECT_GT(corner.z / 0.2f, 0.85f);
    EXPECT_FLOAT_EQ(m.colors[32].r, 1.0f); // coloured by height
}

TEST(LatheTest, BoxesArcsAndDiscsHaveTheirShapes) {
    MeshBuilder box;
    AddBox(box, {1, 2, 3}, {0.2f, 0.4f, 0.6f});
    test::ExpectWellFormed(box, "box");
    ASSERT_EQ(box.VertexCount(), 24);
    for (int i = 0; i < 24; ++i) {
        const Vector3 d = glm::abs(box.positions[i] - Vector3(1, 2, 3));
        EXPECT_NEAR(d.x, 0.1f, 1e-6f);
        EXPECT_NEAR(d.y, 0.2f, 1e-6f);
        EXPECT_NEAR(d.z, 0.3f, 1e-6f);
        EXPECT_GT(glm::dot(box.normals[i], box.positions[i] - Vector3(1, 2, 3)), 0.0f);
    }

    std::vector<ProfilePoint> arc;
    EllipticArc(arc, 0.3f, 0.1f, 1.0f, 0.0f, 0.5f * Pi, 4);
    ASSERT_EQ(arc.size(), 5u);
    EXPECT_NEAR(arc.front().offset, 0.3f, 1e-6f);
    EXPECT_NEAR(arc.front().y, 1.0f, 1e-6f);
    EXPECT_NEAR(arc.back().offset, 0.0f, 1e-6f);
    EXPECT_NEAR(arc.back().y, 0.9f, 1e-6f);

    // A disc runs from the axis at its bottom, round its rim, back to the axis at its (domed) top,
    // and turns into a closed solid.
    const std::vector<ProfilePoint> disc = RoundedDisc(0.37f, 1.0f, 1.08f, 0.035f, 0.02f);
    EXPECT_EQ(disc.front().offset, 0.0f);
    EXPECT_EQ(disc.front().y, 1.0f);
    EXPECT_EQ(disc.back().offset, 0.0f);
    EXPECT_NEAR(disc.back().y, 1.1f, 1e-6f);
    for (const ProfilePoint& p : disc)
        EXPECT_LE(p.offset, 0.37f + 1e-6f);
    MeshBuilder solid;
    Lathe(solid, disc, Segments(24));
    test::ExpectWellFormed(solid, "disc");
}

} // namespace
} // namespace jm
