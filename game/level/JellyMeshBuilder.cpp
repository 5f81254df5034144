#include "game/level/JellyMeshBuilder.h"

// Index:
//   TopTriangulation   constrained Delaunay triangulation of the outline with interior points
//   Steiner points     rings across the rounded rim and a grid over the flat top
//   BuildJellyMesh     top height field + rings down the side to the bottom face
//   colliders, footprint and outline strip

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace jm {

namespace {

using Vec2d = glm::dvec2;

Vec2d ToD(Vector2 v) {
    return Vec2d(v.x, v.y);
}
double Cross(Vec2d a, Vec2d b) {
    return a.x * b.y - a.y * b.x;
}
double Orient(Vec2d a, Vec2d b, Vec2d c) {
    return Cross(b - a, c - a);
}

// Points come from float coordinates, so "collinear" means within ~1e-7; anything thinner than
// this (mould units) is treated as flat.
constexpr double kFlatEps = 1e-5;

// Signed height of c over the longest edge of the triangle abc.
double TriangleHeight(Vec2d a, Vec2d b, Vec2d c) {
    const double longest = std::max({glm::length(b - a), glm::length(c - b), glm::length(a - c)});
    return longest > 0.0 ? Orient(a, b, c) / longest : 0.0;
}

Vector2 PlanarUv(Vector2 p, const Bounds2& frame) {
    const Vector2 size = glm::max(frame.Size(), Vector2(1e-6f));
    return glm::clamp((p - frame.min) / size, Vector2(0.0f), Vector2(1.0f));
}

// Inward unit normal at each vertex of a counter-clockwise ring (the bisector of its two edges).
std::vector<Vec2d> InwardNormals(const std::vector<Vector2>& ring) {
    const size_t n = ring.size();
    std::vector<Vec2d> normals(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec2d prev = ToD(ring[(i + n - 1) % n]), here = ToD(ring[i]), next = ToD(ring[(i + 1) % n]);
        const Vec2d e0 = glm::normalize(here - prev), e1 = glm::normalize(next - here);
        const Vec2d n0(-e0.y, e0.x), n1(-e1.y, e1.x);
        const Vec2d sum = n0 + n1;
        normals[i] = glm::length(sum) > 1e-9 ? glm::normalize(sum) : n1;
    }
    return normals;
}

// How far a ray from vertex i along dir runs inside the ring before it meets a non-adjacent edge.
double InwardReach(const std::vector<Vector2>& ring, size_t i, Vec2d dir) {
    const size_t n = ring.size();
    const Vec2d origin = ToD(ring[i]);
    double best = std::numeric_limits<double>::max();
    for (size_t j = 0; j < n; ++j) {
        const size_t k = (j + 1) % n;
        if (j == i || k == i) continue;
        const Vec2d a = ToD(ring[j]), b = ToD(ring[k]);
        const Vec2d e = b - a;
        const double denom = Cross(dir, e);
        if (std::fabs(denom) < 1e-14) continue;
        const double t = Cross(a - origin, e) / denom;
        const double s = Cross(a - origin, dir) / denom;
        if (t > 1e-9 && s >= -1e-9 && s <= 1.0 + 1e-9) best = std::min(best, t);
    }
    return best;
}

// ---------------------------------------------------------------------------------------------
// TopTriangulation: starts from an ear-clipped polygon, makes it Delaunay with edge flips and
// inserts interior points one by one (split, then flip until Delaunay again). The outline's edges
// are the border of the triangulation and are never flipped, so the result stays a triangulation of
// exactly the outline with every outline vertex kept.

class TopTriangulation {
public:
    struct Tri {
        int v[3];
        int nb[3]; // neighbour across the edge v[e] -> v[e + 1], -1 on the outline
    };

    bool Init(const std::vector<Vector2>& outline, const std::vector<uint32_t>& triangles) {
        pts.clear();
        tris.clear();
        for (const Vector2& p : outline)
            pts.push_back(ToD(p));
        std::unordered_map<uint64_t, std::pair<int, int>> edges;
        auto key = [](int a, int b) { return (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b); };
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            Tri tri;
            for (int e = 0; e < 3; ++e) {
                tri.v[e] = static_cast<int>(triangles[t + e]);
                tri.nb[e] = -1;
            }
            tris.push_back(tri);
        }
        for (int t = 0; t < static_cast<int>(tris.size()); ++t)
            for (int e = 0; e < 3; ++e)
                edges[key(tris[t].v[e], tris[t].v[(e + 1) % 3])] = {t, e};
        for (int t = 0; t < static_cast<int>(tris.size()); ++t) {
            for (int e = 0; e < 3; ++e) {
                const auto it = edges.find(key(tris[t].v[(e + 1) % 3], tris[t].v[e]));
                if (it != edges.end()) tris[t].nb[e] = it->second.first;
            }
        }
        return !tris.empty();
    }

    void MakeDelaunay() {
        std::vector<std::pair<int, int>> stack;
        for (int t = 0; t < static_cast<int>(tris.size()); ++t)
            for (int e = 0; e < 3; ++e)
                if (tris[t].nb[e] > t) stack.emplace_back(t, e);
        size_t budget = 50 * tris.size() + 1000;
        while (!stack.empty() && budget-- > 0) {
            const auto [t, e] = stack.back();
            stack.pop_back();
            if (!ShouldFlip(t, e)) continue;
            const int u = Flip(t, e);
            stack.emplace_back(t, 0);
            stack.emplace_back(t, 1);
            stack.emplace_back(u, 0);
            stack.emplace_back(u, 1);
        }
    }

    // Adds p if it lies inside the outline, not on it and not on an existing vertex.
    bool Insert(Vec2d p) {
        const int t = Locate(p);
        if (t < 0) return false;
        const Tri tri = tris[t];
        double o[3];
        int onEdge = -1, zeros = 0;
        for (int e = 0; e < 3; ++e) {
            const Vec2d a = pts[tri.v[e]], b = pts[tri.v[(e + 1) % 3]];
            if (glm::length(p - a) < 1e-7) return false;
            const double len = glm::length(b - a);
            o[e] = Orient(a, b, p) / std::max(len, 1e-12); // signed distance from the edge line
            if (std::fabs(o[e]) <= kFlatEps) {
                onEdge = e;
                ++zeros;
            } else if (o[e] < 0.0) {
                return false;
            }
        }
        if (zeros == 0) {
            SplitInside(t, p);
            return true;
        }
        if (zeros == 1 && tri.nb[onEdge] >= 0) {
            SplitEdge(t, onEdge, p);
            return true;
        }
        return false;
    }

    std::vector<Vec2d> pts;
    std::vector<Tri> tris;

private:
    static int Next(int e) { return (e + 1) % 3; }
    static int Prev(int e) { return (e + 2) % 3; }

    int EdgeIn(int u, int from, int to) const {
        for (int f = 0; f < 3; ++f)
            if (tris[u].v[f] == from && tris[u].v[Next(f)] == to) return f;
        return -1;
    }

    void Relink(int t, int oldNeighbour, int newNeighbour) {
        if (t < 0) return;
        for (int e = 0; e < 3; ++e)
            if (tris[t].nb[e] == oldNeighbour) tris[t].nb[e] = newNeighbour;
    }

    static double InCircle(Vec2d a, Vec2d b, Vec2d c, Vec2d d, double& magnitude) {
        const Vec2d ad = a - d, bd = b - d, cd = c - d;
        const double al = glm::dot(ad, ad), bl = glm::dot(bd, bd), cl = glm::dot(cd, cd);
        const double t0 = al * Cross(bd, cd), t1 = bl * Cross(cd, ad), t2 = cl * Cross(ad, bd);
        magnitude = std::fabs(t0) + std::fabs(t1) + std::fabs(t2);
        return t0 + t1 + t2;
    }

    // Edge e of t is not locally Delaunay and its quad is convex.
    bool ShouldFlip(int t, int e) const {
        const int u = tris[t].nb[e];
        if (u < 0) return false;
        const int a = tris[t].v[e], b = tris[t].v[Next(e)], p = tris[t].v[Prev(e)];
        const int f = EdgeIn(u, b, a);
        if (f < 0) return false;
        const int q = tris[u].v[Prev(f)];
        double magnitude;
        const double inside = InCircle(pts[a], pts[b], pts[p], pts[q], magnitude);
        if (inside <= 1e-10 * magnitude) return false;
        return TriangleHeight(pts[p], pts[a], pts[q]) > kFlatEps &&
               TriangleHeight(pts[q], pts[b], pts[p]) > kFlatEps;
    }

    // Replaces the diagonal a-b of the quad (t, its neighbour u) by p-q. Afterwards t = (p, a, q)
    // and u = (q, b, p); returns u.
    int Flip(int t, int e) {
        const int u = tris[t].nb[e];
        const int a = tris[t].v[e], b = tris[t].v[Next(e)], p = tris[t].v[Prev(e)];
        const int f = EdgeIn(u, b, a);
        const int q = tris[u].v[Prev(f)];
        const int nbp = tris[t].nb[Next(e)], npa = tris[t].nb[Prev(e)];
        const int naq = tris[u].nb[Next(f)], nqb = tris[u].nb[Prev(f)];
        tris[t] = Tri{{p, a, q}, {npa, naq, u}};
        tris[u] = Tri{{q, b, p}, {nqb, nbp, t}};
        Relink(naq, u, t);
        Relink(nbp, t, u);
        return u;
    }

    // Restores the Delaunay property around a new point that sits opposite edge e of t.
    void Legalize(std::vector<std::pair<int, int>>& stack) {
        size_t budget = 20 * tris.size() + 1000;
        while (!stack.empty() && budget-- > 0) {
            const auto [t, e] = stack.back();
            stack.pop_back();
            if (!ShouldFlip(t, e)) continue;
            const int u = Flip(t, e);
            stack.emplace_back(t, 1);
            stack.emplace_back(u, 0);
        }
    }

    int Locate(Vec2d p) {
        const int count = static_cast<int>(tris.size());
        int t = std::clamp(lastTri, 0, count - 1);
        for (int steps = 0; steps < count; ++steps) {
            int move = -1;
            for (int e = 0; e < 3; ++e) {
                const Vec2d a = pts[tris[t].v[e]], b = pts[tris[t].v[Next(e)]];
                if (Orient(a, b, p) < -1e-12 * glm::length(b - a)) {
                    move = e;
                    break;
                }
            }
            if (move < 0) return lastTri = t;
            if (tris[t].nb[move] < 0) break; // walked out through the outline
            t = tris[t].nb[move];
        }
        // The walk can stall in a concave outline; fall back to a plain search.
        for (int i = 0; i < count; ++i) {
            bool inside = true;
            for (int e = 0; e < 3 && inside; ++e) {
                const Vec2d a = pts[tris[i].v[e]], b = pts[tris[i].v[Next(e)]];
                inside = Orient(a, b, p) >= -1e-12 * glm::length(b - a);
            }
            if (inside) return lastTri = i;
        }
        return -1;
    }

    void SplitInside(int t, Vec2d p) {
        const int point = static_cast<int>(pts.size());
        pts.push_back(p);
        const Tri old = tris[t];
        const int t1 = static_cast<int>(tris.size()), t2 = t1 + 1;
        const int a = old.v[0], b = old.v[1], c = old.v[2];
        tris[t] = Tri{{a, b, point}, {old.nb[0], t1, t2}};
        tris.push_back(Tri{{b, c, point}, {old.nb[1], t2, t}});
        tris.push_back(Tri{{c, a, point}, {old.nb[2], t, t1}});
        Relink(old.nb[1], t, t1);
        Relink(old.nb[2], t, t2);
        std::vector<std::pair<int, int>> stack{{t, 0}, {t1, 0}, {t2, 0}};
        Legalize(stack);
    }

    void SplitEdge(int t, int e, Vec2d p) {
        const int point = static_cast<int>(pts.size());
        pts.push_back(p);
        const Tri old = tris[t];
        const int a = old.v[e], b = old.v[Next(e)], c = old.v[Prev(e)];
        const int nbc = old.nb[Next(e)], nca = old.nb[Prev(e)];
        const int u = old.nb[e];
        const Tri oldU = tris[u];
        const int f = EdgeIn(u, b, a);
        const int d = oldU.v[Prev(f)];
        const int nad = oldU.nb[Next(f)], ndb = oldU.nb[Prev(f)];
        const int t2 = static_cast<int>(tris.size()), u2 = t2 + 1;
        tris[t] = Tri{{a, point, c}, {u2, t2, nca}};
        tris.push_back(Tri{{point, b, c}, {u, nbc, t}});
        tris[u] = Tri{{b, point, d}, {t2, u2, ndb}};
        tris.push_back(Tri{{point, a, d}, {t, nad, u}});
        Relink(nbc, t, t2);
        Relink(nad, u, u2);
        std::vector<std::pair<int, int>> stack{{t, 2}, {t2, 1}, {u, 2}, {u2, 1}};
        Legalize(stack);
    }

    int lastTri = 0;
};

// ---------------------------------------------------------------------------------------------
// Steiner points: the rounded rim needs rings of vertices close to the outline (where the surface
// climbs steeply), the flat top an even grid. Every candidate is checked against the real distance
// to the outline, so thin parts (a stem, a banana's tip) simply get fewer rings instead of rings
// that cross each other.

struct Candidate {
    Vec2d p;
    double separation;      // nearest accepted point allowed
    bool grid;              // a point of the flat top rather than of the rim
    int rimRing = -1;       // which ring across the rounded edge, from the outline in (-1: none)
    bool innermost = false; // the last ring at its outline point (thin parts stop short)
};

// Whether the low-detail top keeps a rim point: every other ring counting from the outline (whose
// first ring lies closest to it, in the thinnest triangles), and the innermost one at each point.
bool LowDetailKeeps(const Candidate& c) {
    return c.rimRing < 0 || c.rimRing % 2 == 1 || c.innermost;
}

class PointSet {
public:
    explicit PointSet(double cell) : cell(cell) {}

    bool HasPointWithin(Vec2d p, double radius) const {
        const int cx = CellOf(p.x), cy = CellOf(p.y);
        const int reach = static_cast<int>(std::ceil(radius / cell));
        for (int y = cy - reach; y <= cy + reach; ++y) {
            for (int x = cx - reach; x <= cx + reach; ++x) {
                const auto it = cells.find(Key(x, y));
                if (it == cells.end()) continue;
                for (const Vec2d& q : it->second)
                    if (glm::length(q - p) < radius) return true;
            }
        }
        return false;
    }
    void Add(Vec2d p) { cells[Key(CellOf(p.x), CellOf(p.y))].push_back(p); }

private:
    int CellOf(double v) const { return static_cast<int>(std::floor(v / cell)); }
    static uint64_t Key(int x, int y) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    }
    double cell;
    std::unordered_map<uint64_t, std::vector<Vec2d>> cells;
};

std::vector<double> RimDistances(const JellyMeshSettings& s) {
    std::vector<double> d;
    const int rings = std::max(1, s.rimRings);
    for (int k = 1; k <= rings; ++k) {
        const double angle = 0.5 * Pi * k / rings;
        d.push_back(s.rimWidth * (1.0 - std::cos(angle)));
    }
    return d;
}

std::vector<Candidate> SteinerCandidates(const ShapePath& outline, const JellyMeshSettings& s,
                                         double spacing) {
    std::vector<Candidate> out;
    const std::vector<Vector2>& ring = outline.Points();
    const std::vector<Vec2d> normals = InwardNormals(ring);
    const std::vector<double> rim = RimDistances(s);
    std::vector<double> half(ring.size());
    for (size_t i = 0; i < ring.size(); ++i)
        half[i] = 0.5 * InwardReach(ring, i, normals[i]);
    // In parts thinner than the rim, a ridge along the middle, so they read as rounded tubes;
    // the rings then stop short of it instead of meeting the rings from the other side.
    for (size_t i = 0; i < ring.size(); ++i) {
        if (half[i] < s.rimWidth && half[i] > rim.front())
            out.push_back({ToD(ring[i]) + normals[i] * half[i], 0.6 * spacing, false});
    }
    for (size_t k = 0; k < rim.size(); ++k) {
        const double gapIn = rim[k] - (k == 0 ? 0.0 : rim[k - 1]);
        const double gapOut = k + 1 < rim.size() ? rim[k + 1] - rim[k] : gapIn;
        const double separation = 0.5 * std::min(spacing, std::min(gapIn, gapOut));
        for (size_t i = 0; i < ring.size(); ++i)
            if (rim[k] < 0.75 * half[i] || k == 0)
                out.push_back({ToD(ring[i]) + normals[i] * rim[k], separation, false, static_cast<int>(k),
                               k + 1 == rim.size() || rim[k + 1] >= 0.75 * half[i]});
    }
    // Hexagonal grid over the flat top.
    const double g = s.interiorSpacing;
    const Bounds2 b = outline.Bounds();
    const double rowStep = g * std::sqrt(3.0) * 0.5;
    int row = 0;
    for (double y = b.min.y + 0.5 * rowStep; y < b.max.y; y += rowStep, ++row) {
        for (double x = b.min.x + (row % 2 ? 0.5 * g : 0.0) + 0.25 * g; x < b.max.x; x += g)
            out.push_back({Vec2d(x, y), 0.5 * g, true});
    }
    return out;
}

// Height of the top surface at a distance d inside the outline.
double TopHeight(double d, const JellyMeshSettings& s) {
    const double rim = std::max(1e-4, static_cast<double>(s.rimWidth));
    const double t = std::min(d / rim, 1.0);
    const double climb = std::sqrt(std::max(0.0, 1.0 - (1.0 - t) * (1.0 - t)));
    double h = s.waistHeight + (s.height - s.waistHeight) * climb;
    if (d > rim) h += s.bulge * (1.0 - std::exp(-(d - rim) / 0.25));
    return h;
}

void AddTriangle(std::vector<uint32_t>& indices, uint32_t a, uint32_t b, uint32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

} // namespace

// ---------------------------------------------------------------------------------------------

void JellyMeshBuilder::ComputeNormals(JellyMeshData& mesh) {
    mesh.normals.assign(mesh.positions.size(), Vector3(0.0f));
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        const glm::dvec3 pa(mesh.positions[a]), pb(mesh.positions[b]), pc(mesh.positions[c]);
        const Vector3 n(glm::cross(pb - pa, pc - pa)); // length = twice the area: area weighting
        mesh.normals[a] += n;
        mesh.normals[b] += n;
        mesh.normals[c] += n;
    }
    for (Vector3& n : mesh.normals) {
        const float len = glm::length(n);
        n = len > 1e-12f ? n / len : Vector3(0.0f, 1.0f, 0.0f);
    }
}

// The cost of the mesh grows with the outline's area and point count; outlines beyond what a parsed
// path may hold are refused before any work.
static bool WithinLimits(const ShapePath& outline, std::string& error) {
    const Bounds2 b = outline.Bounds();
    const float limit = ShapePath::kMaxCoordinate;
    const bool finite =
        std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) && std::isfinite(b.max.y);
    if (outline.Size() > ShapePath::kMaxPoints || !finite || std::fabs(b.min.x) > limit ||
        std::fabs(b.min.y) > limit || std::fabs(b.max.x) > limit || std::fabs(b.max.y) > limit) {
        error = "the outline has " + std::to_string(outline.Size()) + " points within (" +
                std::to_string(b.min.x) + ", " + std::to_string(b.min.y) + ") to (" +
                std::to_string(b.max.x) + ", " + std::to_string(b.max.y) + "); a piece may have at most " +
                std::to_string(ShapePath::kMaxPoints) + " points within " +
                std::to_string(static_cast<int>(limit)) + " units of the centre";
        return false;
    }
    return true;
}

bool JellyMeshBuilder::BuildJellyMesh(const ShapePath& source, Vector2 center, const Bounds2& uvFrame,
                                      JellyMeshData& out, std::string& error) const {
    if (!WithinLimits(source, error)) return false;
    out = JellyMeshData();
    const JellyMeshSettings& s = settings;
    if (source.Size() < 3 || !source.IsSimple()) {
        error = "the outline is not a simple polygon";
        return false;
    }
    // Vertex spacing: finer for pieces that are thin nearly everywhere (a stem), coarser for very
    // long outlines so the vertex count stays bounded.
    const double perimeter = source.Perimeter();
    const double longest = perimeter / std::max(8, s.maxOutlineVertices);
    double spacing = std::max(static_cast<double>(s.edgeSpacing), longest);
    ShapePath outline = source.Resampled(static_cast<float>(spacing));
    {
        const std::vector<Vec2d> normals = InwardNormals(outline.Points());
        std::vector<double> widths;
        for (size_t i = 0; i < outline.Size(); ++i)
            widths.push_back(InwardReach(outline.Points(), i, normals[i]));
        std::nth_element(widths.begin(), widths.begin() + widths.size() / 5, widths.end());
        const double thin = std::max(0.02, 0.45 * widths[widths.size() / 5]);
        if (thin < spacing && thin >= longest) {
            spacing = thin;
            outline = source.Resampled(static_cast<float>(spacing));
        }
    }
    const std::vector<Vector2>& ring = outline.Points();
    const size_t n = ring.size();

    // Top: the outline plus interior points, Delaunay-triangulated.
    std::vector<uint32_t> ears;
    TopTriangulation top;
    if (!outline.Triangulate(ears) || !top.Init(ring, ears)) {
        error = "the outline could not be triangulated";
        return false;
    }
    top.MakeDelaunay();
    // The low-detail top over the same vertices: the outline and the points it keeps
    // (lowTopVertex: its point -> the vertex).
    TopTriangulation lowTop;
    std::vector<uint32_t> lowTopVertex;
    const bool lowDetail = lowTop.Init(ring, ears);
    if (lowDetail) {
        lowTop.MakeDelaunay();
        for (size_t i = 0; i < n; ++i)
            lowTopVertex.push_back(static_cast<uint32_t>(i));
    }
    PointSet accepted(0.05);
    for (const Vector2& p : ring)
        accepted.Add(ToD(p));
    const std::vector<double> rim = RimDistances(s);
    const double gridStart = s.rimWidth + 0.3 * s.interiorSpacing;
    for (const Candidate& c : SteinerCandidates(outline, s, spacing)) {
        const Vector2 pf(static_cast<float>(c.p.x), static_cast<float>(c.p.y));
        if (!outline.Contains(pf)) continue;
        const double d = outline.DistanceToBoundary(pf);
        if (c.grid ? d < gridStart : d < 0.6 * rim.front()) continue;
        if (accepted.HasPointWithin(c.p, c.separation)) continue;
        if (!top.Insert(c.p)) continue;
        accepted.Add(c.p);
        if (lowDetail && LowDetailKeeps(c) && lowTop.Insert(c.p))
            lowTopVertex.push_back(static_cast<uint32_t>(top.pts.size() - 1));
    }

    // Vertices: the top (outline first), then each ring down the side.
    const size_t topCount = top.pts.size();
    auto addVertex = [&](Vec2d p, double y) {
        const Vector2 pf(static_cast<float>(p.x), static_cast<float>(p.y));
        out.positions.emplace_back(pf.x - center.x, static_cast<float>(y), pf.y - center.y);
        out.uvs.push_back(PlanarUv(pf, uvFrame));
    };
    for (size_t i = 0; i < topCount; ++i) {
        const double d = i < n ? 0.0 : outline.DistanceToBoundary(Vector2(top.pts[i]));
        addVertex(top.pts[i], TopHeight(d, s));
    }
    for (const TopTriangulation::Tri& t : top.tris) // counter-clockwise seen from above: reverse
        AddTriangle(out.indices, static_cast<uint32_t>(t.v[0]), static_cast<uint32_t>(t.v[2]),
                    static_cast<uint32_t>(t.v[1]));

    // Side: the outline is the widest ring; rings below roll in to the bottom face. The inset is
    // kept well inside thin parts, and given up if the bottom ring would still cross itself.
    const std::vector<Vec2d> normals = InwardNormals(ring);
    std::vector<double> reach(n);
    for (size_t i = 0; i < n; ++i)
        reach[i] = InwardReach(ring, i, normals[i]);
    const int footRings = std::max(1, s.footRings);
    std::vector<uint32_t> bottomTriangles;
    std::vector<Vector2> bottomRing(n);
    double insetScale = 1.0;
    for (int attempt = 0;; ++attempt) {
        for (size_t i = 0; i < n; ++i) {
            const double inset = std::min(static_cast<double>(s.footInset) * insetScale, 0.3 * reach[i]);
            const Vec2d p = ToD(ring[i]) + normals[i] * inset;
            bottomRing[i] = Vector2(static_cast<float>(p.x), static_cast<float>(p.y));
        }
        const ShapePath bottom(bottomRing);
        if (insetScale == 0.0) {
            bottomTriangles = ears; // the outline itself
            break;
        }
        if (bottom.Size() == n && ShapePath::SignedArea(bottomRing) > 0.0f && bottom.IsSimple() &&
            bottom.Triangulate(bottomTriangles))
            break;
        insetScale = attempt < 3 ? insetScale * 0.5 : 0.0;
    }
    for (int j = 1; j <= footRings; ++j) {
        const double angle = 0.5 * Pi * (1.0 - static_cast<double>(j) / footRings);
        const double insetFactor = 1.0 - std::sin(angle);
        const double y = s.waistHeight * (1.0 - std::cos(angle));
        for (size_t i = 0; i < n; ++i) {
            const Vec2d p = ToD(ring[i]) + (ToD(bottomRing[i]) - ToD(ring[i])) * insetFactor;
            addVertex(p, y);
        }
    }
    auto ringVertex = [&](int r, size_t i) {
        return static_cast<uint32_t>(r == 0 ? i % n : topCount + (r - 1) * n + i % n);
    };
    for (int r = 0; r < footRings; ++r) {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t u0 = ringVertex(r, i), u1 = ringVertex(r, i + 1);
            const uint32_t l0 = ringVertex(r + 1, i), l1 = ringVertex(r + 1, i + 1);
            AddTriangle(out.indices, u0, u1, l0);
            AddTriangle(out.indices, u1, l1, l0);
        }
    }
    const size_t bottomStart = out.indices.size();
    for (size_t t = 0; t + 2 < bottomTriangles.size(); t += 3) // facing down: keep the ring's order
        AddTriangle(out.indices, ringVertex(footRings, bottomTriangles[t]),
                    ringVertex(footRings, bottomTriangles[t + 1]),
                    ringVertex(footRings, bottomTriangles[t + 2]));

    // Low detail: its top; the side from the widest ring through the first one below it (the part
    // of the foot that faces out) straight to the bottom ring (the part that faces down); the same
    // bottom.
    if (lowDetail) {
        for (const TopTriangulation::Tri& t : lowTop.tris)
            AddTriangle(out.lowDetailIndices, lowTopVertex[static_cast<size_t>(t.v[0])],
                        lowTopVertex[static_cast<size_t>(t.v[2])], lowTopVertex[static_cast<size_t>(t.v[1])]);
        const int lowRings[] = {0, std::min(1, footRings), footRings};
        for (int r = 0; r < 2; ++r) {
            if (lowRings[r] == lowRings[r + 1]) continue;
            for (size_t i = 0; i < n; ++i) {
                const uint32_t u0 = ringVertex(lowRings[r], i), u1 = ringVertex(lowRings[r], i + 1);
                const uint32_t l0 = ringVertex(lowRings[r + 1], i), l1 = ringVertex(lowRings[r + 1], i + 1);
                AddTriangle(out.lowDetailIndices, u0, u1, l0);
                AddTriangle(out.lowDetailIndices, u1, l1, l0);
            }
        }
        out.lowDetailIndices.insert(out.lowDetailIndices.end(),
                                    out.indices.begin() + static_cast<std::ptrdiff_t>(bottomStart),
                                    out.indices.end());
    }

    ComputeNormals(out);
    return true;
}

bool JellyMeshBuilder::BuildExtrusion(const ShapePath& outline, float topHeight, Vector2 center,
                                      const Bounds2& uvFrame, JellyMeshData& out) {
    out = JellyMeshData();
    std::vector<uint32_t> triangles;
    if (!outline.Triangulate(triangles)) return false;
    const std::vector<Vector2>& ring = outline.Points();
    const uint32_t n = static_cast<uint32_t>(ring.size());
    for (float y : {0.0f, topHeight}) {
        for (const Vector2& p : ring) {
            out.positions.emplace_back(p.x - center.x, y, p.y - center.y);
            out.uvs.push_back(PlanarUv(p, uvFrame));
        }
    }
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        AddTriangle(out.indices, triangles[t], triangles[t + 1], triangles[t + 2]);             // bottom
        AddTriangle(out.indices, n + triangles[t], n + triangles[t + 2], n + triangles[t + 1]); // top
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        AddTriangle(out.indices, n + i, n + j, i);
        AddTriangle(out.indices, n + j, j, i);
    }
    ComputeNormals(out);
    return true;
}

void JellyMeshBuilder::BuildOutlineStrip(const ShapePath& outline, float width, Vector2 center,
                                         const Bounds2& uvFrame, JellyMeshData& out) {
    out = JellyMeshData();
    const std::vector<Vector2>& ring = outline.Points();
    const size_t n = ring.size();
    if (n < 3) return;
    const std::vector<Vec2d> normals = InwardNormals(ring);
    for (size_t i = 0; i < n; ++i) {
        // Mitred so the strip keeps its width along both edges, but never past the middle of a thin part.
        const Vec2d e = glm::normalize(ToD(ring[(i + 1) % n]) - ToD(ring[i]));
        const double along = std::max(0.4, glm::dot(normals[i], Vec2d(-e.y, e.x)));
        const double inset = std::min(width / along, 0.4 * InwardReach(ring, i, normals[i]));
        const Vec2d inner = ToD(ring[i]) + normals[i] * inset;
        for (const Vec2d p : {ToD(ring[i]), inner}) {
            const Vector2 pf(static_cast<float>(p.x), static_cast<float>(p.y));
            out.positions.emplace_back(pf.x - center.x, 0.0f, pf.y - center.y);
            out.normals.emplace_back(0.0f, 1.0f, 0.0f);
            out.uvs.push_back(PlanarUv(pf, uvFrame));
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const uint32_t o0 = static_cast<uint32_t>(2 * i), i0 = o0 + 1;
        const uint32_t o1 = static_cast<uint32_t>(2 * ((i + 1) % n)), i1 = o1 + 1;
        AddTriangle(out.indices, o0, i1, o1);
        AddTriangle(out.indices, o0, i0, i1);
    }
}

bool JellyMeshBuilder::Build(const ShapePath& outline, JellyPieceGeometry& out, std::string& error) const {
    out = JellyPieceGeometry();
    if (!WithinLimits(outline, error)) return false;
    if (outline.Size() < 3 || !outline.IsSimple() || outline.Area() <= 0.0f) {
        error = "the outline is not a simple polygon with an area";
        return false;
    }
    out.bounds = outline.Bounds();
    out.center = out.bounds.Center();
    if (!BuildJellyMesh(outline, out.center, out.bounds, out.mesh, error)) return false;

    const ShapePath simple = outline.Simplified(settings.colliderTolerance);
    if (!BuildExtrusion(simple.ConvexHull(), settings.height, out.center, out.bounds, out.tableHull) ||
        !BuildExtrusion(simple, settings.height, out.center, out.bounds, out.placedCollider)) {
        error = "the outline could not be triangulated for its colliders";
        return false;
    }
    const ShapePath footprint = simple.Translated(-out.center);
    out.footprint = footprint.Points();
    if (!footprint.Triangulate(out.footprintTriangles)) {
        error = "the footprint could not be triangulated";
        return false;
    }
    BuildOutlineStrip(simple, settings.outlineWidth, out.center, out.bounds, out.placeOutline);
    return true;
}

} // namespace jm
