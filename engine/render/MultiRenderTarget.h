#pragma once
// A framebuffer of its own over several render textures at once, for passes whose fragment stage
// writes more than one output (output i lands in target i). Single-target passes draw with
// RenderTexture::BindForDrawing instead.

#include "engine/render/GLState.h"

#include <span>

namespace jm {

class RenderTexture;

class MultiRenderTarget {
public:
    static constexpr int MaxTargets = 4; // colour attachments every GLES 3 device has

    MultiRenderTarget() = default;
    ~MultiRenderTarget();
    MultiRenderTarget(const MultiRenderTarget&) = delete;
    MultiRenderTarget& operator=(const MultiRenderTarget&) = delete;

    // Attaches the targets (1 to MaxTargets single-sampled ones, of one size) as colour outputs
    // 0..n-1 and binds the framebuffer for drawing over the first one's size. False (nothing bound)
    // when a target cannot be made or the count is out of range.
    bool Bind(std::span<RenderTexture* const> targets);
    // Attaches nothing again, so a texture freed later is not kept alive by the framebuffer.
    void Detach();

private:
    gl::Handle framebuffer_;
    int attached_ = 0;
};

} // namespace jm
