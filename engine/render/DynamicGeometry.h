#pragma once
// Geometry refilled often, in the layout its user chooses: one vertex array over an interleaved
// vertex buffer and a 32-bit index buffer (the canvas's quads, rebuilt every frame). Mesh is the
// choice for anything with separate streams, bounds or submeshes.
//
// The buffers grow by half again when an upload does not fit, so a steady stream of uploads of
// similar size reallocates nothing. The GL objects belong to the current context; in a new one they
// are made again on the next upload (the contents must then be uploaded again).

#include "engine/render/GLState.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace jm {

enum class VertexAttributeType {
    Float,
    UnsignedByte,          // read as floats 0..255
    UnsignedByteNormalized // read as floats 0..1
};

// One attribute of the interleaved vertex: `components` values of `type` at byte `offset`, read by
// the vertex stage's input at `location`.
struct VertexAttribute {
    int location = 0;
    int components = 4;
    VertexAttributeType type = VertexAttributeType::Float;
    std::size_t offset = 0;
};

class DynamicGeometry {
public:
    DynamicGeometry() = default;
    ~DynamicGeometry();
    DynamicGeometry(const DynamicGeometry&) = delete;
    DynamicGeometry& operator=(const DynamicGeometry&) = delete;

    // The vertex layout, `stride` bytes a vertex. Takes effect at the next upload.
    void SetLayout(std::span<const VertexAttribute> attributes, int stride);
    // Replaces the contents with `vertexBytes` bytes of vertices and the indices, and leaves the
    // geometry bound for drawing. False without a GL context.
    bool Upload(const void* vertices, std::size_t vertexBytes, std::span<const std::uint32_t> indices);
    // Draws `count` indices from index `first` as triangles; the geometry must be bound (by Upload).
    void DrawTriangles(std::uint32_t first, std::uint32_t count) const;
    // Deletes the GL objects (while their context is current; otherwise they are only forgotten).
    void Release();

    // Bytes the two buffers hold room for now.
    std::size_t VertexCapacity() const { return vertexCapacity_; }
    std::size_t IndexCapacity() const { return indexCapacity_; }

private:
    void Make();

    std::vector<VertexAttribute> attributes_;
    int stride_ = 0;
    bool layoutDirty_ = true;
    gl::Handle vao_;
    gl::Handle vertexBuffer_;
    gl::Handle indexBuffer_;
    std::size_t vertexCapacity_ = 0, indexCapacity_ = 0; // bytes
};

} // namespace jm
