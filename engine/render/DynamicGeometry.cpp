/*
 * Streams interleaved vertices and indices into GL buffers and draws them. SetLayout only records
 * the format; Upload makes the GL objects when they are not live, applies a pending layout, fills
 * both buffers and leaves the vertex array bound, which DrawTriangles relies on.
 */
#include "engine/render/DynamicGeometry.h"

#include "engine/render/GL.h"
#include "engine/render/GraphicsDevice.h"

namespace jm {
namespace {

void DeleteBuffer(gl::Handle& buffer) {
    // A name from a lost context may belong to another object in the current one, so only live
    // names are deleted.
    if (buffer.Live()) glDeleteBuffers(1, &buffer.id);
    buffer.Forget();
}

// Makes room for `bytes` in the bound buffer of `target`, growing by half again.
void Reserve(GLenum target, std::size_t bytes, std::size_t& capacity) {
    // New storage drops the old contents, which is fine because Upload rewrites them from byte 0.
    // From empty, 1000 bytes reserve 1500; 1400 then fit, and 1600 grow it to 2400.
    if (bytes <= capacity) return;
    capacity = bytes * 3 / 2;
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
}

} // namespace

DynamicGeometry::~DynamicGeometry() {
    Release();
}

void DynamicGeometry::SetLayout(std::span<const VertexAttribute> attributes, int stride) {
    attributes_.assign(attributes.begin(), attributes.end());
    stride_ = stride;
    layoutDirty_ = true;
}

void DynamicGeometry::Release() {
    if (vao_.Live()) glDeleteVertexArrays(1, &vao_.id);
    vao_.Forget();
    DeleteBuffer(vertexBuffer_);
    DeleteBuffer(indexBuffer_);
    vertexCapacity_ = indexCapacity_ = 0;
    layoutDirty_ = true;
}

void DynamicGeometry::Make() {
    // First use, or a new context: the old names died with the old one.
    vao_.Forget();
    vertexBuffer_.Forget();
    indexBuffer_.Forget();
    // New buffers have no storage. A stale capacity would make Reserve skip the allocation, and
    // glBufferSubData would fail.
    vertexCapacity_ = indexCapacity_ = 0;
    GLuint ids[2] = {};
    glGenVertexArrays(1, ids);
    vao_.Set(ids[0]);
    glGenBuffers(2, ids);
    vertexBuffer_.Set(ids[0]);
    indexBuffer_.Set(ids[1]);
    layoutDirty_ = true;
}

bool DynamicGeometry::Upload(const void* vertices, std::size_t vertexBytes,
                             std::span<const std::uint32_t> indices) {
    if (!GraphicsDevice::Available()) return false;
    if (!vao_.Live()) Make();
    glBindVertexArray(vao_.id);
    // The index buffer binding is part of the vertex array; the vertex buffer binding is not.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_.id);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_.id);
    // Attribute pointers capture the buffer bound to GL_ARRAY_BUFFER, so this must follow the
    // binds above. Later growth keeps the buffer's name, so the pointers stay valid.
    if (layoutDirty_) {
        for (const VertexAttribute& a : attributes_) {
            const auto location = static_cast<GLuint>(a.location);
            const GLenum type = a.type == VertexAttributeType::Float ? GL_FLOAT : GL_UNSIGNED_BYTE;
            const GLboolean normalized = a.type == VertexAttributeType::UnsignedByteNormalized;
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, a.components, type, normalized, stride_,
                                  reinterpret_cast<const void*>(a.offset));
        }
        layoutDirty_ = false;
    }
    Reserve(GL_ARRAY_BUFFER, vertexBytes, vertexCapacity_);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), vertices);
    const std::size_t indexBytes = indices.size_bytes();
    Reserve(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indexCapacity_);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), indices.data());
    return true;
}

void DynamicGeometry::DrawTriangles(std::uint32_t first, std::uint32_t count) const {
    if (count == 0) return;
    // With an index buffer bound, the last argument is a byte offset: first 6 starts at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::size_t>(first) * sizeof(std::uint32_t)));
}

} // namespace jm
