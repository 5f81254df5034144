#include "engine/render/PixelReadback.h"

#include "engine/core/Log.h"
#include "engine/render/GL.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderTexture.h"

#include <cstring>

namespace jm {
namespace {

bool buffersAllowed = true;

#if !defined(JM_GL_WEB) // WebGL2 has no glMapBufferRange for reading: the browser reads synchronously
bool BuffersUsable() {
    return buffersAllowed && GraphicsDevice::Available();
}
#endif

} // namespace

void PixelReadback::SetBuffersAllowed(bool allowed) {
    buffersAllowed = allowed;
}

PixelReadback::~PixelReadback() {
    Free();
}

void PixelReadback::Free() {
    Release();
#if !defined(JM_GL_WEB)
    if (buffer_.Live()) {
        const GLuint id = buffer_.id;
        glDeleteBuffers(1, &id);
    }
#endif
    buffer_.Forget();
    bufferBytes_ = 0;
}

void PixelReadback::Release() {
#if !defined(JM_GL_WEB)
    const bool live = buffer_.Live();
    if (mapped_ && live) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_.id);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    if (fence_ && live && GraphicsDevice::Available()) glDeleteSync(static_cast<GLsync>(fence_));
    if (!live) {
        buffer_.Forget(); // went with its context
        bufferBytes_ = 0;
    }
#endif
    mapped_ = nullptr;
    fence_ = nullptr;
    source_.reset();
    ready_.clear();
    ready_.shrink_to_fit();
    pending_ = false;
}

#if !defined(JM_GL_WEB)
void PixelReadback::MakeBuffer() {
    if (buffer_.id) return;
    GLuint id = 0;
    glGenBuffers(1, &id);
    buffer_.Set(id);
    bufferBytes_ = 0;
}

bool PixelReadback::SizeStorage(std::size_t bytes) {
    // The storage of the last read of this size is written over: new storage is a picture's worth
    // of fresh pages for a CPU driver to fault in while it copies.
    if (bufferBytes_ == bytes) return false;
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    bufferBytes_ = bytes;
    return true;
}
#endif

void PixelReadback::Reserve(int width, int height) {
#if !defined(JM_GL_WEB)
    if (pending_ || width <= 0 || height <= 0 || !BuffersUsable()) return;
    if (!buffer_.Live()) Free(); // went with its context
    MakeBuffer();
    const std::size_t bytes = static_cast<std::size_t>(width) * height * sizeof(Color32);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_.id);
    if (SizeStorage(bytes)) {
        if (void* storage =
                glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_WRITE_BIT)) {
            std::memset(storage, 0, bytes);
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        }
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
#else
    (void)width, (void)height;
#endif
}

bool PixelReadback::Start(std::shared_ptr<RenderTexture> source) {
    Release();
    if (!source || !GraphicsDevice::Available() || source->Format() != RenderTextureFormat::RGBA8 ||
        !source->BindForReading()) {
        Log::Warning("render: cannot read a picture back (no context, or not an RGBA8 target)");
        return false;
    }
    width_ = source->Width();
    height_ = source->Height();
#if !defined(JM_GL_WEB)
    if (!BuffersUsable()) Free(); // a buffer kept from an earlier read goes when buffers are off
    if (BuffersUsable()) {
        MakeBuffer();
        // First the drawing is waited for (a fence behind it), only then is the copy queued: a driver
        // that copies on the CPU (Mesa's llvmpipe) would otherwise wait for the drawing right here.
        fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush(); // the GPU starts now, not when the next frame flushes
        if (glGetError() == GL_NO_ERROR && fence_) {
            source_ = std::move(source);
            copying_ = false;
            pending_ = true;
            return true;
        }
        Log::Warning("render: no fence for the read-back; reading the picture back synchronously");
        Free();
    }
#endif
    if (!source->ReadRGBA8(0, 0, width_, height_, ready_)) {
        Log::Warning("render: cannot read the %dx%d picture back", width_, height_);
        ready_.clear();
        return false;
    }
    pending_ = true;
    return true;
}

bool PixelReadback::Signaled(bool wait) {
#if !defined(JM_GL_WEB)
    GLenum state = glClientWaitSync(static_cast<GLsync>(fence_), 0, 0);
    // Waiting: in slices, flushing once, so that a lost GPU cannot hang the game.
    for (int i = 0; wait && i < 20 && state == GL_TIMEOUT_EXPIRED; ++i)
        state = glClientWaitSync(static_cast<GLsync>(fence_), i == 0 ? GL_SYNC_FLUSH_COMMANDS_BIT : 0,
                                 100'000'000ull);
    return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
#else
    (void)wait;
    return true;
#endif
}

bool PixelReadback::QueueCopy() {
#if !defined(JM_GL_WEB)
    glDeleteSync(static_cast<GLsync>(fence_));
    fence_ = nullptr;
    if (!source_ || !source_->BindForReading()) return false;
    const std::size_t bytes = static_cast<std::size_t>(width_) * height_ * sizeof(Color32);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_.id);
    SizeStorage(bytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    copying_ = true;
    return fence_ != nullptr;
#else
    return false;
#endif
}

bool PixelReadback::Ready() {
    if (!pending_ || !buffer_.id) return true;
    if (!buffer_.Live()) return true; // the context went: Take() reports it
    if (!Signaled(false)) return false;
    if (copying_) return true;
    // The drawing is done: queue the copy, which a GPU does by itself and a CPU driver does now.
    if (!QueueCopy()) return true; // Take() reads synchronously
    return Signaled(false);
}

Color32* PixelReadback::Map() {
#if !defined(JM_GL_WEB)
    if (mapped_) return mapped_;
    if (!pending_ || !buffer_.id || !buffer_.Live()) return nullptr;
    if (!Signaled(true) || !(copying_ || (QueueCopy() && Signaled(true)))) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(width_) * height_ * sizeof(Color32);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_.id);
    mapped_ = static_cast<Color32*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                                                     GL_MAP_READ_BIT | GL_MAP_WRITE_BIT));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return mapped_;
#else
    return nullptr;
#endif
}

bool PixelReadback::Take(std::vector<Color32>& out) {
    if (!pending_) return false;
    const std::size_t count = static_cast<std::size_t>(width_) * height_;
    if (mapped_) {
        out.assign(mapped_, mapped_ + count);
        Release();
        return true;
    }
    if (!buffer_.id) {
        out = std::move(ready_);
        Release();
        return out.size() == count;
    }
    bool read = false;
#if !defined(JM_GL_WEB)
    if (buffer_.Live()) {
        bool copied = false;
        if (Signaled(true)) copied = copying_ || (QueueCopy() && Signaled(true));
        if (copied) {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_.id);
            const void* mapped = glMapBufferRange(
                GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(Color32)), GL_MAP_READ_BIT);
            if (mapped) {
                out.resize(count);
                std::memcpy(out.data(), mapped, count * sizeof(Color32));
                read = true;
                glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            }
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        }
        if (!read && source_) {
            Log::Warning(
                "render: the pixel-pack buffer could not be read; reading the picture back synchronously");
            read = source_->ReadRGBA8(0, 0, width_, height_, out) && out.size() == count;
        }
    } else {
        Log::Warning("render: the GL context went before the picture was read back");
    }
#endif
    Release();
    return read;
}

} // namespace jm
