#pragma once
// Turns a piece outline into everything a jelly piece and its place need: the rounded jelly mesh
// that is drawn and wobbles, the colliders for the table and for the placed piece, and the place's
// footprint with its faint outline in the mould.
//
// Frames: mould coordinates are (x, y) with y pointing away from the player; a piece's local space
// has x = mould x, z = mould y, y up from the table, and its origin at the centre of the outline's
// bounds on the table (y = 0). The place sits at that centre in the mould. Texture coordinates are
// planar over the outline's bounds: u = (x - minX) / width, v = (y - minY) / height, so the centre of
// the texture is the piece's origin and the rim and sides carry the uv of the edge below them.

#include "game/level/ShapePath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jm {

// A triangle mesh in a plain form. Triangles are wound so that cross(b - a, c - a) points out of
// the solid; normals are unit length.
struct JellyMeshData {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> indices;
    // The same surface over the same vertices in fewer, larger triangles (every other ring across
    // the rounded edges), for renderers that shade small triangles slowly; empty when not made.
    std::vector<uint32_t> lowDetailIndices;

    size_t VertexCount() const { return positions.size(); }
    size_t TriangleCount() const { return indices.size() / 3; }
};

struct JellyMeshSettings {
    float height = 0.3f;        // top of the rim above the table
    float bulge = 0.025f;       // extra height in the middle of large pieces
    float rimWidth = 0.12f;     // how far in from the outline the top edge has rolled up to full height
    float waistHeight = 0.09f;  // height of the widest ring, which lies on the outline
    float footInset = 0.03f;    // how far the bottom face stays inside the outline
    float edgeSpacing = 0.045f; // distance between outline vertices (grows for long outlines)
    float interiorSpacing = 0.09f;
    int rimRings = 5;                 // vertex rings across the rounded top edge
    int footRings = 3;                // vertex rings from the widest ring down to the bottom face
    int maxOutlineVertices = 160;     // caps the outline's vertices on very long outlines
    float colliderTolerance = 0.012f; // outline simplification for colliders and footprint
    float outlineWidth = 0.025f;      // width of the place's outline strip, inside the footprint
};

struct JellyPieceGeometry {
    Vector2 center{0.0f, 0.0f};               // mould coordinates of the local origin (centre of the bounds)
    Bounds2 bounds;                           // the outline's bounds in mould coordinates (the uv frame)
    JellyMeshData mesh;                       // the jelly itself, a closed smooth mesh
    JellyMeshData tableHull;                  // the outline's convex hull from the table to the rim height
    JellyMeshData placedCollider;             // low-poly closed extrusion of the outline, with the mesh's uvs
    std::vector<Vector2> footprint;           // simplified outline relative to center, counter-clockwise
    std::vector<uint32_t> footprintTriangles; // triangles over footprint
    JellyMeshData placeOutline; // flat strip (y = 0, facing up) along the inside of the footprint
};

class JellyMeshBuilder {
public:
    explicit JellyMeshBuilder(JellyMeshSettings settings = {}) : settings(settings) {}

    const JellyMeshSettings& Settings() const { return settings; }

    // Builds every part. Returns false with a message in error when the outline cannot be used
    // (fewer than three points, crossing itself, or not triangulable).
    bool Build(const ShapePath& outline, JellyPieceGeometry& out, std::string& error) const;

    // The parts on their own, in the piece's local space around center with uvs over uvFrame.
    bool BuildJellyMesh(const ShapePath& outline, Vector2 center, const Bounds2& uvFrame, JellyMeshData& out,
                        std::string& error) const;
    // A straight-sided solid from y = 0 to top over a simple polygon.
    static bool BuildExtrusion(const ShapePath& outline, float top, Vector2 center, const Bounds2& uvFrame,
                               JellyMeshData& out);
    static void BuildOutlineStrip(const ShapePath& outline, float width, Vector2 center,
                                  const Bounds2& uvFrame, JellyMeshData& out);
    // Area-weighted smooth normals over the triangles.
    static void ComputeNormals(JellyMeshData& mesh);

private:
    JellyMeshSettings settings;
};

} // namespace jm
