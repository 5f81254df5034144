/*
 * Keeps mesh data on the CPU and mirrors it lazily into GL buffers. Writers change the vectors,
 * mark what became stale and raise the version counters; PrepareDraw() then validates the mesh if
 * needed, uploads the stale parts and leaves the vertex array bound for the DrawSubMesh calls that
 * must follow it. Full and low-detail index lists share one index buffer, located by offsets that
 * PrepareDraw() works out. TriangleRuns() caches its boxes against the shape version, so code that
 * changes positions or indices has to raise that counter.
 */
#include "engine/render/Mesh.h"

#include "engine/core/Log.h"
#include "engine/render/GL.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace jm {
namespace {

// False when the stream already holds exactly these values: nothing to mark, nothing to upload
// (a resting jelly rewrites its rest shape every frame).
template <typename T> bool Assign(std::vector<T>& to, std::span<const T> from, bool& sizeChanged) {
    sizeChanged = to.size() != from.size();
    // The comparison is bytewise, so 0.0 and -0.0 count as different. Testing for empty first
    // keeps memcmp away from the null pointers empty ranges may have.
    if (!sizeChanged && (from.empty() || std::memcmp(to.data(), from.data(), from.size_bytes()) == 0))
        return false;
    to.assign(from.begin(), from.end());
    return true;
}

} // namespace

Mesh::~Mesh() {
    ReleaseGL();
}

// GL handles, dirty marks and version counters are left at their initial state, so the copy
// uploads everything on its first draw. Its versions start again from 0 and mean nothing when
// compared with those of the source.
std::shared_ptr<Mesh> Mesh::Clone() const {
    auto copy = std::make_shared<Mesh>(name_);
    copy->vertices_ = vertices_;
    copy->normals_ = normals_;
    copy->uvs_ = uvs_;
    copy->colors_ = colors_;
    copy->submeshes_ = submeshes_;
    copy->lowDetail_ = lowDetail_;
    copy->bounds_ = bounds_;
    copy->dynamic_ = dynamic_;
    return copy;
}

void Mesh::SetVertices(std::span<const Vector3> vertices) {
    bool resized = false;
    if (!Assign(vertices_, vertices, resized)) return;
    ++shapeVersion_;
    ++lookVersion_;
    // A new size may no longer match the other streams, so the mesh must be validated again and
    // the buffer reallocated. At the same size, marking both ends widens the range to the whole
    // stream: with 100 vertices, Mark(0) gives [0, 1) and Mark(99) makes it [0, 100), which is
    // written into the existing buffer.
    if (resized)
        validated_ = false, dirty_[Position].MarkAll();
    else if (!vertices_.empty())
        dirty_[Position].Mark(0), dirty_[Position].Mark(VertexCount() - 1);
}

void Mesh::SetNormals(std::span<const Vector3> normals) {
    bool resized = false;
    if (!Assign(normals_, normals, resized)) return;
    // Only the look version rises, as normals affect neither the triangle runs nor anything else
    // that depends on shape alone.
    ++lookVersion_;
    if (resized)
        validated_ = false, dirty_[Normal].MarkAll();
    else if (!normals_.empty())
        dirty_[Normal].Mark(0), dirty_[Normal].Mark(static_cast<int>(normals_.size()) - 1);
}

void Mesh::SetUvs(std::span<const Vector2> uvs) {
    bool resized = false;
    if (!Assign(uvs_, uvs, resized)) return;
    ++lookVersion_;
    if (resized)
        validated_ = false, dirty_[Uv].MarkAll();
    else if (!uvs_.empty())
        dirty_[Uv].Mark(0), dirty_[Uv].Mark(static_cast<int>(uvs_.size()) - 1);
}

void Mesh::SetColors(std::span<const Color> colors) {
    bool resized = false;
    if (!Assign(colors_, colors, resized)) return;
    ++lookVersion_;
    if (resized)
        validated_ = false, dirty_[ColorStream].MarkAll();
    else if (!colors_.empty())
        dirty_[ColorStream].Mark(0), dirty_[ColorStream].Mark(static_cast<int>(colors_.size()) - 1);
}

void Mesh::SetVertex(int i, const Vector3& p) {
    // at() throws for an index outside the stream, including a negative one, which becomes huge in
    // the cast. It runs first, so a failed call leaves marks and versions untouched. The new value
    // is not compared with the old: each successful call counts as a change.
    vertices_.at(static_cast<std::size_t>(i)) = p;
    dirty_[Position].Mark(i);
    ++shapeVersion_;
    ++lookVersion_;
}

void Mesh::SetNormal(int i, const Vector3& n) {
    normals_.at(static_cast<std::size_t>(i)) = n;
    dirty_[Normal].Mark(i);
    ++lookVersion_;
}

void Mesh::SetUv(int i, const Vector2& uv) {
    uvs_.at(static_cast<std::size_t>(i)) = uv;
    dirty_[Uv].Mark(i);
    ++lookVersion_;
}

void Mesh::SetColor(int i, const Color& c) {
    colors_.at(static_cast<std::size_t>(i)) = c;
    dirty_[ColorStream].Mark(i);
    ++lookVersion_;
}

void Mesh::SetSubMeshCount(int count) {
    submeshes_.resize(static_cast<std::size_t>(std::max(count, 0)));
    // The low-detail list may be shorter than the submesh list but never longer, so this only ever
    // shrinks it.
    lowDetail_.resize(std::min(lowDetail_.size(), submeshes_.size()));
    indicesDirty_ = true;
    ++shapeVersion_;
    ++lookVersion_;
    validated_ = false;
}

void Mesh::SetTriangles(std::span<const std::uint32_t> indices, int submesh) {
    if (submesh < 0) return;
    if (submesh >= SubMeshCount()) submeshes_.resize(static_cast<std::size_t>(submesh) + 1);
    submeshes_[static_cast<std::size_t>(submesh)].assign(indices.begin(), indices.end());
    // The old coarse list described the triangles just replaced, so it would show a different
    // surface.
    if (static_cast<std::size_t>(submesh) < lowDetail_.size())
        lowDetail_[static_cast<std::size_t>(submesh)].clear();
    indicesDirty_ = true;
    ++shapeVersion_;
    ++lookVersion_;
    validated_ = false;
    // The box covers all vertices, not just the indexed ones, so the positions should be set
    // before the triangles.
    RecalculateBounds();
}

void Mesh::SetLowDetailTriangles(std::span<const std::uint32_t> indices, int submesh) {
    // The submesh must exist already, so SetTriangles or SetSubMeshCount comes first; otherwise
    // the call does nothing.
    if (submesh < 0 || submesh >= SubMeshCount()) return;
    if (static_cast<std::size_t>(submesh) >= lowDetail_.size()) lowDetail_.resize(submeshes_.size());
    lowDetail_[static_cast<std::size_t>(submesh)].assign(indices.begin(), indices.end());
    indicesDirty_ = true;
    ++shapeVersion_;
    ++lookVersion_;
    validated_ = false;
}

bool Mesh::HasLowDetail(int submesh) const {
    return submesh >= 0 && static_cast<std::size_t>(submesh) < lowDetail_.size() &&
           submesh < SubMeshCount() && !lowDetail_[static_cast<std::size_t>(submesh)].empty();
}

const std::vector<std::uint32_t>& Mesh::DrawnTriangles(int submesh, bool lowDetail) const {
    if (lowDetail && HasLowDetail(submesh)) return lowDetail_[static_cast<std::size_t>(submesh)];
    return Triangles(submesh);
}

// Uses the same test as DrawnTriangles so that list and offset always belong together. The submesh
// must be in range and the offsets must have been built by PrepareDraw().
std::size_t Mesh::DrawnOffset(int submesh, bool lowDetail) const {
    const auto s = static_cast<std::size_t>(submesh);
    return lowDetail && HasLowDetail(submesh) ? lowDetailOffsets_[s] : submeshOffsets_[s];
}

const std::vector<std::uint32_t>& Mesh::Triangles(int submesh) const {
    // Static, so the reference returned for a submesh out of range stays valid after the call.
    static const std::vector<std::uint32_t> empty;
    if (submesh < 0 || submesh >= SubMeshCount()) return empty;
    return submeshes_[static_cast<std::size_t>(submesh)];
}

std::vector<std::uint32_t> Mesh::AllTriangles() const {
    std::vector<std::uint32_t> all;
    for (const auto& s : submeshes_)
        all.insert(all.end(), s.begin(), s.end());
    return all;
}

// The name, the dynamic flag and the GL objects are kept for reuse. Until vertices and submeshes
// are set again, PrepareDraw() returns false without logging.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uvs_.clear();
    colors_.clear();
    submeshes_.clear();
    lowDetail_.clear();
    bounds_ = Bounds();
    ++shapeVersion_;
    ++lookVersion_;
    for (auto& d : dirty_)
        d.MarkAll();
    indicesDirty_ = true;
    validated_ = false;
}

void Mesh::RecalculateNormals() {
    const std::size_t n = vertices_.size();
    const bool resized = normals_.size() != n;
    normals_.assign(n, Vector3(0.0f));
    for (const auto& indices : submeshes_) {
        // Stops before an incomplete triangle: with 7 indices only those at 0 and 3 start one.
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            const std::uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
            if (a >= n || b >= n || c >= n) continue;
            // Clockwise seen from the front: (b - a) x (c - a) points to the front (length = 2 x area).
            const Vector3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // The cross product is added without normalising, which is what gives larger faces
            // more weight. Vertices at the same position with different indices are not blended,
            // so such seams stay sharp.
            normals_[a] += face;
            normals_[b] += face;
            normals_[c] += face;
        }
    }
    for (Vector3& v : normals_) {
        const float len2 = glm::dot(v, v);
        // The threshold keeps sums near zero, from unused vertices or faces that cancel out, away
        // from the division.
        v = len2 > 1e-30f ? v / std::sqrt(len2) : Vector3(0, 1, 0);
    }
    if (resized)
        validated_ = false, dirty_[Normal].MarkAll();
    else if (n)
        dirty_[Normal].Mark(0), dirty_[Normal].Mark(static_cast<int>(n) - 1);
    ++lookVersion_;
}

void Mesh::RecalculateBounds() {
    bounds_ = VertexBounds();
}

Bounds Mesh::VertexBounds() const {
    if (vertices_.empty()) return Bounds();
    // Starting from a real vertex keeps the origin out of the box when the mesh lies away from it.
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (const Vector3& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return Bounds::FromMinMax(lo, hi);
}

void Mesh::MarkDynamic() {
    // Without this return, repeated calls would force a full upload each time.
    if (dynamic_) return;
    dynamic_ = true;
    for (auto& d : dirty_)
        d.MarkAll(); // reallocate with the dynamic usage
}

bool Mesh::Validate() {
    const std::size_t n = vertices_.size();
    // A stream is either absent or has one entry per vertex; a shorter one would let GL read past
    // the end of its buffer.
    auto fits = [n](std::size_t size) { return size == 0 || size == n; };
    std::string why;
    if (!fits(normals_.size()))
        why = "normals";
    else if (!fits(uvs_.size()))
        why = "texture coordinates";
    else if (!fits(colors_.size()))
        why = "colours";
    if (!why.empty()) {
        why += " do not match the vertex count";
    } else {
        // Low-detail lists are checked as well, since either kind may be drawn.
        for (const auto* lists : {&submeshes_, &lowDetail_}) {
            for (const auto& indices : *lists) {
                if (indices.size() % 3 != 0) why = "a submesh's index count is not a multiple of 3";
                for (std::uint32_t i : indices)
                    if (i >= n) {
                        why = "an index is out of range (" + std::to_string(i) + " of " + std::to_string(n) +
                              ")";
                        break;
                    }
                if (!why.empty()) break;
            }
            if (!why.empty()) break;
        }
    }
    if (!why.empty()) {
        // The flag limits the warning to one per broken spell. A successful validation clears it,
        // so a mesh that breaks again is reported again.
        if (!invalidLogged_) Log::Warning("render: mesh '%s' is not drawn: %s", name_.c_str(), why.c_str());
        invalidLogged_ = true;
        return false;
    }
    invalidLogged_ = false;
    return true;
}

// Handles that are not live get no GL call and are just forgotten. Deleting live ones needs their
// context to be current.
void Mesh::ReleaseGL() {
    if (vao_.Live()) {
        GLuint vao = vao_.id;
        glDeleteVertexArrays(1, &vao);
    }
    for (auto& b : buffers_)
        if (b.Live()) {
            GLuint id = b.id;
            glDeleteBuffers(1, &id);
        }
    if (indexBuffer_.Live()) {
        GLuint id = indexBuffer_.id;
        glDeleteBuffers(1, &id);
    }
    vao_.Forget();
    for (auto& b : buffers_)
        b.Forget();
    indexBuffer_.Forget();
}

// Expects the mesh's vertex array to be bound, because the attribute settings made here are
// recorded in it. The stream number doubles as the attribute location.
void Mesh::UploadStream(int stream, const void* data, std::size_t elementSize, std::size_t count,
                        int components) {
    Dirty& d = dirty_[stream];
    gl::Handle& buffer = buffers_[stream];
    if (count == 0) {
        // With the array disabled, the shader reads the constant value PrepareDraw() sets for a
        // missing stream.
        glDisableVertexAttribArray(static_cast<GLuint>(stream));
        bufferCount_[stream] = 0;
        d = Dirty{};
        d.whole = false;
        return;
    }
    if (!buffer.Live()) {
        GLuint id = 0;
        glGenBuffers(1, &id);
        buffer.Set(id);
        // A new buffer name has no storage yet, so the partial path below can't be used for it.
        d.MarkAll();
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer.id);
    // Reallocation also sets the attribute pointer, which remembers the buffer bound at that
    // moment. Later partial writes keep the same buffer and need not set it again.
    if (d.whole || bufferCount_[stream] != count) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(elementSize * count), data,
                     dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        uploadedBytes_ += elementSize * count;
        bufferCount_[stream] = count;
        glEnableVertexAttribArray(static_cast<GLuint>(stream));
        glVertexAttribPointer(static_cast<GLuint>(stream), components, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(elementSize), nullptr);
    } else if (d.lo != d.hi) {
        // Touching vertices 10 and 12 gives the range [10, 13): with 12-byte positions, 36 bytes
        // are written at byte 120. Vertex 11 goes along, since one range is kept per stream.
        const std::size_t lo = static_cast<std::size_t>(d.lo),
                          hi = std::min(static_cast<std::size_t>(d.hi), count);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(lo * elementSize),
                        static_cast<GLsizeiptr>((hi - lo) * elementSize),
                        static_cast<const char*>(data) + lo * elementSize);
        uploadedBytes_ += (hi - lo) * elementSize;
    }
    d = Dirty{};
    // A fresh Dirty starts with whole set, so it has to be cleared or the stream would be uploaded
    // on every draw.
    d.whole = false;
}

bool Mesh::PrepareDraw() {
    if (vertices_.empty() || submeshes_.empty()) return false;
    // The verdict is cached, so the walk over all indices is repeated only after a change of
    // stream size or index lists.
    if (!validated_) {
        valid_ = Validate();
        validated_ = true;
    }
    if (!valid_) return false;

    if (!vao_.Live()) {
        // First draw, or a new context: everything is made again.
        vao_.Forget();
        for (auto& b : buffers_)
            b.Forget();
        indexBuffer_.Forget();
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        vao_.Set(vao);
        // A new vertex array knows no attribute pointers, and only the full upload sets them, so
        // every stream has to take that path.
        for (auto& d : dirty_)
            d.MarkAll();
        indicesDirty_ = true;
    }
    // Must come before the uploads: both the attribute settings and the index buffer binding are
    // stored in the bound vertex array.
    glBindVertexArray(vao_.id);

    if (dirty_[Position].Any())
        UploadStream(Position, vertices_.data(), sizeof(Vector3), vertices_.size(), 3);
    if (dirty_[Normal].Any()) UploadStream(Normal, normals_.data(), sizeof(Vector3), normals_.size(), 3);
    if (dirty_[Uv].Any()) UploadStream(Uv, uvs_.data(), sizeof(Vector2), uvs_.size(), 2);
    if (dirty_[ColorStream].Any())
        UploadStream(ColorStream, colors_.data(), sizeof(Color), colors_.size(), 4);
    // Constant values for the streams the mesh does not have (context state, not vertex-array state).
    if (normals_.empty()) glVertexAttrib4f(Normal, 0, 1, 0, 0);
    if (uvs_.empty()) glVertexAttrib4f(Uv, 0, 0, 0, 1);
    if (colors_.empty()) glVertexAttrib4f(ColorStream, 1, 1, 1, 1);

    if (indicesDirty_) {
        if (!indexBuffer_.Live()) {
            GLuint id = 0;
            glGenBuffers(1, &id);
            indexBuffer_.Set(id);
        }
        // Every submesh's list, then the low-detail ones.
        std::size_t total = 0;
        submeshOffsets_.resize(submeshes_.size());
        lowDetailOffsets_.resize(lowDetail_.size());
        // Offsets count indices, not bytes. Two submeshes of 300 and 60 indices with a coarse list
        // of 90 for the first give offsets 0 and 300, then 360 for the coarse list, and a total of
        // 450.
        for (std::size_t s = 0; s < submeshes_.size(); ++s) {
            submeshOffsets_[s] = total;
            total += submeshes_[s].size();
        }
        for (std::size_t s = 0; s < lowDetail_.size(); ++s) {
            lowDetailOffsets_[s] = total;
            total += lowDetail_[s].size();
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.id);
        // Allocates the full size without data, then fills it list by list. Any index change
        // rewrites the whole buffer; there is no partial path as for vertices.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(std::uint32_t)), nullptr,
                     GL_STATIC_DRAW);
        auto upload = [](const std::vector<std::uint32_t>& indices, std::size_t offset) {
            if (indices.empty()) return;
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(offset * sizeof(std::uint32_t)),
                            static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data());
        };
        for (std::size_t s = 0; s < submeshes_.size(); ++s)
            upload(submeshes_[s], submeshOffsets_[s]);
        for (std::size_t s = 0; s < lowDetail_.size(); ++s)
            upload(lowDetail_[s], lowDetailOffsets_[s]);
        uploadedBytes_ += total * sizeof(std::uint32_t);
        indicesDirty_ = false;
    }
    return true;
}

void Mesh::DrawSubMesh(int submesh, bool lowDetail) const {
    DrawSubMeshIndices(submesh, 0, static_cast<std::uint32_t>(DrawnTriangles(submesh, lowDetail).size()),
                       lowDetail);
}

void Mesh::DrawSubMeshIndices(int submesh, std::uint32_t first, std::uint32_t count, bool lowDetail) const {
    if (submesh < 0 || submesh >= SubMeshCount()) return;
    const auto& indices = DrawnTriangles(submesh, lowDetail);
    if (first >= indices.size()) return;
    // The check above guarantees first is below the size, so the subtraction can't wrap. Asking
    // for 100 indices from 60 in a list of 90 draws 30.
    count = std::min(count, static_cast<std::uint32_t>(indices.size()) - first);
    if (count == 0) return;
    // The pointer argument is a byte offset into the bound index buffer: list offset 360 plus
    // first 60 gives 420 indices, or byte 1680.
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
        reinterpret_cast<const void*>((DrawnOffset(submesh, lowDetail) + first) * sizeof(std::uint32_t)));
}

const std::vector<Mesh::TriangleRun>& Mesh::TriangleRuns(int submesh, bool lowDetail) const {
    static const std::vector<TriangleRun> none;
    if (submesh < 0 || submesh >= SubMeshCount()) return none;
    // Settles which list is really drawn, so a request for a missing coarse list shares the cache
    // slot of the full one. Each submesh has two slots, the full list at 2 * submesh and the
    // coarse one right after it.
    lowDetail = lowDetail && HasLowDetail(submesh);
    runs_.resize(2 * submeshes_.size());
    Runs& cached = runs_[2 * static_cast<std::size_t>(submesh) + (lowDetail ? 1 : 0)];
    // Slots start at the largest 64-bit number, which no real version reaches in practice, so a
    // new slot is always filled. The method is const but writes to this cache, so simultaneous
    // calls on one mesh need a lock. The returned reference should not be kept past a change of
    // shape.
    if (cached.shapeVersion == shapeVersion_) return cached.runs;
    cached.shapeVersion = shapeVersion_;
    cached.runs.clear();
    const auto& indices = DrawnTriangles(submesh, lowDetail);
    const std::size_t whole = indices.size() / 3 * 3;
    constexpr std::size_t per = TrianglesPerRun * 3;
    // Each step takes 192 indices and the last run may be shorter: 100 triangles give (0, 192) and
    // (192, 108).
    for (std::size_t first = 0; first < whole; first += per) {
        const std::size_t end = std::min(first + per, whole);
        Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (std::size_t k = first; k < end; ++k) {
            if (indices[k] >= vertices_.size()) continue; // such a mesh is not drawn
            lo = glm::min(lo, vertices_[indices[k]]);
            hi = glm::max(hi, vertices_[indices[k]]);
        }
        // The box starts inside out and stays so if no index was valid; it then collapses to a
        // point at the origin.
        if (lo.x > hi.x) lo = hi = Vector3(0.0f);
        cached.runs.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end - first),
                               Bounds::FromMinMax(lo, hi)});
    }
    return cached.runs;
}

namespace {

// Spreads the low 10 bits of `v` to every third bit.
std::uint32_t SpreadBits(std::uint32_t v) {
    // Each step moves half of the remaining bit groups further apart and masks off the leftovers.
    // For example 5, binary 101, becomes 65, binary 1000001: bit 0 stays and bit 2 moves to bit 6.
    v &= 0x3ffu;
    v = (v | (v << 16)) & 0x030000ffu;
    v = (v | (v << 8)) & 0x0300f00fu;
    v = (v | (v << 4)) & 0x030c30c3u;
    v = (v | (v << 2)) & 0x09249249u;
    return v;
}

} // namespace

void Mesh::OrderTrianglesByPlace() {
    const Bounds box = VertexBounds();
    const Vector3 lo = box.Min();
    // One cell size on every axis: a flat mesh is ordered by its wide sides first.
    const float largest = std::max({box.extents.x, box.extents.y, box.extents.z}) * 2.0f;
    // A box without size has no places to tell apart, and dividing by it would fail.
    if (largest <= 0.0f) return;
    // Maps the longest side to cells 0 to 1023, the 10 bits SpreadBits takes. In a box of 10 x 1 x
    // 10 the factor is 102.3, so y only reaches cell 102.
    const float toCell = 1023.0f / largest;
    struct Keyed {
        std::uint32_t key, a, b, c;
    };
    // Declared outside the lambda so that its storage is reused from one list to the next.
    std::vector<Keyed> keyed;
    auto order = [&](std::vector<std::uint32_t>& indices) {
        const std::size_t whole = indices.size() / 3 * 3;
        keyed.clear();
        for (std::size_t t = 0; t < whole; t += 3) {
            Vector3 centre(0.0f);
            for (std::size_t k = t; k < t + 3; ++k)
                if (indices[k] < vertices_.size()) centre += vertices_[indices[k]] / 3.0f;
            // The clamp keeps rounding, or a centre thrown off by a skipped index, from leaving
            // the 10-bit range or going negative before the unsigned conversion.
            const glm::uvec3 cell(glm::clamp((centre - lo) * toCell, Vector3(0.0f), Vector3(1023.0f)));
            // Interleaves the axes as x, y, z from the lowest bit up, making a 30-bit key: cell
            // (1, 1, 0) gets key 3.
            keyed.push_back({SpreadBits(cell.x) | SpreadBits(cell.y) << 1 | SpreadBits(cell.z) << 2,
                             indices[t], indices[t + 1], indices[t + 2]});
        }
        // Stable, so triangles in the same cell keep their relative order and the result is
        // repeatable.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed& x, const Keyed& y) { return x.key < y.key; });
        // Corners stay in their order within each triangle, so the facing doesn't change. Indices
        // after the last whole triangle are left where they are.
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            indices[3 * i] = keyed[i].a;
            indices[3 * i + 1] = keyed[i].b;
            indices[3 * i + 2] = keyed[i].c;
        }
    };
    for (auto* lists : {&submeshes_, &lowDetail_})
        for (auto& indices : *lists)
            order(indices);
    // The same indices are only rearranged, so bounds and the validation result still hold. The
    // buffer must be uploaded again, and the new shape version makes TriangleRuns() discard runs
    // cut from the old order.
    indicesDirty_ = true;
    ++shapeVersion_;
    ++lookVersion_;
}

} // namespace jm
