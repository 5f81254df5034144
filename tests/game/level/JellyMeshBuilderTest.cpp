/*
 * Turns outlines into jelly geometry and checks the result by measurement: closed surfaces,
 * outward winding, normals, texture coordinates, heights and colliders. Path text goes through
 * Parse into a ShapePath, a default-constructed JellyMeshBuilder makes a JellyPieceGeometry of it,
 * and ExpectClosedAndConsistent judges the jelly, its low-detail list and both collider meshes by
 * the same edge count. The parameterised suite runs once per entry of kShapes; the single tests
 * after it pick a shape from that table by index or make their own outline. In the meshes x and z
 * are offsets from the piece's centre and y is height.
 */
#include "game/level/JellyMeshBuilder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>

namespace jm {
namespace {

// A bad path is recorded as a failure but does not stop the test, since a fatal ASSERT cannot be
// used in a function that returns a value.
ShapePath Parse(const std::string& text) {
    ShapePath shape;
    std::string error;
    EXPECT_TRUE(ShapePath::Parse(text, shape, error)) << error;
    return shape;
}

// Shapes that stress the builder: round, boxy with long straight edges, concave, thin, spiky, tiny.
struct ShapeCase {
    // Becomes the last part of the test's name, with spaces turned into underscores.
    const char* name;
    const char* path;
};
// The order matters: tests further down take the box as entry 1 and the stem as entry 3.
const ShapeCase kShapes[] = {
    {"circle",
     "M 1 0 C 1 0.55 0.55 1 0 1 C -0.55 1 -1 0.55 -1 0 C -1 -0.55 -0.55 -1 0 -1 C 0.55 -1 1 -0.55 1 0 Z"},
    {"box", "M -0.9 -0.6 L 0.9 -0.6 L 0.9 0.6 L -0.9 0.6 Z"},
    {"banana",
     "M -1 0.3 C -0.6 -0.7 0.6 -0.7 1 0.3 C 0.9 0.35 0.85 0.35 0.8 0.3 C 0.4 -0.3 -0.4 -0.3 -0.8 0.3 C "
     "-0.85 0.35 -0.9 0.35 -1 0.3 Z"},
    {"stem", "M 0.3 0.1 L 0.36 0.1 Q 0.4 0.5 0.7 0.9 L 0.66 0.94 Q 0.33 0.5 0.3 0.1 Z"},
    {"star",
     "M 0 1 L 0.22 0.31 L 0.95 0.31 L 0.36 -0.12 L 0.59 -0.81 L 0 -0.38 L -0.59 -0.81 L -0.36 -0.12 L "
     "-0.95 0.31 L -0.22 0.31 Z"},
    {"cat head",
     "M -0.8 -0.5 C -0.9 0 -0.85 0.3 -0.7 0.5 L -0.75 1 L -0.35 0.7 C -0.1 0.78 0.1 0.78 0.35 0.7 L "
     "0.75 1 L 0.7 0.5 C 0.85 0.3 0.9 0 0.8 -0.5 C 0.4 -0.8 -0.4 -0.8 -0.8 -0.5 Z"},
    {"cherry",
     "M 0.1 0 C 0.1 0.06 0.06 0.1 0 0.1 C -0.06 0.1 -0.1 0.06 -0.1 0 C -0.1 -0.06 -0.06 -0.1 0 -0.1 C "
     "0.06 -0.1 0.1 -0.06 0.1 0 Z"},
};

class JellyMeshShapes : public ::testing::TestWithParam<ShapeCase> {};

// Each directed edge once and its reverse once: a closed surface, consistently wound.
void ExpectClosedAndConsistent(const JellyMeshData& mesh, const std::string& what) {
    // A fatal check, because the loop reads three indices at a time. It leaves this helper only;
    // the calling test carries on.
    ASSERT_EQ(mesh.indices.size() % 3, 0u) << what;
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size()) << what;
    ASSERT_EQ(mesh.uvs.size(), mesh.positions.size()) << what;
    // Counts each edge by direction. Triangles (0,1,2) and (2,1,3) share an edge as 1-2 and 2-1,
    // which pair up; their other four edges stay open. Had the second been wound (1,2,3), edge 1-2
    // would count twice.
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    int degenerate = 0;
    double volume = 0.0;
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        ASSERT_LT(std::max({a, b, c}), mesh.positions.size()) << what;
        const glm::dvec3 pa(mesh.positions[a]), pb(mesh.positions[b]), pc(mesh.positions[c]);
        // The cross product's length is twice the triangle's area, so this catches slivers and
        // repeated corners.
        if (glm::length(glm::cross(pb - pa, pc - pa)) < 1e-9) ++degenerate;
        // Signed volume of the tetrahedron between the origin and the triangle. Over a closed
        // surface the parts outside the body cancel, so the sum is the enclosed volume wherever
        // the origin lies.
        volume += glm::dot(pa, glm::cross(pb, pc)) / 6.0;
        ++directed[{a, b}];
        ++directed[{b, c}];
        ++directed[{c, a}];
    }
    EXPECT_EQ(degenerate, 0) << what;
    int open = 0, doubled = 0;
    for (const auto& [edge, count] : directed) {
        if (count > 1) ++doubled;
        // find leaves the map as it is; operator[] would insert the missing reverse edge while the
        // loop walks the map.
        if (directed.find({edge.second, edge.first}) == directed.end()) ++open;
    }
    EXPECT_EQ(open, 0) << what << ": edges without a partner";
    EXPECT_EQ(doubled, 0) << what << ": edges used twice the same way";
    // A mesh turned inside out passes both edge counts, as all its edges are reversed together;
    // only the sign of the volume gives it away.
    EXPECT_GT(volume, 0.0) << what << ": triangles must face outwards";
    for (const Vector3& n : mesh.normals)
        ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << what;
}

// The same tetrahedron sum as in the closed-surface check, returned so that two index lists over
// the same vertices can be compared.
double Volume(const JellyMeshData& mesh) {
    double volume = 0.0;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const glm::dvec3 a(mesh.positions[mesh.indices[t]]), b(mesh.positions[mesh.indices[t + 1]]),
            c(mesh.positions[mesh.indices[t + 2]]);
        volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return volume;
}

TEST_P(JellyMeshShapes, BuildsAClosedRoundedJelly) {
    const ShapePath outline = Parse(GetParam().path);
    const JellyMeshBuilder builder;
    const JellyMeshSettings& s = builder.Settings();
    JellyPieceGeometry g;
    std::string error;
    ASSERT_TRUE(builder.Build(outline, g, error)) << error;
    const Bounds2 b = outline.Bounds();
    // Compared exactly: these are the outline's own bounds, not bounds measured on the resampled
    // mesh, which may fall slightly short.
    EXPECT_EQ(g.bounds.min, b.min);
    EXPECT_EQ(g.bounds.max, b.max);
    EXPECT_EQ(g.center, b.Center());

    const JellyMeshData& m = g.mesh;
    ExpectClosedAndConsistent(m, "mesh");
    EXPECT_GE(m.VertexCount(), 60u);
    EXPECT_LE(m.VertexCount(), 4000u);

    float minY = 1e9f, maxY = -1e9f;
    // Starts inside out, so the first vertex sets both corners.
    Bounds2 footprint{Vector2(1e9f), Vector2(-1e9f)};
    for (size_t i = 0; i < m.VertexCount(); ++i) {
        const Vector3& p = m.positions[i];
        // Back from piece to outline coordinates, where z plays the part of y. The stem spans x
        // 0.3 to 0.7 and y 0.1 to 0.94, so its centre is (0.5, 0.52) and a vertex at x -0.2, z
        // -0.42 stands over (0.3, 0.1).
        const Vector2 mould(p.x + g.center.x, p.z + g.center.y);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        footprint.min = glm::min(footprint.min, mould);
        footprint.max = glm::max(footprint.max, mould);
        // Every vertex stands over the outline, and its uv is the planar one over the bounds.
        ASSERT_TRUE(outline.Contains(mould) || outline.DistanceToBoundary(mould) < 2e-4f) << i;
        // For the box, 1.8 by 1.2 from (-0.9, -0.6), the point (0, 0.3) gives uv (0.5, 0.75).
        const Vector2 uv = (mould - b.min) / b.Size();
        ASSERT_NEAR(m.uvs[i].x, uv.x, 1e-4f);
        ASSERT_NEAR(m.uvs[i].y, uv.y, 1e-4f);
        ASSERT_GE(m.uvs[i].x, 0.0f);
        ASSERT_LE(m.uvs[i].x, 1.0f);
        ASSERT_GE(m.uvs[i].y, 0.0f);
        ASSERT_LE(m.uvs[i].y, 1.0f);
    }
    EXPECT_FLOAT_EQ(minY, 0.0f);
    EXPECT_LE(maxY, s.height + s.bulge + 1e-5f);
    EXPECT_GT(maxY, s.waistHeight);
    // The widest ring is the outline itself (evenly resampled, so curves lose a hair at their extremes).
    EXPECT_NEAR(footprint.min.x, b.min.x, 4e-3f);
    EXPECT_NEAR(footprint.max.x, b.max.x, 4e-3f);
    EXPECT_NEAR(footprint.min.y, b.min.y, 4e-3f);
    EXPECT_NEAR(footprint.max.y, b.max.y, 4e-3f);

    // Smooth normals agree with the faces around them: the top points up, the bottom down.
    int disagreeing = 0;
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vector3 a = m.positions[m.indices[t]], bb = m.positions[m.indices[t + 1]],
                      c = m.positions[m.indices[t + 2]];
        const Vector3 face = glm::normalize(glm::cross(bb - a, c - a));
        for (int k = 0; k < 3; ++k)
            if (glm::dot(face, m.normals[m.indices[t + k]]) < 0.0f) ++disagreeing;
    }
    // Counted per triangle corner, with under 2 % allowed: a mesh of 3000 indices may have 59
    // corners whose smoothed normal leans away from the face.
    EXPECT_LT(disagreeing, static_cast<int>(m.indices.size() / 50)) << disagreeing;

    // The low-detail list: a closed surface over the same vertices, holding the same jelly to within
    // a few percent (the rounded edges cut a little flatter: the most on the smallest pieces), in
    // clearly fewer triangles.
    JellyMeshData low = m;
    // Only the index list is swapped. Vertices the shorter list leaves out do no harm, as the
    // check does not ask that each one is used.
    low.indices = m.lowDetailIndices;
    ExpectClosedAndConsistent(low, "low-detail mesh");
    // Multiplies before the integer division: 1000 triangles allow at most 799.
    EXPECT_LT(low.TriangleCount(), m.TriangleCount() * 4 / 5);
    EXPECT_NEAR(Volume(low), Volume(m), 0.06 * Volume(m));

    ExpectClosedAndConsistent(g.tableHull, "table hull");
    ExpectClosedAndConsistent(g.placedCollider, "placed collider");
    // The fixed 16 leaves room on small meshes: 60 vertices allow a collider of up to 45.
    EXPECT_LT(g.placedCollider.VertexCount(), m.VertexCount() / 2 + 16);
    // The hull is convex and holds the whole outline.
    std::vector<Vector2> hullRing;
    // Picks the bottom ring by an exact zero and keeps the stored order, which therefore has to
    // run around the hull for the polygon below to make sense.
    for (const Vector3& p : g.tableHull.positions)
        if (p.y == 0.0f) hullRing.emplace_back(p.x + g.center.x, p.z + g.center.y);
    const ShapePath hull(hullRing);
    // Taking the convex hull of a polygon that is already convex drops no corner, so equal sizes
    // prove convexity.
    EXPECT_EQ(hull.ConvexHull().Size(), hull.Size());
    for (const Vector2& p : outline.Points())
        EXPECT_TRUE(hull.Contains(p) || hull.DistanceToBoundary(p) <= s.colliderTolerance + 1e-4f);

    // The footprint follows the outline closely, relative to the centre.
    const ShapePath foot = ShapePath(g.footprint).Translated(g.center);
    EXPECT_GT(ShapePath::SignedArea(g.footprint), 0.0f);
    // A boundary shifted by the tolerance all along changes the area by about tolerance times
    // perimeter; for the box that is 6 times the tolerance on an area of 2.16.
    EXPECT_NEAR(foot.Area(), outline.Area(), s.colliderTolerance * outline.Perimeter());
    for (const Vector2& p : outline.Points())
        EXPECT_LE(foot.DistanceToBoundary(p), s.colliderTolerance + 1e-4f);
    // A simple polygon of n corners splits into n - 2 triangles: 10 corners give 8 triangles and
    // 24 indices.
    EXPECT_EQ(g.footprintTriangles.size(), 3 * (g.footprint.size() - 2));

    // The outline strip lies flat inside the footprint and faces up.
    ASSERT_FALSE(g.placeOutline.indices.empty());
    for (const Vector3& p : g.placeOutline.positions) {
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_TRUE(foot.Contains(Vector2(p.x, p.z) + g.center));
    }
    for (size_t t = 0; t < g.placeOutline.indices.size(); t += 3) {
        const Vector3 a = g.placeOutline.positions[g.placeOutline.indices[t]];
        const Vector3 bb = g.placeOutline.positions[g.placeOutline.indices[t + 1]];
        const Vector3 c = g.placeOutline.positions[g.placeOutline.indices[t + 2]];
        // With y up, the order (0,0,0), (0,0,1), (1,0,0) gives a cross product of (0,1,0), which
        // faces up.
        EXPECT_GT(glm::cross(bb - a, c - a).y, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, JellyMeshShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                             std::string name = info.param.name;
                             // Test names may hold letters, digits and underscores, so "cat head"
                             // runs as cat_head.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(JellyMeshBuilderTest, TopIsFullHeightInsideAndRollsDownToTheOutline) {
    const ShapePath outline = Parse(kShapes[1].path); // the box
    const JellyMeshBuilder builder;
    const JellyMeshSettings& s = builder.Settings();
    JellyMeshData m;
    std::string error;
    const Vector2 center = outline.Bounds().Center();
    ASSERT_TRUE(builder.BuildJellyMesh(outline, center, outline.Bounds(), m, error)) << error;
    for (size_t i = 0; i < m.VertexCount(); ++i) {
        const Vector3& p = m.positions[i];
        const float d = outline.DistanceToBoundary(Vector2(p.x, p.z) + center);
        // Applies to all vertices this far in, so it also demands that the underside has none
        // there. Those between the outline and the rim's inner edge are not judged.
        if (d > s.rimWidth + 1e-3f) {
            EXPECT_GE(p.y, s.height - 1e-4f); // flat top with its slight bulge
        } else if (p.y >= s.waistHeight - 1e-5f && d < 1e-4f) {
            EXPECT_NEAR(p.y, s.waistHeight, 1e-5f); // the widest ring
        }
    }
    // The middle of a big piece bulges a little above the rim height.
    float middle = 0.0f;
    for (const Vector3& p : m.positions)
        if (std::fabs(p.x) < 0.1f && std::fabs(p.z) < 0.1f) middle = std::max(middle, p.y);
    // Half the bulge is enough, as no vertex has to sit exactly at the highest point.
    EXPECT_GT(middle, s.height + 0.5f * s.bulge);
}

TEST(JellyMeshBuilderTest, ThinPartsGetALowerRoundedRidgeInsteadOfCrossedRings) {
    const ShapePath outline = Parse(kShapes[3].path); // the stem, about 0.05 wide
    const JellyMeshBuilder builder;
    JellyPieceGeometry g;
    std::string error;
    ASSERT_TRUE(builder.Build(outline, g, error)) << error;
    float maxY = 0.0f;
    for (const Vector3& p : g.mesh.positions)
        maxY = std::max(maxY, p.y);
    EXPECT_LT(maxY, builder.Settings().height);
    // The ridge must still rise clearly above the widest ring, or the thin part would come out as
    // a flat strip.
    EXPECT_GT(maxY, builder.Settings().waistHeight + 0.05f);
}

TEST(JellyMeshBuilderTest, LargerPiecesGetMoreVerticesWithinBudget) {
    const JellyMeshBuilder builder;
    // Carries the last count into the next round, so the scales have to be listed from small to
    // large.
    size_t previous = 0;
    for (float scale : {0.2f, 0.6f, 1.3f}) {
        std::vector<Vector2> ring;
        for (int i = 0; i < 64; ++i) {
            const float a = 2.0f * Pi * i / 64.0f;
            ring.emplace_back(scale * std::cos(a), scale * std::sin(a));
        }
        JellyPieceGeometry g;
        std::string error;
        ASSERT_TRUE(builder.Build(ShapePath(ring), g, error)) << error;
        EXPECT_GT(g.mesh.VertexCount(), previous);
        EXPECT_LE(g.mesh.VertexCount(), 4000u);
        previous = g.mesh.VertexCount();
    }
}

TEST(JellyMeshBuilderTest, RejectsOutlinesThatAreNotSimplePolygons) {
    const JellyMeshBuilder builder;
    JellyPieceGeometry g;
    std::string error;
    EXPECT_FALSE(builder.Build(ShapePath(), g, error));
    EXPECT_FALSE(error.empty());
    // Emptied so that the message of the previous failure cannot satisfy the next check.
    error.clear();
    // The first and third edges cross at (2/3, 2/3). The two halves differ in size, so the signed
    // area is not zero and a test for zero area would miss the crossing.
    const ShapePath bowTie({{0, 0}, {2, 2}, {2, 0}, {0, 1}});
    EXPECT_FALSE(builder.Build(bowTie, g, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(g.mesh.positions.empty());
    // Outlines made from points skip the parser's limits; the builder keeps them (a 200 x 200 square
    // once took minutes and most of a gigabyte).
    for (float size : {200.0f, 1e38f}) {
        // At 1e38 the corners and the width of 2e38 still fit a float, but products of coordinates
        // overflow to infinity, so the limit has to hold without relying on a finite area.
        const ShapePath huge({{-size, -size}, {size, -size}, {size, size}, {-size, size}});
        error.clear();
        EXPECT_FALSE(builder.Build(huge, g, error)) << size;
        EXPECT_NE(error.find("within 4 units of the centre"), std::string::npos) << error;
        JellyMeshData mesh;
        // Called directly as well, since this entry point has to refuse the outline on its own and
        // not lean on Build.
        EXPECT_FALSE(builder.BuildJellyMesh(huge, {0, 0}, huge.Bounds(), mesh, error));
    }
}

} // namespace
} // namespace jm
