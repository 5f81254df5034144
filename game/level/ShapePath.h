#pragma once
// Piece outlines. A level names each piece's shape as a path string in mould coordinates
// ("M 0 0 C ... Z", x right, y up), which is flattened here into a closed polygon; the polygon
// queries serve the mesh builder and the content checks (area, bounds, containment, overlap).

#include "engine/math/Math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jm {

// Axis-aligned rectangle in the plane.
struct Bounds2 {
    Vector2 min{0.0f, 0.0f};
    Vector2 max{0.0f, 0.0f};

    Vector2 Center() const { return (min + max) * 0.5f; }
    Vector2 Size() const { return max - min; }
    bool Contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool Contains(const Bounds2& b) const { return Contains(b.min) && Contains(b.max); }
    bool Intersects(const Bounds2& b) const {
        return min.x <= b.max.x && b.min.x <= max.x && min.y <= b.max.y && b.min.y <= max.y;
    }
};

// A closed polygon without a repeated closing point, kept counter-clockwise.
// Every query assumes a simple polygon (Parse guarantees one; IsSimple checks others).
class ShapePath {
public:
    // Largest distance allowed between a curve and the chords that replace it (mould units).
    static constexpr float kDefaultTolerance = 0.002f;
    // Limits of a parsed outline, which bound what every later step (meshing, checks) costs: the
    // path's length in characters, its flattened points, and how far any point may lie from the
    // mould's centre (mould units; the authored pieces stay within about 1.3).
    static constexpr size_t kMaxTextLength = 20000;
    static constexpr size_t kMaxPoints = 4096;
    static constexpr float kMaxCoordinate = 4.0f;

    ShapePath() = default;
    // Takes the points as they are, drops repeated neighbours and turns a clockwise ring around.
    explicit ShapePath(std::vector<Vector2> points);

    // Reads an SVG path: M L H V C S Q T Z in absolute and relative form, numbers separated by
    // spaces or commas, repeated coordinate groups allowed. The path must be one contour closed by
    // Z whose flattened polygon has an area, does not cross itself and keeps within the limits above. On
    // failure returns false and writes a message such as "at character 14: expected a number" to error.
    static bool Parse(std::string_view text, ShapePath& out, std::string& error,
                      float tolerance = kDefaultTolerance);

    const std::vector<Vector2>& Points() const { return points; }
    size_t Size() const { return points.size(); }
    bool Empty() const { return points.empty(); }

    float Area() const;
    float Perimeter() const;
    Vector2 Centroid() const; // area centroid
    Bounds2 Bounds() const;

    // Inside or on the boundary.
    bool Contains(Vector2 p) const;
    float DistanceToBoundary(Vector2 p) const;
    bool IsSimple() const;

    // True when the interiors share an area; polygons that only touch along edges or at
    // corners do not overlap.
    bool Overlaps(const ShapePath& other) const;
    // Smallest distance between the two boundaries; 0 when they touch or overlap.
    float Distance(const ShapePath& other) const;

    // The polygon turned about the world's y axis the way a transform with Euler angles
    // (0, rotationYDegrees, 0) turns a shape lying on the table (mould y = world z), then moved.
    ShapePath Transformed(float rotationYDegrees, Vector2 offset) const;
    ShapePath Translated(Vector2 offset) const;
    ShapePath ConvexHull() const;
    // Fewer points, none further than tolerance from the original; stays simple.
    ShapePath Simplified(float tolerance) const;
    // Points spread evenly along the outline at about spacing apart; corners that turn by more
    // than cornerDegrees are kept.
    ShapePath Resampled(float spacing, float cornerDegrees = 35.0f) const;

    // Ear-clipping triangulation: indices into Points(), three per triangle, each triangle
    // counter-clockwise and of non-zero area. Returns false if the polygon could not be cut
    // (it is not simple).
    bool Triangulate(std::vector<uint32_t>& triangles) const;

    // Positive for a counter-clockwise ring.
    static float SignedArea(const std::vector<Vector2>& ring);

private:
    std::vector<Vector2> points;
};

} // namespace jm
