#include "game/art/ProfileSweep.h"

#include "ArtChecks.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace jm {
namespace {

// Signed distance to a rectangle of half size `half` with corners rounded by `radius`.
float RoundedBoxDistance(const Vector2& p, const Vector2& half, float radius) {
    const Vector2 q = glm::abs(p) - half + Vector2(radius);
    return glm::length(glm::max(q, Vector2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

struct PathCase {
    Vector2 half;
    float radius;
    int segments;
};

TEST(ProfileSweepTest, RoundedRectsGrowAlongTheirNormalsAndRunCounterClockwise) {
    const PathCase cases[] = {{{1.43f, 1.43f}, 0.24f, 8}, {{0.2f, 0.2f}, 0.2f, 8}, {{1.6f, 0.12f}, 0.0f, 1}};
    for (const PathCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "half " << c.half.x << " x " << c.half.y << ", radius " << c.radius);
        const std::vector<PathPoint> path = RoundedRect(c.half, c.radius, c.segments);
        ASSERT_EQ(path.size(), 4u * (c.segments + 1));
        float area = 0.0f;
        for (std::size_t i = 0; i < path.size(); ++i) {
            const PathPoint& p = path[i];
            ASSERT_NEAR(glm::length(p.normal), 1.0f, 1e-5f);
            ASSERT_NEAR(RoundedBoxDistance(p.position, c.half, c.radius), 0.0f, 1e-5f);
            // Grown or shrunk by d, the path is the outline of the grown or shrunk shape.
            for (float d : {-std::min(c.radius, 0.1f), 0.05f}) {
                ASSERT_NEAR(RoundedBoxDistance(p.position + p.normal * d, c.half + Vector2(d), c.radius + d),
                            0.0f, 1e-5f);
            }
            if (i > 0) {
                ASSERT_NEAR(p.distance - path[i - 1].distance, glm::length(p.position - path[i - 1].position),
                            1e-5f);
            }
            const Vector2& q = path[(i + 1) % path.size()].position;
            area += p.position.x * q.y - q.x * p.position.y;
        }
        EXPECT_GT(area, 0.0f); // counter-clockwise seen from above (x, z as x, y)
    }
}

TEST(ProfileSweepTest, ASweptWallFacesOutOfTheSolid) {
    // A wall 0.1 thick and 0.2 tall with square edges: up the outside, across the top, down inside.
    const ProfilePoint wall[] = {
        {0.0f, 0.0f, true}, {0.0f, 0.2f, true}, {-0.1f, 0.2f, true}, {-0.1f, 0.0f, true}};
    const std::vector<PathPoint> path = RoundedRect(Vector2(1.0f), 0.2f, 4);
    MeshBuilder m;
    Sweep(
        m, path, wall, [](float, float y) { return Color(y, y, y, 1.0f); }, 2.0f);
    test::ExpectWellFormed(m, "wall");
    // Two rings at each inner crease, one at each end: six rings round the path.
    ASSERT_EQ(m.VertexCount(), 6 * static_cast<int>(path.size()));
    for (int i = 0; i < m.VertexCount(); ++i) {
        const Vector3& p = m.positions[i];
        const Vector3& n = m.normals[i];
        const Vector2 outwards = glm::normalize(Vector2(p.x, p.z));
        const float along = glm::dot(Vector2(n.x, n.z), outwards);
        const bool outside = RoundedBoxDistance(Vector2(p.x, p.z), Vector2(1.0f), 0.2f) > -0.05f;
        if (n.y > 0.5f) {
            EXPECT_NEAR(p.y, 0.2f, 1e-6f) << "the top faces up";
        } else if (outside) {
            EXPECT_GT(along, 0.5f) << "the outside faces away from the middle";
        } else {
            EXPECT_LT(along, -0.5f) << "the inside faces the middle";
        }
        EXPECT_FLOAT_EQ(m.colors[i].r, p.y); // shaded by its place in the cross-section
    }
    // u runs along the path, in world units times the scale.
    EXPECT_NEAR(m.uvs[path.size() - 1].x, path.back().distance * 2.0f, 1e-5f);
}

TEST(ProfileSweepTest, FillsCoverThePathFacingTheirSide) {
    const std::vector<PathPoint> path = RoundedRect(Vector2(1.0f, 0.6f), 0.3f, 6);
    const Color centre(1, 1, 1, 1), edge(0.5f, 0.5f, 0.5f, 1);
    for (bool up : {true, false})
        for (bool shaded : {true, false}) {
            SCOPED_TRACE(testing::Message() << (up ? "up" : "down") << (shaded ? ", shaded" : ", flat"));
            MeshBuilder m;
            Fill(m, path, -0.1f, 0.3f, up, centre, shaded ? edge : centre);
            test::ExpectWellFormed(m, "fill");
            // The centre and rings towards the rim: four when shaded, only the rim when flat.
            const int rings = shaded ? 4 : 1;
            ASSERT_EQ(m.VertexCount(), 1 + rings * static_cast<int>(path.size()));
            EXPECT_EQ(m.submeshes[0].size(), 3 * path.size() * (2 * rings - 1));
            for (int i = 0; i < m.VertexCount(); ++i) {
                EXPECT_EQ(m.normals[i], Vector3(0, up ? 1.0f : -1.0f, 0));
                EXPECT_FLOAT_EQ(m.positions[i].y, 0.3f);
            }
            // The rim is the path shrunk by 0.1, in the edge colour; the centre keeps its own.
            const int rim = 1 + (rings - 1) * static_cast<int>(path.size());
            for (std::size_t j = 0; j < path.size(); ++j) {
                const Vector3& p = m.positions[rim + j];
                EXPECT_NEAR(RoundedBoxDistance(Vector2(p.x, p.z), Vector2(0.9f, 0.5f), 0.2f), 0.0f, 1e-5f);
                EXPECT_EQ(m.colors[rim + j], shaded ? edge : centre);
            }
            EXPECT_EQ(m.colors[0], centre);
        }
}

} // namespace
} // namespace jm
