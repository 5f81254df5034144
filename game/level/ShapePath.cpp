/*
 * Holds a closed outline as a ring of float points and does the plane geometry on it, mostly in
 * double. Parse reads path text through PathReader, flattens curves into chords, refuses unusable
 * rings and hands the rest to the constructor, which drops repeated points and turns the ring to
 * positive signed area. The last point joins the first implicitly, hence the index arithmetic
 * modulo the point count. Triangulate depends on the ring's direction, so code that fills the
 * points directly must keep it. Overlaps, Distance, Simplified and Resampled build on the segment
 * helpers and on FindSelfIntersection.
 */
#include "game/level/ShapePath.h"

#include "engine/core/FloatChars.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace jm {

namespace {

using Vec2d = glm::dvec2;

constexpr double kGeomEpsilon = 1e-9;  // lengths, mould units
constexpr double kAreaEpsilon = 1e-12; // doubled triangle areas
constexpr int kMaxCurveDepth = 10;     // at most 1024 chords per curve
constexpr double kMaxNumber = 1e6;     // larger numbers in a path are mistakes, not shapes

Vec2d ToD(Vector2 v) {
    return Vec2d(v.x, v.y);
}
Vector2 ToF(Vec2d v) {
    return Vector2(static_cast<float>(v.x), static_cast<float>(v.y));
}

// Positive when b points to the left of a: (1, 0) and (0, 1) give 1, swapped they give -1.
double Cross(Vec2d a, Vec2d b) {
    return a.x * b.y - a.y * b.x;
}
// Twice the signed area of the triangle abc: positive when c lies left of a->b.
double Orient(Vec2d a, Vec2d b, Vec2d c) {
    return Cross(b - a, c - a);
}

// Projects p onto the line and clamps to the segment's ends. For a (0, 0), b (2, 0) and p (5, 4),
// t is 10 / 4 = 2.5, clamped to 1, so the distance is measured from (2, 0) and is 5. A segment of
// no length keeps t at 0 and measures from a.
double PointSegmentDistance(Vec2d p, Vec2d a, Vec2d b) {
    const Vec2d ab = b - a;
    const double len2 = glm::dot(ab, ab);
    double t = len2 > 0.0 ? glm::dot(p - a, ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return glm::length(p - (a + ab * t));
}

bool OnSegment(Vec2d p, Vec2d a, Vec2d b) {
    return PointSegmentDistance(p, a, b) <= kGeomEpsilon;
}

// Closed segments share at least one point.
bool SegmentsTouch(Vec2d a, Vec2d b, Vec2d c, Vec2d d) {
    const double o1 = Orient(a, b, c), o2 = Orient(a, b, d);
    const double o3 = Orient(c, d, a), o4 = Orient(c, d, b);
    // Each segment must have the other's ends on opposite sides. One pair alone would also accept
    // a segment that merely crosses the other's extended line.
    if (((o1 > kAreaEpsilon && o2 < -kAreaEpsilon) || (o1 < -kAreaEpsilon && o2 > kAreaEpsilon)) &&
        ((o3 > kAreaEpsilon && o4 < -kAreaEpsilon) || (o3 < -kAreaEpsilon && o4 > kAreaEpsilon)))
        return true;
    // Shared ends, T joints and overlaps along one line give orientations near zero, which the
    // sign test above leaves out; an end lying on the other segment catches them.
    return OnSegment(c, a, b) || OnSegment(d, a, b) || OnSegment(a, c, d) || OnSegment(b, c, d);
}

// The segments cross at a point inside both of them (not merely touching).
bool SegmentsCrossProperly(Vec2d a, Vec2d b, Vec2d c, Vec2d d) {
    const double scale = std::max(glm::length(b - a), glm::length(d - c));
    // Orient is the height over a segment times its length, so scaling by the longer length makes
    // the limit a height of about 1e-7 over that segment.
    const double eps = 1e-7 * scale;
    const double o1 = Orient(a, b, c), o2 = Orient(a, b, d);
    const double o3 = Orient(c, d, a), o4 = Orient(c, d, b);
    return ((o1 > eps && o2 < -eps) || (o1 < -eps && o2 > eps)) &&
           ((o3 > eps && o4 < -eps) || (o3 < -eps && o4 > eps));
}

double SegmentDistance(Vec2d a, Vec2d b, Vec2d c, Vec2d d) {
    if (SegmentsTouch(a, b, c, d)) return 0.0;
    // When two segments do not touch, the shortest link between them starts at an end of one of
    // them, so four end-to-segment distances are enough.
    return std::min(std::min(PointSegmentDistance(a, c, d), PointSegmentDistance(b, c, d)),
                    std::min(PointSegmentDistance(c, a, b), PointSegmentDistance(d, a, b)));
}

// Reads the tokens of a path string: command letters and numbers.
class PathReader {
public:
    // Keeps a view and not a copy, so the text must outlive the reader.
    explicit PathReader(std::string_view text) : text(text) {}

    void SkipSeparators() {
        // The cast matters because std::isspace is undefined for negative char values. Commas
        // count as blanks here.
        while (pos < text.size() && (std::isspace(static_cast<unsigned char>(text[pos])) || text[pos] == ','))
            ++pos;
    }
    bool AtEnd() {
        SkipSeparators();
        return pos >= text.size();
    }
    // At the end it gives a null character, which is neither a letter nor the start of a number,
    // so callers fall into their error branch.
    char Peek() {
        SkipSeparators();
        return pos < text.size() ? text[pos] : '\0';
    }
    bool NextIsNumber() {
        const char c = Peek();
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }
    // Neither skips separators nor checks for the end; call it after Peek has found a character.
    char TakeChar() { return text[pos++]; }
    size_t Column() const { return pos + 1; }

    // Moves the position past the number on success. On failure the position goes back to the
    // number's start, so the message points there.
    bool ReadNumber(double& value, std::string& error) {
        SkipSeparators();
        const size_t begin = pos;
        if (pos < text.size() && text[pos] == '+') ++pos;
        const size_t digitsBegin = pos;
        if (pos < text.size() && text[pos] == '-') ++pos;
        // Asking for a digit or a point first keeps words such as "inf" and "nan" away from the
        // number parser.
        if (pos >= text.size() ||
            !(std::isdigit(static_cast<unsigned char>(text[pos])) || text[pos] == '.')) {
            pos = begin;
            return Fail(error, "expected a number");
        }
        const char* first = text.data() + digitsBegin;
        const char* last = text.data() + text.size();
        const auto [end, ec] = FloatFromChars(first, last, value);
        if (ec != std::errc() || !std::isfinite(value)) {
            pos = begin;
            return Fail(error, "expected a number");
        }
        if (std::fabs(value) > kMaxNumber) {
            pos = begin;
            return Fail(error, "the number is far too large for an outline");
        }
        // Reading resumes right behind the parsed part, so 10-5 gives 10 and then -5 without a
        // separator.
        pos = static_cast<size_t>(end - text.data());
        return true;
    }

    bool ReadPoint(Vec2d& p, std::string& error) { return ReadNumber(p.x, error) && ReadNumber(p.y, error); }

    // Returns false so that a caller can report and leave in one statement. Positions in messages
    // count from 1.
    bool Fail(std::string& error, const std::string& message) const {
        error = "at character " + std::to_string(pos + 1) + ": " + message;
        return false;
    }

private:
    std::string_view text;
    size_t pos = 0;
};

// Appends the chord ends of the curve but not p0, which the caller must already have in the list.
// The left half is done first, so points come out in curve order.
void FlattenCubic(Vec2d p0, Vec2d p1, Vec2d p2, Vec2d p3, double tolerance, int depth,
                  std::vector<Vec2d>& out) {
    const Vec2d chord = p3 - p0;
    const double len = glm::length(chord);
    double flatness;
    if (len > kGeomEpsilon) {
        // Cross divided by the chord length is a control point's distance from the chord's line.
        // The curve stays within the hull of its four points, so this bounds its bulge. For a
        // chord from (0, 0) to (4, 0) and a control at (1, 3) it is 12 / 4 = 3.
        flatness = std::max(std::fabs(Cross(chord, p1 - p0)), std::fabs(Cross(chord, p2 - p0))) / len;
    } else {
        // A curve that ends where it began has no chord direction, so the controls' distance from
        // the start stands in.
        flatness = std::max(glm::length(p1 - p0), glm::length(p2 - p0));
    }
    if (flatness <= tolerance || depth >= kMaxCurveDepth) {
        out.push_back(p3);
        return;
    }
    // Repeated midpoints split the curve into two cubics that meet on it. For (0, 0), (0, 4), (4,
    // 4), (4, 0) the second row is (1, 3) and (3, 3), and mid is (2, 3).
    const Vec2d p01 = (p0 + p1) * 0.5, p12 = (p1 + p2) * 0.5, p23 = (p2 + p3) * 0.5;
    const Vec2d p012 = (p01 + p12) * 0.5, p123 = (p12 + p23) * 0.5;
    const Vec2d mid = (p012 + p123) * 0.5;
    FlattenCubic(p0, p01, p012, mid, tolerance, depth + 1, out);
    FlattenCubic(mid, p123, p23, p3, tolerance, depth + 1, out);
}

// Drops points that repeat their neighbour (also across the closing edge).
std::vector<Vector2> Deduplicated(const std::vector<Vector2>& in) {
    std::vector<Vector2> out;
    out.reserve(in.size());
    for (const Vector2& p : in) {
        if (out.empty() || glm::length(ToD(p) - ToD(out.back())) > 1e-7) out.push_back(p);
    }
    // A path drawn back to its start before Z repeats the first point: M0 0 H1 V1 H0 V0 Z collects
    // five points and keeps four.
    while (out.size() > 1 && glm::length(ToD(out.front()) - ToD(out.back())) <= 1e-7)
        out.pop_back();
    return out;
}

// First pair of edges that meet although they are not neighbours (or neighbours that fold back).
// Edges are swept in order of their left end, so only edges whose x ranges overlap are compared.
bool FindSelfIntersection(const std::vector<Vector2>& pts, Vec2d& where) {
    const size_t n = pts.size();
    if (n < 3) return false;
    // The sweep below skips neighbouring edges, so a fold needs its own pass. Points (0, 0), (2,
    // 0), (1, 0) have no area and a dot product of -2, which marks a spike at (2, 0).
    for (size_t i = 0; i < n; ++i) {
        const Vec2d a = ToD(pts[i]), b = ToD(pts[(i + 1) % n]), c = ToD(pts[(i + 2) % n]);
        // A spike: the next edge runs back along this one.
        if (std::fabs(Orient(a, b, c)) <= kAreaEpsilon && glm::dot(b - a, c - b) < 0.0) {
            where = b;
            return true;
        }
    }
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    const auto minX = [&](size_t e) { return std::min(ToD(pts[e]).x, ToD(pts[(e + 1) % n]).x); };
    const auto maxX = [&](size_t e) { return std::max(ToD(pts[e]).x, ToD(pts[(e + 1) % n]).x); };
    std::sort(order.begin(), order.end(), [&](size_t l, size_t r) { return minX(l) < minX(r); });
    for (size_t k = 0; k < n; ++k) {
        const size_t i = order[k];
        const Vec2d a = ToD(pts[i]), b = ToD(pts[(i + 1) % n]);
        const double right = maxX(i) + kGeomEpsilon;
        const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
        // The edges are sorted by left end, so the first one starting beyond this edge's right end
        // ends the search: those after it start no further left.
        for (size_t m = k + 1; m < n && minX(order[m]) <= right; ++m) {
            const size_t j = order[m];
            const size_t gap = i > j ? i - j : j - i;
            // A difference of n - 1 is the first and the last edge, which meet at point 0.
            if (gap == 1 || gap == n - 1) continue; // neighbours share a point
            const Vec2d c = ToD(pts[j]), d = ToD(pts[(j + 1) % n]);
            if (std::max(c.y, d.y) < minY - kGeomEpsilon || std::min(c.y, d.y) > maxY + kGeomEpsilon)
                continue;
            // Mere contact counts too, so an outline that touches itself at a point is not simple.
            if (SegmentsTouch(a, b, c, d)) {
                // Reports the middle of the lower-numbered edge, not the exact meeting point; the
                // parser's message says "near" accordingly.
                const size_t first = std::min(i, j);
                where = (ToD(pts[first]) + ToD(pts[(first + 1) % n])) * 0.5;
                return true;
            }
        }
    }
    return false;
}

// Contains accepts the boundary, so the margin is needed to keep shapes that only touch from
// counting as overlapping.
bool StrictlyInside(const ShapePath& shape, Vector2 p) {
    return shape.Contains(p) && shape.DistanceToBoundary(p) > 1e-5f;
}

// Marks the point furthest from the chord between first and last when it is beyond the tolerance,
// then does the same on both sides of it. The two ends are not marked here; the caller must do
// that.
void DouglasPeucker(const std::vector<Vector2>& pts, size_t first, size_t last, double tolerance,
                    std::vector<bool>& keep) {
    // last may be pts.size() meaning point 0 again (the ring closes).
    const size_t n = pts.size();
    const Vec2d a = ToD(pts[first % n]), b = ToD(pts[last % n]);
    // Starting below zero makes a run without inner points stop the recursion.
    double worst = -1.0;
    size_t worstIndex = first;
    for (size_t i = first + 1; i < last; ++i) {
        const double d = PointSegmentDistance(ToD(pts[i]), a, b);
        if (d > worst) {
            worst = d;
            worstIndex = i;
        }
    }
    if (worst > tolerance) {
        keep[worstIndex] = true;
        DouglasPeucker(pts, first, worstIndex, tolerance, keep);
        DouglasPeucker(pts, worstIndex, last, tolerance, keep);
    }
}

} // namespace

// Reversal changes the order of the points, so indices into the list passed in need not fit the
// stored ring. Rings of fewer than three points are accepted and have no area.
ShapePath::ShapePath(std::vector<Vector2> pts) : points(Deduplicated(pts)) {
    if (SignedArea(points) < 0.0f) std::reverse(points.begin(), points.end());
}

// The result is emptied first and filled only after the last check, so a failed parse leaves an
// empty shape and a message.
bool ShapePath::Parse(std::string_view text, ShapePath& out, std::string& error, float tolerance) {
    out = ShapePath();
    error.clear();
    if (text.size() > kMaxTextLength) {
        error = "the path is " + std::to_string(text.size()) + " characters long; at most " +
                std::to_string(kMaxTextLength) + " are allowed";
        return false;
    }
    PathReader reader(text);
    std::vector<Vec2d> pts;
    Vec2d current(0.0), start(0.0), lastControl(0.0);
    char lastCommand = '\0';
    bool started = false, closed = false;
    // Without this floor a tolerance of zero would split curved segments down to the depth limit.
    const double tol = std::max(static_cast<double>(tolerance), 1e-5);

    while (!reader.AtEnd()) {
        char command;
        // A command letter may be left out when numbers follow: M0 0 10 0 10 10 Z reads as M and
        // two L. Z takes no numbers and so cannot be repeated this way.
        if (std::isalpha(static_cast<unsigned char>(reader.Peek()))) {
            command = reader.TakeChar();
        } else if (reader.NextIsNumber() && lastCommand != '\0' && std::toupper(lastCommand) != 'Z') {
            // Repeated coordinate groups: M continues as L.
            command = lastCommand == 'M' ? 'L' : lastCommand == 'm' ? 'l' : lastCommand;
        } else {
            return reader.Fail(error, lastCommand == '\0' ? "the path must start with M"
                                                          : "expected a command letter");
        }
        const bool relative = std::islower(static_cast<unsigned char>(command));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        if (upper == 'A') return reader.Fail(error, "arcs (A) are not supported; use C or Q");
        if (std::string_view("MLHVCSQTZ").find(upper) == std::string_view::npos)
            return reader.Fail(error, std::string("unknown command '") + command + "'");
        if (!started && upper != 'M') return reader.Fail(error, "the path must start with M");
        if (closed) return reader.Fail(error, "an outline is one contour; nothing may follow Z");
        if (upper == 'M' && started)
            return reader.Fail(error, "an outline is one contour; a second M starts another");

        // In a relative command the control points and the end all count from the point where the
        // command began, not from each other.
        const Vec2d base = relative ? current : Vec2d(0.0);
        const char previousUpper = static_cast<char>(std::toupper(static_cast<unsigned char>(lastCommand)));
        switch (upper) {
        case 'M': {
            Vec2d p;
            if (!reader.ReadPoint(p, error)) return false;
            current = start = base + p;
            pts.push_back(current);
            started = true;
            break;
        }
        case 'L': {
            Vec2d p;
            if (!reader.ReadPoint(p, error)) return false;
            current = base + p;
            pts.push_back(current);
            break;
        }
        case 'H': {
            double x;
            if (!reader.ReadNumber(x, error)) return false;
            current.x = relative ? current.x + x : x;
            pts.push_back(current);
            break;
        }
        case 'V': {
            double y;
            if (!reader.ReadNumber(y, error)) return false;
            current.y = relative ? current.y + y : y;
            pts.push_back(current);
            break;
        }
        case 'C':
        case 'S': {
            Vec2d c1, c2, p;
            if (upper == 'C') {
                if (!reader.ReadPoint(c1, error)) return false;
                c1 += base;
            } else {
                // S continues smoothly by mirroring the last control about the current point:
                // current (4, 0) and control (3, 2) give (5, -2). After a command of another kind
                // the stored control does not apply, and the current point is used.
                c1 = (previousUpper == 'C' || previousUpper == 'S') ? current * 2.0 - lastControl : current;
            }
            if (!reader.ReadPoint(c2, error) || !reader.ReadPoint(p, error)) return false;
            c2 += base;
            p += base;
            FlattenCubic(current, c1, c2, p, tol, 0, pts);
            lastControl = c2;
            current = p;
            break;
        }
        case 'Q':
        case 'T': {
            Vec2d q, p;
            if (upper == 'Q') {
                if (!reader.ReadPoint(q, error)) return false;
                q += base;
            } else {
                q = (previousUpper == 'Q' || previousUpper == 'T') ? current * 2.0 - lastControl : current;
            }
            if (!reader.ReadPoint(p, error)) return false;
            p += base;
            // The quadratic as a cubic with the same curve.
            const Vec2d c1 = current + (q - current) * (2.0 / 3.0);
            // For a start (0, 0), q (3, 3) and end (6, 0), the cubic controls are (2, 2) and (4,
            // 2).
            const Vec2d c2 = p + (q - p) * (2.0 / 3.0);
            FlattenCubic(current, c1, c2, p, tol, 0, pts);
            // A following T mirrors the quadratic's own control, so q is stored and not the
            // cubic's c2.
            lastControl = q;
            current = p;
            break;
        }
        case 'Z':
            // No point is added, because the ring closes by itself.
            current = start;
            closed = true;
            break;
        }
        // Tested after each command, so a long text is given up early; one curve can add at most
        // 1024 points before the test.
        if (pts.size() > kMaxPoints)
            return reader.Fail(error, "the outline flattens into more than " + std::to_string(kMaxPoints) +
                                          " points; use fewer or flatter curves");
        // This sees just the end of the command; points inside a curve are checked once the ring
        // is complete.
        if (std::fabs(current.x) > kMaxCoordinate || std::fabs(current.y) > kMaxCoordinate) {
            char buffer[128];
            std::snprintf(buffer, sizeof buffer,
                          "the point (%g, %g) lies outside the mould's %g units from the centre", current.x,
                          current.y, static_cast<double>(kMaxCoordinate));
            return reader.Fail(error, buffer);
        }
        lastCommand = command;
    }

    if (!started) return reader.Fail(error, "the path is empty");
    if (!closed) return reader.Fail(error, "the outline must be closed with Z");

    std::vector<Vector2> ring;
    ring.reserve(pts.size());
    for (const Vec2d& p : pts)
        ring.push_back(ToF(p));
    // Points that differ in double can coincide as floats, so repeats are dropped after the
    // conversion and before the count, area and crossing tests.
    ring = Deduplicated(ring);
    if (ring.size() < 3) {
        error = "the outline needs at least three distinct points";
        return false;
    }
    // Loops of opposite direction cancel in the sum, so an evenly balanced figure of eight is
    // refused here, before the crossing test.
    if (std::fabs(SignedArea(ring)) < 1e-6f) {
        error = "the outline encloses no area";
        return false;
    }
    for (const Vector2& p : ring) // a curve can bulge beyond its end points
        if (std::fabs(p.x) > kMaxCoordinate || std::fabs(p.y) > kMaxCoordinate) {
            error = "a curve of the outline reaches outside the mould's " +
                    std::to_string(static_cast<int>(kMaxCoordinate)) + " units from the centre";
            return false;
        }
    Vec2d where;
    if (FindSelfIntersection(ring, where)) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "the outline crosses itself near (%.3f, %.3f)", where.x,
                      where.y);
        error = buffer;
        return false;
    }
    out = ShapePath(std::move(ring));
    return true;
}

// Half the sum of the cross products of successive points: the square (0, 0), (2, 0), (2, 2), (0,
// 2) gives 0 + 4 + 4 + 0 = 8 and so 4. The reverse order gives -4.
float ShapePath::SignedArea(const std::vector<Vector2>& ring) {
    double sum = 0.0;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
        sum += Cross(ToD(ring[i]), ToD(ring[(i + 1) % n]));
    return static_cast<float>(sum * 0.5);
}

float ShapePath::Area() const {
    return std::fabs(SignedArea(points));
}

float ShapePath::Perimeter() const {
    double sum = 0.0;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
        sum += glm::length(ToD(points[(i + 1) % n]) - ToD(points[i]));
    return static_cast<float>(sum);
}

Vector2 ShapePath::Centroid() const {
    const size_t n = points.size();
    if (n == 0) return Vector2(0.0f);
    double area = 0.0;
    Vec2d c(0.0);
    // Working from the first point keeps the products small for a shape far from the origin.
    const Vec2d origin = ToD(points[0]);
    for (size_t i = 0; i < n; ++i) {
        const Vec2d a = ToD(points[i]) - origin, b = ToD(points[(i + 1) % n]) - origin;
        const double cr = Cross(a, b);
        area += cr;
        c += (a + b) * cr;
    }
    if (std::fabs(area) < kAreaEpsilon) return Bounds().Center();
    // The sum holds twice the area, so the divisor is three times it. Triangle (0, 0), (3, 0), (0,
    // 3) sums to 9 and (27, 27), which gives (1, 1).
    return ToF(origin + c / (3.0 * area));
}

Bounds2 ShapePath::Bounds() const {
    Bounds2 b;
    if (points.empty()) return b;
    // Seeding from a real point keeps the default box's own corners out of the result.
    b.min = b.max = points[0];
    for (const Vector2& p : points) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

bool ShapePath::Contains(Vector2 pf) const {
    const size_t n = points.size();
    if (n < 3) return false;
    const Vec2d p = ToD(pf);
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2d a = ToD(points[i]), b = ToD(points[j]);
        // Boundary points are settled first as inside, because the crossing count below is
        // unreliable for them.
        if (OnSegment(p, a, b)) return true;
        // Counts the edges crossed to the right of p; an odd number means inside. Comparing with >
        // on both ends counts a vertex at p's height for one side only and skips level edges, so
        // the division never meets zero.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

// Unsigned: a point inside and one outside at the same distance give the same value. An empty
// shape gives 0.
float ShapePath::DistanceToBoundary(Vector2 pf) const {
    const size_t n = points.size();
    if (n == 0) return 0.0f;
    const Vec2d p = ToD(pf);
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < n; ++i)
        best = std::min(best, PointSegmentDistance(p, ToD(points[i]), ToD(points[(i + 1) % n])));
    return static_cast<float>(best);
}

bool ShapePath::IsSimple() const {
    if (points.size() < 3) return false;
    Vec2d where;
    return !FindSelfIntersection(points, where);
}

// Needs shared area: shapes that merely touch do not overlap, and neither does a shape of fewer
// than three points.
bool ShapePath::Overlaps(const ShapePath& other) const {
    if (points.size() < 3 || other.points.size() < 3) return false;
    if (!Bounds().Intersects(other.Bounds())) return false;
    const size_t n = points.size(), m = other.points.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2d a = ToD(points[i]), b = ToD(points[(i + 1) % n]);
        for (size_t j = 0; j < m; ++j) {
            if (SegmentsCrossProperly(a, b, ToD(other.points[j]), ToD(other.points[(j + 1) % m])))
                return true;
        }
    }
    // No edges cross: either one lies within the other or they are apart (or only touch).
    // Vertices and edge midpoints catch the first case, triangle centres the case where every
    // vertex of one lies on the other's boundary.
    auto anyInside = [](const ShapePath& a, const ShapePath& b) {
        const size_t count = a.points.size();
        for (size_t i = 0; i < count; ++i) {
            const Vector2 p = a.points[i], q = a.points[(i + 1) % count];
            if (StrictlyInside(b, p) || StrictlyInside(b, (p + q) * 0.5f)) return true;
        }
        std::vector<uint32_t> tris;
        // When triangulation fails, the vertices and edge midpoints alone decide.
        if (a.Triangulate(tris)) {
            for (size_t t = 0; t + 2 < tris.size(); t += 3) {
                const Vector2 c = (a.points[tris[t]] + a.points[tris[t + 1]] + a.points[tris[t + 2]]) / 3.0f;
                if (StrictlyInside(b, c)) return true;
            }
        }
        return false;
    };
    // Asked both ways, since either shape may be the one inside.
    return anyInside(*this, other) || anyInside(other, *this);
}

float ShapePath::Distance(const ShapePath& other) const {
    if (points.empty() || other.points.empty()) return 0.0f;
    // Must come before the edge distances: a unit square centred in a 3 by 3 square has its edges
    // 1 away from the outer ones, yet the answer has to be 0.
    if (Overlaps(other)) return 0.0f;
    const size_t n = points.size(), m = other.points.size();
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < n; ++i) {
        const Vec2d a = ToD(points[i]), b = ToD(points[(i + 1) % n]);
        for (size_t j = 0; j < m; ++j) {
            best =
                std::min(best, SegmentDistance(a, b, ToD(other.points[j]), ToD(other.points[(j + 1) % m])));
            if (best <= 0.0) return 0.0f;
        }
    }
    return static_cast<float>(best);
}

ShapePath ShapePath::Transformed(float rotationYDegrees, Vector2 offset) const {
    // The outline's y is world z here. The turn is about the origin and the offset is added
    // afterwards.
    const Quaternion q = QuaternionFromEuler(Vector3(0.0f, rotationYDegrees, 0.0f));
    ShapePath result;
    result.points.reserve(points.size());
    for (const Vector2& p : points) {
        const Vector3 r = q * Vector3(p.x, 0.0f, p.y);
        result.points.emplace_back(r.x + offset.x, r.z + offset.y);
    }
    // The points were filled in directly, past the constructor, so the direction rule is restored
    // here.
    if (SignedArea(result.points) < 0.0f) std::reverse(result.points.begin(), result.points.end());
    return result;
}

ShapePath ShapePath::Translated(Vector2 offset) const {
    ShapePath result = *this;
    for (Vector2& p : result.points)
        p += offset;
    return result;
}

ShapePath ShapePath::ConvexHull() const {
    std::vector<Vector2> pts = points;
    std::sort(pts.begin(), pts.end(),
              [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (pts.size() < 3) return ShapePath(pts);
    // Each of the two passes adds at most one entry per point, so twice the count is enough room.
    std::vector<Vector2> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        // Going left to right, a middle point that does not make a left turn is dropped. With (0,
        // 0), (1, 0), (2, 0) the turn is 0, so (1, 0) goes.
        while (k >= 2 && Orient(ToD(hull[k - 2]), ToD(hull[k - 1]), ToD(pts[i])) <= kAreaEpsilon)
            --k;
        hull[k++] = pts[i];
    }
    // The way back from right to left builds the upper side. The limit of k + 1 stops it from
    // removing the rightmost point, where the lower side ended.
    for (size_t i = pts.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && Orient(ToD(hull[k - 2]), ToD(hull[k - 1]), ToD(pts[i - 1])) <= kAreaEpsilon)
            --k;
        hull[k++] = pts[i - 1];
    }
    // The way back ends on the starting point again, so the last entry is a repeat.
    hull.resize(k - 1);
    return ShapePath(std::move(hull));
}

ShapePath ShapePath::Simplified(float tolerance) const {
    const size_t n = points.size();
    if (n <= 4 || tolerance <= 0.0f) return *this;
    // Split the ring at point 0 and the point furthest from it.
    size_t far = 0;
    double farDistance = -1.0;
    for (size_t i = 1; i < n; ++i) {
        const double d = glm::length(ToD(points[i]) - ToD(points[0]));
        if (d > farDistance) {
            farDistance = d;
            far = i;
        }
    }
    // A coarse tolerance can flatten the shape or make it cross itself, so it is halved until the
    // result keeps over half the area and stays simple. If that never happens, the full ring is
    // returned.
    for (double tol = tolerance; tol > 1e-6; tol *= 0.5) {
        std::vector<bool> keep(n, false);
        keep[0] = keep[far] = true;
        DouglasPeucker(points, 0, far, tol, keep);
        DouglasPeucker(points, far, n, tol, keep);
        std::vector<Vector2> kept;
        for (size_t i = 0; i < n; ++i)
            if (keep[i]) kept.push_back(points[i]);
        ShapePath result(std::move(kept));
        if (result.Size() >= 3 && result.Area() > 0.5f * Area() && result.IsSimple()) return result;
    }
    return *this;
}

ShapePath ShapePath::Resampled(float spacing, float cornerDegrees) const {
    const size_t n = points.size();
    if (n < 3 || spacing <= 0.0f) return *this;
    const double cornerCos = std::cos(static_cast<double>(cornerDegrees) * Deg2Rad);
    std::vector<size_t> corners;
    for (size_t i = 0; i < n; ++i) {
        // Normalising needs edges of some length and so relies on repeated points having been
        // dropped.
        const Vec2d in = glm::normalize(ToD(points[i]) - ToD(points[(i + n - 1) % n]));
        const Vec2d out = glm::normalize(ToD(points[(i + 1) % n]) - ToD(points[i]));
        // The cosine falls as the angle grows, so a smaller dot product is a sharper turn. At 30
        // degrees the limit is about 0.87, and a right angle gives 0.
        if (glm::dot(in, out) < cornerCos) corners.push_back(i);
    }
    // A smooth ring becomes a single run that starts and ends at point 0.
    if (corners.empty()) corners.push_back(0);

    std::vector<Vector2> result;
    for (size_t c = 0; c < corners.size(); ++c) {
        const size_t from = corners[c];
        const size_t to = corners[(c + 1) % corners.size()];
        // With n 8, from 6 and to 2 this is (2 + 8 - 6 - 1) % 8 + 1 = 4 edges, passing over point
        // 0. Equal ends give n.
        const size_t steps = (to + n - from - 1) % n + 1; // edges in this run (a whole loop for one corner)
        double length = 0.0;
        for (size_t s = 0; s < steps; ++s)
            length += glm::length(ToD(points[(from + s + 1) % n]) - ToD(points[(from + s) % n]));
        // The spacing is adjusted so that whole pieces fill the run: length 10 at spacing 3 gives
        // 3 pieces of about 3.33.
        const int pieces = std::max(1, static_cast<int>(std::lround(length / spacing)));
        const double step = length / pieces;
        // Adds the run's first corner only; its last one is added as the start of the next run, so
        // corners stay exact and unrepeated.
        result.push_back(points[from]);
        // Walk the run and drop a point every step along it.
        double walked = 0.0, next = step;
        int placed = 1;
        for (size_t s = 0; s < steps && placed < pieces; ++s) {
            const Vec2d a = ToD(points[(from + s) % n]), b = ToD(points[(from + s + 1) % n]);
            const double edge = glm::length(b - a);
            // One long edge can take several points. The small slack keeps rounding from pushing a
            // point past the edge's end.
            while (placed < pieces && next <= walked + edge + 1e-12) {
                const double t = edge > 0.0 ? (next - walked) / edge : 0.0;
                result.push_back(ToF(a + (b - a) * std::clamp(t, 0.0, 1.0)));
                ++placed;
                next += step;
            }
            walked += edge;
        }
    }
    ShapePath resampled(std::move(result));
    // Cutting across bends can make the ring cross itself; then the original is kept.
    if (resampled.Size() < 3 || !resampled.IsSimple()) return *this;
    return resampled;
}

// Clips ears one at a time from a linked ring. The indices refer to this shape's points, three per
// triangle; success gives n - 2 triangles, and failure leaves the list empty.
bool ShapePath::Triangulate(std::vector<uint32_t>& triangles) const {
    triangles.clear();
    const size_t n = points.size();
    if (n < 3) return false;
    std::vector<Vec2d> p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = ToD(points[i]);
    std::vector<size_t> prev(n), next(n);
    for (size_t i = 0; i < n; ++i) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    // Float coordinates put points meant to be collinear up to ~1e-7 off their line; a triangle
    // must stand clearly taller than that over its longest edge to count.
    const Bounds2 b = Bounds();
    const double scale = std::max(1e-6, static_cast<double>(std::max(b.Size().x, b.Size().y)));
    const double lenEps = 1e-5 * scale;

    // Twice the area over the longest side is the height above that side. It is negative at an
    // inward corner, which therefore never counts as an ear.
    auto height = [](Vec2d a, Vec2d bb, Vec2d c) {
        const double longest = std::max({glm::length(bb - a), glm::length(c - bb), glm::length(a - c)});
        return longest > 0.0 ? Orient(a, bb, c) / longest : 0.0;
    };
    auto leftOf = [](Vec2d a, Vec2d bb, Vec2d q) { // signed distance of q from the line a->bb
        const double len = glm::length(bb - a);
        return len > 0.0 ? Orient(a, bb, q) / len : 0.0;
    };
    auto isEar = [&](size_t v) {
        const size_t a = prev[v], c = next[v];
        if (height(p[a], p[v], p[c]) <= lenEps) return false;
        // Visits the vertices still in the ring other than the three corners. One lying on the
        // triangle's edge, within the tolerance, also blocks the ear.
        for (size_t u = next[c]; u != a; u = next[u]) {
            const Vec2d q = p[u];
            if (leftOf(p[a], p[v], q) >= -lenEps && leftOf(p[v], p[c], q) >= -lenEps &&
                leftOf(p[c], p[a], q) >= -lenEps)
                return false;
        }
        return true;
    };

    size_t remaining = n, v = 0;
    while (remaining > 3) {
        bool clipped = false;
        // One full round without an ear ends the search. Otherwise it goes on from the vertex
        // after the clipped one.
        for (size_t tries = 0; tries < remaining; ++tries, v = next[v]) {
            if (!isEar(v)) continue;
            triangles.push_back(static_cast<uint32_t>(prev[v]));
            triangles.push_back(static_cast<uint32_t>(v));
            triangles.push_back(static_cast<uint32_t>(next[v]));
            // Unlinks v from its neighbours; its own next entry stays intact, so the step to
            // next[v] below still works.
            next[prev[v]] = next[v];
            prev[next[v]] = prev[v];
            v = next[v];
            --remaining;
            clipped = true;
            break;
        }
        if (!clipped) {
            triangles.clear();
            return false;
        }
    }
    // The last three vertices skip the ear test, so a flat remainder has to be caught here.
    if (height(p[prev[v]], p[v], p[next[v]]) <= lenEps) {
        triangles.clear();
        return false;
    }
    triangles.push_back(static_cast<uint32_t>(prev[v]));
    triangles.push_back(static_cast<uint32_t>(v));
    triangles.push_back(static_cast<uint32_t>(next[v]));
    return true;
}

} // namespace jm
