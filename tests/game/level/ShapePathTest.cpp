/*
 * Exercises polygon outlines from text to triangles: parsing and its refusals, flattening of
 * curves, the self-crossing check, containment, overlap and distance, turning, and finally hull,
 * simplifying, resampling and triangulation. Outlines come either from path text through the
 * parser or straight from corner lists, which skip the parser's limits. The tests share no state,
 * so they run in any order. Expected values follow from simple geometry, so a failure can be
 * checked by hand.
 */
#include "game/level/ShapePath.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace jm {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a refused
// parse the test therefore carries on with whatever shape was left, and the first failure logged,
// with the parser's reason, is the one to read.
ShapePath MustParse(const std::string& text) {
    ShapePath shape;
    std::string error;
    EXPECT_TRUE(ShapePath::Parse(text, shape, error)) << text << ": " << error;
    return shape;
}

// Takes the lowest x and y and the side length, and lists the corners counter-clockwise, so the
// winding already matches what the parser produces.
ShapePath Square(float x0, float y0, float size) {
    return ShapePath({{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}});
}

TEST(ShapePathTest, ParsesLinesIntoACounterClockwisePolygon) {
    // Written clockwise; comes out counter-clockwise with the closing point not repeated.
    const ShapePath s = MustParse("M 0 0 L 0 1 L 2 1 L 2 0 L 0 0 Z");
    // The text names five points, the last equal to the first, so four remain.
    ASSERT_EQ(s.Size(), 4u);
    EXPECT_GT(ShapePath::SignedArea(s.Points()), 0.0f);
    EXPECT_FLOAT_EQ(s.Area(), 2.0f);
    EXPECT_FLOAT_EQ(s.Perimeter(), 6.0f);
    EXPECT_EQ(s.Bounds().min, Vector2(0, 0));
    EXPECT_EQ(s.Bounds().max, Vector2(2, 1));
    EXPECT_NEAR(s.Centroid().x, 1.0f, 1e-6f);
    EXPECT_NEAR(s.Centroid().y, 0.5f, 1e-6f);
}

TEST(ShapePathTest, RelativeShortAndRepeatedCommandsMeanTheSameSquare) {
    // In the last form a sign or a letter ends a number without any space: "+0-0" reads as the two
    // numbers 0 and 0, and "L.0" as a command followed by 0.
    const char* forms[] = {
        "M 0 0 L 1 0 L 1 1 L 0 1 Z",
        "M0,0 1,0 1,1 0,1z",          // implicit L after M, commas
        "m 0 0 l 1 0 l 0 1 l -1 0 z", // relative
        "M 0 0 H 1 V 1 H 0 Z",        // horizontal / vertical
        "M 0 0 h 1 v 1 h -1 Z",
        "M+0-0L1e0 0L1 1.0L.0 1Z", // number forms
    };
    for (const char* text : forms) {
        const ShapePath s = MustParse(text);
        EXPECT_EQ(s.Size(), 4u) << text;
        EXPECT_NEAR(s.Area(), 1.0f, 1e-6f) << text;
        EXPECT_EQ(s.Bounds().min, Vector2(0, 0)) << text;
        EXPECT_EQ(s.Bounds().max, Vector2(1, 1)) << text;
    }
}

TEST(ShapePathTest, CurvesAreFlattenedWithinTheTolerance) {
    // A circle of radius 1 from four cubic quarter arcs.
    const float k = 0.5522847f;
    // Each S leaves out its first control point, which is the previous one mirrored in the current
    // point. After the first arc, (k, 1) mirrored in (0, 1) gives (-k, 1). A wrong reflection
    // would bend the later arcs off the circle.
    const std::string circle = "M 1 0 C 1 " + std::to_string(k) + " " + std::to_string(k) + " 1 0 1 S -1 " +
                               std::to_string(k) + " -1 0 S " + std::to_string(-k) + " -1 0 -1 S 1 " +
                               std::to_string(-k) + " 1 0 Z";
    for (float tolerance : {0.01f, 0.001f}) {
        ShapePath s;
        std::string error;
        ASSERT_TRUE(ShapePath::Parse(circle, s, error, tolerance)) << error;
        // The chords cut inside the circle, so the area falls short. A chord that strays 0.01 from
        // a unit circle spans an angle whose square is about 0.08, which loses about Pi * 0.08 / 6
        // = 0.042, just within the 0.05 allowed.
        EXPECT_NEAR(s.Area(), Pi, 0.05f);
        for (const Vector2& p : s.Points())
            EXPECT_NEAR(glm::length(p), 1.0f, 0.001f);
        // Every chord's midpoint stays within the tolerance of the curve.
        for (size_t i = 0; i < s.Size(); ++i) {
            // The modulo brings in the closing edge from the last point back to the first. As the
            // ends lie on the unit circle, one minus the midpoint's length is the chord's greatest
            // distance from the arc.
            const Vector2 mid = (s.Points()[i] + s.Points()[(i + 1) % s.Size()]) * 0.5f;
            EXPECT_LE(1.0f - glm::length(mid), tolerance + 1e-4f);
        }
    }
    ShapePath coarse, fine;
    std::string error;
    // The results can go unchecked here, as the loop above has already asserted that the same text
    // parses at both tolerances.
    ShapePath::Parse(circle, coarse, error, 0.01f);
    ShapePath::Parse(circle, fine, error, 0.001f);
    EXPECT_GT(fine.Size(), coarse.Size());

    // A quadratic and its smooth continuation: the parabola's peak is at half the control height.
    const ShapePath q = MustParse("M 0 0 Q 1 2 2 0 T 4 0 L 4 -3 L 0 -3 Z");
    // At the middle of the first curve y is 0.5 * 2 = 1. T mirrors the control point (1, 2) in (2,
    // 0) to (3, -2), so the second curve dips only to -1 and the minimum of -3 comes from the
    // straight lines.
    EXPECT_NEAR(q.Bounds().max.y, 1.0f, 0.003f);
    EXPECT_NEAR(q.Bounds().min.y, -3.0f, 1e-6f);
}

TEST(ShapePathTest, MalformedPathsAreReportedWithTheirReason) {
    struct Case {
        const char* text;
        // Only a part of the message is matched, so wording around it may change. Character
        // positions count from one: in the case with 'x', that letter has 14 characters before it
        // and is reported at 15.
        const char* expected;
    };
    const Case cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"L 0 0 L 1 0 L 1 1 Z", "must start with M"},
        {"0 0 L 1 0 L 1 1 Z", "must start with M"},
        {"M 0 0 L 1 0 L 1 1", "closed with Z"},
        {"M 0 0 L 1 0 L x 1 Z", "at character 15: expected a number"},
        {"M 0 0 L 1 0 L 1 Z", "expected a number"},
        {"M 0 0 C 1 0 1 1 Z", "expected a number"},
        {"M 0 0 L 1 0 L 1 1 Z M 2 2 L 3 2 L 3 3 Z", "nothing may follow Z"},
        {"M 0 0 L 1 0 M 1 1 L 0 1 Z", "a second M"},
        {"M 0 0 A 1 1 0 0 1 1 1 Z", "arcs"},
        {"M 0 0 L 1 0 K 1 1 Z", "unknown command 'K'"},
        {"M 0 0 L nan 0 L 1 1 Z", "expected a number"},
        {"M 0 0 L 1e999 0 L 1 1 Z", "expected a number"},
        {"M 0 0 L 1 0 Z", "at least three"},
        {"M 0 0 L 1 0 L 2 0 Z", "no area"},
        {"M 0 0 L 2 2 L 2 0 L 0 1 Z", "crosses itself"}, // a bow tie
        {"M 0 0 L 2 0 L 2 2 L 1 -1 L 0 2 Z", "crosses itself"},
        // Beyond the limits that keep meshing cheap (a 200 x 200 square once hung start-up, 1e38
        // ran out of memory).
        {"M -100 -100 L 100 -100 L 100 100 L -100 100 Z", "outside the mould's 4 units"},
        {"M 0 0 l 3 0 l 3 0 l 0 1 Z", "the point (6, 0) lies outside"},
        {"M -1e38 -1e38 L 1e38 -1e38 L 1e38 1e38 Z", "at character 3: the number is far too large"},
        {"M 0 0 C 1000 1000 -1000 1000 1 0 Z", "a curve of the outline reaches outside"},
    };
    for (const Case& c : cases) {
        // Starts as a real square so that the Empty check below proves a failed parse clears the
        // output instead of leaving the old shape in it.
        ShapePath s = Square(5, 5, 1);
        std::string error;
        EXPECT_FALSE(ShapePath::Parse(c.text, s, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << "'" << c.text << "' gave: " << error;
        EXPECT_TRUE(s.Empty()) << c.text;
    }
}

TEST(ShapePathTest, LongPathsAndManyPointsAreRefused) {
    std::string error;
    ShapePath s;
    // Trailing blanks count towards the limit: the 19 characters of the triangle are what take the
    // text over it. The message below spells out 20000, so a change to the constant needs a change
    // here too.
    std::string tooLong = "M 0 0 L 1 0 L 1 1 Z" + std::string(ShapePath::kMaxTextLength, ' ');
    EXPECT_FALSE(ShapePath::Parse(tooLong, s, error));
    EXPECT_NE(error.find("at most 20000 are allowed"), std::string::npos) << error;
    // Wiggly curves at a fine tolerance: each flattens into up to 1024 chords.
    std::string wiggles = "M 0 0";
    // Each wiggle moves 0.03 to the right, so 64 of them end at x = 1.92, where the next line
    // drops straight down. The control points stay within 4 units, leaving the point count as the
    // reason for refusal. An average of just over 64 chords a curve is enough to pass 4096.
    for (int i = 0; i < 64; ++i)
        wiggles += " c 0 3.9 0.03 -3.9 0.03 0";
    wiggles += " L 1.92 -3 L 0 -3 Z";
    EXPECT_FALSE(ShapePath::Parse(wiggles, s, error, 1e-6f));
    EXPECT_NE(error.find("more than 4096 points"), std::string::npos) << error;
}

// The crossing check sweeps edges by x; a crossing between far-apart edges of a long outline and a
// clean outline of thousands of points must both come out right.
TEST(ShapePathTest, SelfCrossingsAreFoundAmongThousandsOfPoints) {
    // Builds a row of teeth of height 1 along y = 0 and closes it below at y = -1. The valleys
    // stop at 0.01, clear of the base line. With 1500 teeth it passes 1 + 3 * 1500 + 3 = 4504
    // points to the constructor, more than the parser would let through. With crossLast the two
    // final edges run through (1.5, 1.5) and slice many teeth.
    auto comb = [](int teeth, bool crossLast) {
        std::vector<Vector2> points{{0, 0}};
        const float w = 3.0f / static_cast<float>(teeth);
        for (int i = 0; i < teeth; ++i) {
            const float x = static_cast<float>(i) * w;
            points.push_back({x + 0.25f * w, 1.0f});
            points.push_back({x + 0.5f * w, 1.0f});
            points.push_back({x + 0.75f * w, 0.01f});
        }
        points.push_back({3, 0});
        points.push_back({3, -1});
        points.push_back(crossLast ? Vector2(1.5f, 1.5f) : Vector2(0, -1)); // cuts through the teeth
        return ShapePath(points);
    };
    const ShapePath clean = comb(1500, false);
    EXPECT_GT(clean.Size(), 4000u);
    EXPECT_TRUE(clean.IsSimple());
    EXPECT_FALSE(comb(1500, true).IsSimple());
}

TEST(ShapePathTest, ContainsAndDistanceOnAConcaveShape) {
    // An L: the notch at the top right is outside.
    const ShapePath l({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_TRUE(l.Contains({0.5f, 0.5f}));
    EXPECT_TRUE(l.Contains({0.5f, 1.5f}));
    EXPECT_FALSE(l.Contains({1.5f, 1.5f}));
    EXPECT_FALSE(l.Contains({-0.1f, 0.5f}));
    EXPECT_TRUE(l.Contains({2.0f, 0.5f})); // on the boundary counts as inside
    // The distance is unsigned: a point inside and one in the notch, each half a unit from its
    // nearest edge, both give 0.5.
    EXPECT_NEAR(l.DistanceToBoundary({0.5f, 0.5f}), 0.5f, 1e-6f);
    EXPECT_NEAR(l.DistanceToBoundary({1.5f, 1.5f}), 0.5f, 1e-6f);
    EXPECT_TRUE(l.IsSimple());
    EXPECT_FLOAT_EQ(l.Area(), 3.0f);
}

TEST(ShapePathTest, OverlapAndDistanceBetweenPolygons) {
    const ShapePath a = Square(0, 0, 1);
    struct Case {
        ShapePath b;
        bool overlaps;
        float distance;
    };
    // Overlapping means sharing area, so touching along an edge or at a corner does not count,
    // though the distance is 0 there as well. The same square and the diamond are the hard cases:
    // no edges properly cross and no corner lies strictly inside the other shape, yet the areas
    // coincide.
    const Case cases[] = {
        {Square(2, 0, 1), false, 1.0f},                                        // apart
        {Square(1, 0, 1), false, 0.0f},                                        // sharing an edge
        {Square(1, 1, 1), false, 0.0f},                                        // sharing a corner
        {Square(1.02f, 0.3f, 1), false, 0.02f},                                // a small gap
        {Square(0.5f, 0.5f, 1), true, 0.0f},                                   // crossing edges
        {Square(0.25f, 0.25f, 0.5f), true, 0.0f},                              // inside
        {Square(-1, -1, 3), true, 0.0f},                                       // around
        {Square(0, 0, 1), true, 0.0f},                                         // the same square
        {ShapePath({{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}}), true, 0.0f}, // corners on the edges
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(a.Overlaps(cases[i].b), cases[i].overlaps) << "case " << i;
        // Asked both ways round, since a shape inside another has to be noticed from either side.
        EXPECT_EQ(cases[i].b.Overlaps(a), cases[i].overlaps) << "case " << i;
        EXPECT_NEAR(a.Distance(cases[i].b), cases[i].distance, 1e-5f) << "case " << i;
    }
    // Interlocking concave shapes that do not overlap: a U and a block sitting in its notch.
    const ShapePath u({{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    // The notch spans x from 1 to 2 above y = 1, which leaves a gap of 0.1 on three sides of the
    // block. Bounding boxes or hulls would report an overlap here. Moved down by 0.2, the block's
    // bottom reaches 0.9 and cuts into the base of the U.
    const ShapePath plug({{1.1f, 1.1f}, {1.9f, 1.1f}, {1.9f, 3}, {1.1f, 3}});
    EXPECT_FALSE(u.Overlaps(plug));
    EXPECT_NEAR(u.Distance(plug), 0.1f, 1e-5f);
    EXPECT_TRUE(u.Overlaps(plug.Translated({0, -0.2f})));
}

TEST(ShapePathTest, TransformedTurnsLikeATransformOnTheTable) {
    // A transform turned 90 degrees about y maps world +x to -z and +z to +x.
    const ShapePath s = Square(0, 0, 1).Transformed(90.0f, {10, 20});
    // The turn comes first, about the origin, and then the shift. A point (x, y) goes to (y, -x),
    // so the unit square covers 0 to 1 by -1 to 0, and adding (10, 20) gives 10 to 11 by 19 to 20.
    const Bounds2 b = s.Bounds();
    EXPECT_NEAR(b.min.x, 10.0f, 1e-5f);
    EXPECT_NEAR(b.max.x, 11.0f, 1e-5f);
    EXPECT_NEAR(b.min.y, 19.0f, 1e-5f);
    EXPECT_NEAR(b.max.y, 20.0f, 1e-5f);
    EXPECT_GT(ShapePath::SignedArea(s.Points()), 0.0f);
    EXPECT_NEAR(s.Area(), 1.0f, 1e-5f);
    // Ties the 2D turn to the engine's own rotation, so the footprint of a piece and its transform
    // cannot drift apart in sign.
    const Quaternion q = QuaternionFromEuler({0, 90, 0});
    const Vector3 moved = q * Vector3(1, 0, 0);
    EXPECT_NEAR(moved.z, -1.0f, 1e-6f);
}

TEST(ShapePathTest, HullSimplifyResampleAndTriangulate) {
    // A star-like concave outline from a curve-heavy path.
    const ShapePath s = MustParse("M 0 1 Q 0.2 0.2 1 0 Q 0.2 -0.2 0 -1 Q -0.2 -0.2 -1 0 Q -0.2 0.2 0 1 Z");
    // Only the four tips survive, as the curves between them bend inwards. They form a diamond
    // with diagonals of 2, so the area is 2 * 2 / 2 = 2.
    const ShapePath hull = s.ConvexHull();
    EXPECT_EQ(hull.Size(), 4u);
    EXPECT_NEAR(hull.Area(), 2.0f, 1e-5f);
    for (const Vector2& p : s.Points())
        EXPECT_TRUE(hull.Contains(p));

    const ShapePath simple = s.Simplified(0.02f);
    EXPECT_LT(simple.Size(), s.Size());
    EXPECT_TRUE(simple.IsSimple());
    // Measured from the original points to the simplified outline, because dropped points are
    // where the shape could have strayed.
    for (const Vector2& p : s.Points())
        EXPECT_LE(simple.DistanceToBoundary(p), 0.02f + 1e-5f);

    const ShapePath even = s.Resampled(0.05f);
    EXPECT_TRUE(even.IsSimple());
    for (size_t i = 0; i < even.Size(); ++i) {
        const float edge = glm::length(even.Points()[(i + 1) % even.Size()] - even.Points()[i]);
        // Edges may exceed the requested 0.05 somewhat, since the sharp tips must be kept as
        // points and the spacing has to fit between them.
        EXPECT_LT(edge, 0.08f);
    }
    for (const Vector2& tip : {Vector2(0, 1), Vector2(1, 0), Vector2(0, -1), Vector2(-1, 0)}) {
        bool kept = false;
        for (const Vector2& p : even.Points())
            kept = kept || glm::length(p - tip) < 1e-5f;
        EXPECT_TRUE(kept) << "corner " << tip.x << "," << tip.y;
    }

    for (const ShapePath* shape : {&s, &simple, &even}) {
        std::vector<uint32_t> tris;
        ASSERT_TRUE(shape->Triangulate(tris));
        // A simple polygon of n points splits into n - 2 triangles when no points are added.
        EXPECT_EQ(tris.size(), 3 * (shape->Size() - 2));
        float area = 0.0f;
        for (size_t t = 0; t < tris.size(); t += 3) {
            const Vector2 a = shape->Points()[tris[t]], b = shape->Points()[tris[t + 1]],
                          c = shape->Points()[tris[t + 2]];
            // Twice the signed area, positive for a counter-clockwise triangle. Checking each sign
            // matters because a flipped triangle could otherwise cancel an overlap in the sum and
            // leave the total looking right.
            const float doubled = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            EXPECT_GT(doubled, 0.0f);
            area += doubled * 0.5f;
        }
        EXPECT_NEAR(area, shape->Area(), 1e-4f);
    }
}

TEST(ShapePathTest, TriangulatesStraightEdgesWithManyCollinearPoints) {
    // A rectangle with points along its edges (what resampling makes of a gift box).
    const ShapePath box = Square(0, 0, 1).Resampled(0.1f);
    // A perimeter of 4 at a spacing of 0.1 gives 40 points, and so 38 triangles.
    EXPECT_EQ(box.Size(), 40u);
    std::vector<uint32_t> tris;
    ASSERT_TRUE(box.Triangulate(tris));
    EXPECT_EQ(tris.size(), 3u * 38u);
    for (size_t t = 0; t < tris.size(); t += 3) {
        const Vector2 a = box.Points()[tris[t]], b = box.Points()[tris[t + 1]], c = box.Points()[tris[t + 2]];
        // The points sit on a 0.1 grid, so a real triangle gives at least about 0.01 here, while
        // three points on one side give zero apart from rounding. The small threshold rejects such
        // flat triangles even when rounding makes them slightly positive.
        EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 1e-6f);
    }
}

} // namespace
} // namespace jm
