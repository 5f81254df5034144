#pragma once
// A triangle mesh: vertex streams (positions, normals, texture coordinates, colours) and one index
// list per submesh, kept on the CPU (always readable and writable) and uploaded to GL when drawn.
//
// - Triangles are clockwise as seen from their front (the side their normal points to); the
//   renderer culls back faces.
// - Only streams changed since the last draw are uploaded, and of those only the range of vertices
//   that changed (SetVertex and friends widen it; the Set* of a whole stream marks all of it).
//   MarkDynamic() tells GL the mesh changes often (a wobbling jelly).
// - Setting triangles recalculates the bounds; setting vertices does not (call RecalculateBounds).
// - Streams other than positions may be empty: missing normals read as (0, 1, 0), texture
//   coordinates as (0, 0), colours as white. A stream that is not empty must have VertexCount()
//   entries when the mesh is drawn; a mesh that breaks this (or has an index out of range) is
//   logged once and not drawn.
// Meshes are shared assets (std::shared_ptr); Clone() makes a per-object copy.

#include "engine/math/Math.h"
#include "engine/render/Bounds.h"
#include "engine/render/GLState.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace jm {

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : name_(std::move(name)) {}
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    static std::shared_ptr<Mesh> Create(std::string name = {}) {
        return std::make_shared<Mesh>(std::move(name));
    }
    // A copy of every stream, submesh and the bounds, with GL buffers of its own.
    std::shared_ptr<Mesh> Clone() const;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    int VertexCount() const { return static_cast<int>(vertices_.size()); }
    const std::vector<Vector3>& Vertices() const { return vertices_; }
    const std::vector<Vector3>& Normals() const { return normals_; }
    const std::vector<Vector2>& Uvs() const { return uvs_; }
    const std::vector<Color>& Colors() const { return colors_; }

    // Whole-stream writes (they reuse the storage: same-size writes allocate nothing).
    void SetVertices(std::span<const Vector3> vertices);
    void SetNormals(std::span<const Vector3> normals);
    void SetUvs(std::span<const Vector2> uvs);
    void SetColors(std::span<const Color> colors);
    // Single-vertex writes; the index must be below the stream's size.
    void SetVertex(int index, const Vector3& position);
    void SetNormal(int index, const Vector3& normal);
    void SetUv(int index, const Vector2& uv);
    void SetColor(int index, const Color& color);

    int SubMeshCount() const { return static_cast<int>(submeshes_.size()); }
    // Resizes the submesh list (new ones are empty).
    void SetSubMeshCount(int count);
    // Indices of one submesh, three per triangle. The submesh list grows to hold `submesh`.
    void SetTriangles(std::span<const std::uint32_t> indices, int submesh = 0);
    const std::vector<std::uint32_t>& Triangles(int submesh = 0) const;
    // A coarser index list of one submesh over the same vertices: the same surface in fewer, larger
    // triangles, drawn in its place at the quality tiers that ask for it
    // (RenderQualitySettings::lowDetailMeshes). Setting the submesh's triangles drops it.
    void SetLowDetailTriangles(std::span<const std::uint32_t> indices, int submesh = 0);
    bool HasLowDetail(int submesh) const;
    // The list drawn for one submesh: the low-detail one when asked for and there is one.
    const std::vector<std::uint32_t>& DrawnTriangles(int submesh, bool lowDetail) const;
    // Every submesh's indices in order (what a collider of the whole mesh wants).
    std::vector<std::uint32_t> AllTriangles() const;

    // Empties every stream and submesh.
    void Clear();

    // Normals from the triangles: each vertex gets the area-weighted sum of the faces that use it,
    // normalised ((0, 1, 0) for a vertex no proper face uses). Allocates nothing once normals exist.
    void RecalculateNormals();
    void RecalculateBounds();
    // The box around the vertices as they are now (empty without any), whatever the bounds say.
    Bounds VertexBounds() const;
    const Bounds& GetBounds() const { return bounds_; }
    void SetBounds(const Bounds& bounds) { bounds_ = bounds; }

    // The mesh will change often: its buffers are made for frequent updates.
    void MarkDynamic();
    bool IsDynamic() const { return dynamic_; }

    // Renderer side: uploads what changed and binds the vertex array. False (logged once) when the
    // mesh cannot be drawn. Needs a current GL context.
    bool PrepareDraw();
    // Draws one submesh's triangles (after PrepareDraw).
    void DrawSubMesh(int submesh, bool lowDetail = false) const;
    // Draws `count` of one submesh's indices from its index `first` (after PrepareDraw).
    void DrawSubMeshIndices(int submesh, std::uint32_t first, std::uint32_t count,
                            bool lowDetail = false) const;

    // A submesh's triangles cut into runs of TrianglesPerRun in their order, each with the box
    // around its vertices: a drawing that fills only a part of the picture leaves out the runs that
    // cannot reach into it, and draws the rest in the order they always have. Worked out on first
    // use after the shape changes.
    struct TriangleRun {
        std::uint32_t first = 0, count = 0; // a range of the submesh's indices
        Bounds bounds;
    };
    static constexpr std::uint32_t TrianglesPerRun = 64;
    const std::vector<TriangleRun>& TriangleRuns(int submesh, bool lowDetail = false) const;
    // Reorders each submesh's triangles so that neighbours in the list lie near each other (along a
    // Morton curve through the mesh's box), which makes its runs compact. Only for a mesh whose
    // picture does not depend on the order of its triangles: depth-tested, or drawn over a depth
    // pass of its own.
    void OrderTrianglesByPlace();

    // Increases whenever the positions or the triangles change (what a shadow depends on); writing
    // the values a stream already holds changes nothing and uploads nothing.
    std::uint64_t ShapeVersion() const { return shapeVersion_; }
    // Increases whenever any stream or the triangles change (what the drawn mesh depends on).
    std::uint64_t LookVersion() const { return lookVersion_; }

    // Bytes uploaded to GL since creation, for tests of partial uploads.
    std::size_t UploadedBytes() const { return uploadedBytes_; }

private:
    enum Stream { Position, Normal, Uv, ColorStream, StreamCount };
    struct Dirty {
        int lo = 0, hi = 0; // vertex range [lo, hi) to upload
        bool whole = true;  // buffer size changed: reallocate
        void Mark(int index) {
            if (lo == hi)
                lo = index, hi = index + 1;
            else
                lo = std::min(lo, index), hi = std::max(hi, index + 1);
        }
        void MarkAll() { whole = true; }
        bool Any() const { return whole || lo != hi; }
    };

    bool Validate();
    void ReleaseGL();
    void UploadStream(int stream, const void* data, std::size_t elementSize, std::size_t count,
                      int components);

    std::string name_;
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uvs_;
    std::vector<Color> colors_;
    std::vector<std::vector<std::uint32_t>> submeshes_;
    std::vector<std::vector<std::uint32_t>> lowDetail_; // per submesh, empty where there is none
    Bounds bounds_;
    bool dynamic_ = false;

    // GL side
    gl::Handle vao_;
    gl::Handle buffers_[StreamCount];
    gl::Handle indexBuffer_;
    std::size_t bufferCount_[StreamCount] = {}; // elements each buffer was allocated for
    Dirty dirty_[StreamCount];
    bool indicesDirty_ = true;
    std::vector<std::size_t> submeshOffsets_; // first index of each submesh in the index buffer
    std::vector<std::size_t> lowDetailOffsets_;
    std::size_t DrawnOffset(int submesh, bool lowDetail) const;
    struct Runs {
        std::uint64_t shapeVersion = ~std::uint64_t{0};
        std::vector<TriangleRun> runs;
    };
    mutable std::vector<Runs> runs_; // per list drawn, for the shape they were worked out for
    bool invalidLogged_ = false;
    bool valid_ = true;
    bool validated_ = false;
    std::size_t uploadedBytes_ = 0;
    std::uint64_t shapeVersion_ = 0;
    std::uint64_t lookVersion_ = 0;
};

} // namespace jm
