/*
 * Builds the icon atlas on the CPU by evaluating a signed-distance formula at each texel. The
 * primitives at the top return a distance that is negative inside, and each icon function combines
 * them with Union and Subtract. Distance picks the function for an icon, the constructor samples
 * it cell by cell into bytes, and UvRect finds the cell again. The constructor and UvRect must
 * agree on the cell order: enum value less one, filled row by row.
 */
#include "engine/ui/IconAtlas.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace jm {
namespace {

// Signed-distance primitives (negative inside), in icon units.
float Circle(Vector2 p, Vector2 c, float r) {
    return glm::length(p - c) - r;
}

float Box(Vector2 p, Vector2 c, Vector2 half, float radius = 0, float angleDeg = 0) {
    // The point is turned by the opposite angle, which equals turning the box counter-clockwise
    // about its centre.
    Vector2 q = p - c;
    if (angleDeg != 0) {
        const float a = -angleDeg * Deg2Rad;
        q = {q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a)};
    }
    // The half size includes the rounding: the box is shrunk by the radius and the distance
    // reduced by it again. With half 0.5 and radius 0.1, a point 0.7 to the right gives 0.3 - 0.1
    // = 0.2. The length term measures outside the shrunken box, the min term inside it.
    const Vector2 d = glm::abs(q) - half + radius;
    return glm::length(glm::max(d, 0.0f)) + std::min(std::max(d.x, d.y), 0.0f) - radius;
}

float Capsule(Vector2 p, Vector2 a, Vector2 b, float r) {
    const Vector2 pa = p - a, ba = b - a;
    // Clamping the projection to the segment gives the round ends. The two end points must differ,
    // or this divides by zero.
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// A stroke along the arc of radius `radius` about c from angle a0 to a1 (degrees, counter-clockwise),
// half thickness t, round ends.
float Arc(Vector2 p, Vector2 c, float radius, float a0, float a1, float t) {
    const Vector2 q = p - c;
    float angle = std::atan2(q.y, q.x) * Rad2Deg;
    // The wrap lets an arc pass through 0 degrees: from 80 to 8 the span is 288, not -72.
    const float span = Repeat(a1 - a0, 360.0f);
    if (Repeat(angle - a0, 360.0f) <= span) return std::fabs(glm::length(q) - radius) - t;
    // Outside the span the nearer end point decides, which rounds the stroke's ends.
    const Vector2 e0 = Vector2(std::cos(a0 * Deg2Rad), std::sin(a0 * Deg2Rad)) * radius;
    const Vector2 e1 = Vector2(std::cos(a1 * Deg2Rad), std::sin(a1 * Deg2Rad)) * radius;
    return std::min(glm::length(q - e0), glm::length(q - e1)) - t;
}

// Keeps the smallest squared distance to an edge and takes one root at the end. The sign flips for
// each edge crossed by a horizontal ray from p, so an odd number means inside and the vertices may
// run either way round. Neighbouring vertices must differ, as the edge length is a divisor.
float Polygon(Vector2 p, std::initializer_list<Vector2> pts) {
    const Vector2* v = pts.begin();
    const int n = static_cast<int>(pts.size());
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vector2 e = v[j] - v[i], w = p - v[i];
        const Vector2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

float Union(float a, float b) {
    return std::min(a, b);
}
// Keeps what is inside a and outside b: negating b swaps its inside and outside, and the maximum
// intersects the two.
float Subtract(float a, float b) {
    return std::max(a, -b);
}

float StarShape(Vector2 p, float outer, float inner) {
    // Five points, one straight up; built as a polygon of ten vertices.
    Vector2 v[10];
    for (int i = 0; i < 10; ++i) {
        // Even vertices are tips and odd ones notches, 36 degrees apart, starting with a tip at 90
        // degrees.
        const float a = (90.0f + 36.0f * i) * Deg2Rad;
        const float r = (i % 2 == 0) ? outer : inner;
        v[i] = {std::cos(a) * r, std::sin(a) * r};
    }
    return Polygon(p, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
}

float Gear(Vector2 p) {
    float d = Circle(p, {0, 0}, 0.56f);
    for (int i = 0; i < 8; ++i) {
        const float a = i * 45.0f;
        // Each tooth spans radii 0.50 to 0.82 along its own direction, so its inner end is buried
        // in the disc of radius 0.56 and leaves no gap.
        const Vector2 c = Vector2(std::cos(a * Deg2Rad), std::sin(a * Deg2Rad)) * 0.66f;
        d = Union(d, Box(p, c, {0.16f, 0.15f}, 0.05f, a));
    }
    return Subtract(d, Circle(p, {0, 0}, 0.24f));
}

float Home(Vector2 p) {
    // Subtracting a constant from a distance grows the shape by that much and rounds its corners.
    const float roof = Polygon(p, {{-0.86f, 0.02f}, {0.0f, 0.80f}, {0.86f, 0.02f}}) - 0.05f;
    const float body = Box(p, {0, -0.36f}, {0.58f, 0.44f}, 0.08f);
    // Reaches down to -0.82, just past the body's bottom at -0.80, so no sliver is left under the
    // opening.
    const float door = Box(p, {0, -0.50f}, {0.16f, 0.32f}, 0.06f);
    const float chimney = Box(p, {0.48f, 0.52f}, {0.09f, 0.2f}, 0.03f);
    return Subtract(Union(Union(roof, body), chimney), door);
}

float Refresh(Vector2 p) {
    // An open circle running anticlockwise from the top round to its right side, where an
    // arrowhead points on along the way it turns.
    const float endDeg = 8.0f;
    const float ring = Arc(p, {0, 0}, 0.56f, 80.0f, endDeg, 0.12f);
    // The arrowhead is built from the outward direction at the stroke's end and the direction of
    // travel there, so changing endDeg moves ring and head together.
    const Vector2 radial(std::cos(endDeg * Deg2Rad), std::sin(endDeg * Deg2Rad));
    const Vector2 along(-radial.y, radial.x);
    const Vector2 tip = radial * 0.56f;
    const float head = Polygon(p, {tip + radial * 0.30f - along * 0.02f, tip + along * 0.34f,
                                   tip - radial * 0.30f - along * 0.02f}) -
                       0.03f;
    return Union(ring, head);
}

float MusicNote(Vector2 p) {
    // The radius equals the half height, so the box becomes a pill, tilted by 20 degrees.
    auto head = [&](Vector2 c) { return Box(p, c, {0.24f, 0.17f}, 0.17f, 20.0f); };
    const float heads = Union(head({-0.42f, -0.52f}), head({0.46f, -0.36f}));
    const float stems = Union(Box(p, {-0.22f, 0.02f}, {0.065f, 0.54f}, 0.02f),
                              Box(p, {0.66f, 0.18f}, {0.065f, 0.54f}, 0.02f));
    // Its ends at -0.285 and 0.725 are the outer sides of the two stems (-0.22 - 0.065 and 0.66 +
    // 0.065), so stems moved on their own would no longer meet it.
    const float beam =
        Polygon(p, {{-0.285f, 0.38f}, {0.725f, 0.56f}, {0.725f, 0.80f}, {-0.285f, 0.62f}}) - 0.02f;
    return Union(Union(heads, stems), beam);
}

float Speaker(Vector2 p) {
    const float box = Box(p, {-0.52f, 0}, {0.18f, 0.22f}, 0.05f);
    const float cone =
        Polygon(p, {{-0.42f, 0.22f}, {0.04f, 0.58f}, {0.04f, -0.58f}, {-0.42f, -0.22f}}) - 0.04f;
    // Both waves are centred on the cone's wide end at x = 0.04.
    const float wave1 = Arc(p, {0.04f, 0}, 0.34f, -42.0f, 42.0f, 0.075f);
    const float wave2 = Arc(p, {0.04f, 0}, 0.64f, -46.0f, 46.0f, 0.075f);
    return Union(Union(box, cone), Union(wave1, wave2));
}

float Vibration(Vector2 p) {
    const float phone = Box(p, {0, 0}, {0.31f, 0.66f}, 0.11f);
    const float screen = Box(p, {0, 0.03f}, {0.19f, 0.46f}, 0.04f);
    float d = Subtract(phone, screen);
    d = Union(d, Circle(p, {0, -0.555f}, 0.05f));
    // Two short zigzags on each side.
    for (float side : {-1.0f, 1.0f}) {
        // The sign mirrors the x coordinates, so one set of numbers serves both sides.
        const float x0 = 0.48f * side, x1 = 0.61f * side;
        d = Union(d, Capsule(p, {x0, 0.36f}, {x1, 0.12f}, 0.06f));
        d = Union(d, Capsule(p, {x1, 0.12f}, {x0, -0.12f}, 0.06f));
        d = Union(d, Capsule(p, {x0, -0.12f}, {x1, -0.36f}, 0.06f));
        const float x2 = 0.76f * side, x3 = 0.88f * side;
        d = Union(d, Capsule(p, {x2, 0.22f}, {x3, 0.0f}, 0.055f));
        d = Union(d, Capsule(p, {x3, 0.0f}, {x2, -0.22f}, 0.055f));
    }
    return d;
}

float BackArrow(Vector2 p) {
    float d = Capsule(p, {-0.58f, 0}, {0.62f, 0}, 0.12f);
    d = Union(d, Capsule(p, {-0.62f, 0}, {-0.14f, 0.48f}, 0.12f));
    return Union(d, Capsule(p, {-0.62f, 0}, {-0.14f, -0.48f}, 0.12f));
}

float Check(Vector2 p) {
    // The strokes share an end point, where their round ends form the joint.
    return Union(Capsule(p, {-0.58f, 0.02f}, {-0.18f, -0.40f}, 0.13f),
                 Capsule(p, {-0.18f, -0.40f}, {0.62f, 0.46f}, 0.13f));
}

float Close(Vector2 p) {
    return Union(Capsule(p, {-0.52f, -0.52f}, {0.52f, 0.52f}, 0.13f),
                 Capsule(p, {-0.52f, 0.52f}, {0.52f, -0.52f}, 0.13f));
}

} // namespace

float IconAtlas::Distance(IconType icon, Vector2 p) {
    switch (icon) {
    case IconType::Gear:
        return Gear(p);
    case IconType::Home:
        return Home(p);
    case IconType::Refresh:
        return Refresh(p);
    case IconType::MusicNote:
        return MusicNote(p);
    case IconType::Speaker:
        // Dividing the point enlarges the shape, and multiplying the result brings the distance
        // back to icon units, so the edge is stored with the same slope as for other icons. The
        // outer wave then reaches 0.755 * 1.22, about 0.92, still inside the box.
        return Speaker(p / 1.22f) * 1.22f; // drawn larger: its parts are slim
    case IconType::Vibration:
        return Vibration(p);
    case IconType::BackArrow:
        return BackArrow(p);
    case IconType::Star:
        return StarShape(p, 0.92f, 0.42f) - 0.04f;
    case IconType::Check:
        return Check(p);
    case IconType::Close:
        return Close(p);
    default:
        // None and Count are outside everywhere, so they draw nothing.
        return 1.0f;
    }
}

const IconAtlas& IconAtlas::Get() {
    static const IconAtlas atlas;
    return atlas;
}

IconAtlas::IconAtlas() {
    // None and Count get no cell. The ten icons take three rows of four columns, a 640 x 480
    // atlas.
    const int count = static_cast<int>(IconType::Count) - 1;
    columns_ = 4;
    const int rows = (count + columns_ - 1) / columns_;
    width_ = columns_ * CellSize;
    height_ = rows * CellSize;
    pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
    // The icon box [-1, 1] fills the cell less a margin for the stored spread.
    const float unitsPerTexel = 2.0f / (CellSize - 2.0f * Spread);
    for (int i = 0; i < count; ++i) {
        const auto icon = static_cast<IconType>(i + 1);
        const int cx = (i % columns_) * CellSize, cy = (i / columns_) * CellSize;
        for (int y = 0; y < CellSize; ++y)
            for (int x = 0; x < CellSize; ++x) {
                // Samples at texel centres. The box covers the middle 136 of 160 texels, so one
                // texel is 2 / 136 units, and y grows with the row because row 0 is the bottom.
                const Vector2 p((x + 0.5f - CellSize * 0.5f) * unitsPerTexel,
                                (y + 0.5f - CellSize * 0.5f) * unitsPerTexel);
                const float texels = Distance(icon, p) / unitsPerTexel;
                // The edge is stored as 0.5, inside above it: 6 texels inside gives 0.75, byte
                // 191, and anything 12 or more texels outside gives 0.
                const float stored = std::clamp(0.5f - texels / (2.0f * Spread), 0.0f, 1.0f);
                pixels_[static_cast<std::size_t>(cy + y) * width_ + cx + x] =
                    static_cast<std::uint8_t>(std::lround(stored * 255.0f));
            }
    }
}

UiRect IconAtlas::UvRect(IconType icon) const {
    const int i = static_cast<int>(icon) - 1;
    // Values without a cell get an empty rectangle. Star, at index 7, is in column 3 of row 1: u =
    // 480 / 640 = 0.75 and v = 160 / 480.
    if (i < 0 || i >= static_cast<int>(IconType::Count) - 1) return {};
    const float cx = static_cast<float>((i % columns_) * CellSize),
                cy = static_cast<float>((i / columns_) * CellSize);
    return {cx / width_, cy / height_, static_cast<float>(CellSize) / width_,
            static_cast<float>(CellSize) / height_};
}

} // namespace jm
