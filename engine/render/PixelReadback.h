#pragma once
// Reads an RGBA8 render texture back to the CPU without making the frame wait for the GPU. Start()
// puts a fence behind what was drawn and returns at once; a later frame asks Ready(), which queues
// the copy into a pixel-pack buffer (behind a second fence) once the drawing is done, and is true
// once the copy is done too; Take() then maps the buffer and copies the pixels out. Where the context has
// no mappable pixel-pack buffers (WebGL cannot map a buffer for reading), where they are switched
// off, or where mapping fails, the pixels are read synchronously instead: Start() then reads at once,
// or Take() reads from the texture, which the readback keeps alive until then.
//
// Main thread only, like every GL call. Destroying a readback frees its buffer and fence.

#include "engine/math/Math.h"
#include "engine/render/GLState.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace jm {

class RenderTexture;

class PixelReadback {
public:
    PixelReadback() = default;
    ~PixelReadback();
    PixelReadback(const PixelReadback&) = delete;
    PixelReadback& operator=(const PixelReadback&) = delete;

    // Starts reading the whole of `source` (RGBA8; what was drawn into it so far, which must not be
    // drawn over before Take(): the copy may only be queued then). The readback keeps the texture
    // until then. False, logged, when it cannot be read (no context, not RGBA8, not renderable).
    bool Start(std::shared_ptr<RenderTexture> source);
    // True while a started read has not been taken.
    bool Pending() const { return pending_; }
    // True when Take() will not wait for the GPU (also when nothing is pending).
    bool Ready();
    // The pixels, width * height of them with rows bottom-up, waiting for the GPU if it is still at
    // work. False when nothing was started or the read failed (logged); the readback is then free.
    bool Take(std::vector<Color32>& out);
    // The pixels where they are, in the pixel-pack buffer mapped for reading and writing (width *
    // height, rows bottom-up), waiting for the GPU if it is still at work: usable from any thread
    // until Release() (or the readback's end), which the owner calls on this thread once nothing
    // uses them any more. Null when the read does not go through a buffer or it cannot be mapped:
    // Take() the pixels then.
    Color32* Map();
    // Makes the buffer for reads of width x height now, its storage written once so that a driver
    // that keeps it in memory has its pages in place (a loading screen's work, not a photo's). Does
    // nothing where reads do not go through a buffer or one is pending.
    void Reserve(int width, int height);
    // Lets the read go: the mapping, its fence, the texture. The buffer stays for the next read,
    // which writes over its storage when it is the same size.
    void Release();
    int Width() const { return width_; }
    int Height() const { return height_; }
    // True when the pending read goes through a pixel-pack buffer (false: read synchronously).
    bool Asynchronous() const { return buffer_.id != 0; }

    // Pixel-pack buffers on or off for reads started from now on (tests of the synchronous path).
    static void SetBuffersAllowed(bool allowed);

private:
    // Release(), and the buffer too.
    void Free();
    // The fence has passed (waiting for it, in slices, when `wait`).
    bool Signaled(bool wait);
    // Queues the copy into the buffer behind a new fence; false when it cannot.
    bool QueueCopy();
    // A buffer name, if there is none yet.
    void MakeBuffer();
    // Gives the bound buffer storage of `bytes` unless it has that already; true when it made it.
    bool SizeStorage(std::size_t bytes);

    std::shared_ptr<RenderTexture> source_;
    std::vector<Color32> ready_; // the synchronous path's pixels
    gl::Handle buffer_;
    void* fence_ = nullptr; // GLsync
    int width_ = 0, height_ = 0;
    bool pending_ = false;
    Color32* mapped_ = nullptr;   // the buffer's pixels while it is mapped
    bool copying_ = false;        // the fence is behind the copy (else behind the drawing)
    std::size_t bufferBytes_ = 0; // the size of the buffer's storage, 0 before it has any
};

} // namespace jm
