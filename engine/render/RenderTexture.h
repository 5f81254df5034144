#pragma once
// A texture that cameras and blits draw into.
//
// Formats: RGBA8 (the default colour format), RGBA16F (four half floats), R32F and RG32F (one and
// two 32-bit floats). The float formats are render targets on desktop GL 3.3 and, on GLES 3 /
// WebGL2, where EXT_color_buffer_float is offered; 32-bit float textures filter linearly only with
// OES_texture_float_linear (otherwise they are sampled as Point). The GL objects are made on first
// use (or by Create()) and made again in a new context, with undefined contents. Float data is laid
// out as compute textures hold it: rows bottom-up, the format's channels interleaved.
// An optional depth buffer (24 bits) serves cameras that need depth testing; antiAliasing > 1 gives
// a multisampled RGBA8 target that is resolved into the texture after each camera render or blit.

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

#include <memory>
#include <span>
#include <vector>

namespace jm {

enum class RenderTextureFormat { RGBA8, RGBA16F, R32F, RG32F };

int RenderTextureChannels(RenderTextureFormat format);
const char* RenderTextureFormatName(RenderTextureFormat format);
bool IsFloatFormat(RenderTextureFormat format);

class RenderTexture final : public Texture {
public:
    RenderTexture(int width, int height, RenderTextureFormat format = RenderTextureFormat::RGBA8,
                  bool depth = false, int antiAliasing = 1);
    ~RenderTexture() override;
    static std::shared_ptr<RenderTexture> Create(int width, int height,
                                                 RenderTextureFormat format = RenderTextureFormat::RGBA8,
                                                 bool depth = false, int antiAliasing = 1) {
        return std::make_shared<RenderTexture>(width, height, format, depth, antiAliasing);
    }

    RenderTextureFormat Format() const { return format_; }
    int Channels() const { return RenderTextureChannels(format_); }
    bool HasDepth() const { return depth_; }
    int AntiAliasing() const { return antiAliasing_; }

    // Makes the GL objects now; false (logged once) when this context cannot render to the format.
    bool Create();
    bool IsCreated() const;
    // Frees the GL objects (they are made again on the next use).
    void Release();

    // Replaces the contents with float data (Channels() floats per texel, rows bottom-up); the span
    // must hold exactly width * height * Channels() floats. Needs a GL context.
    bool SetPixelData(std::span<const float> data);
    // The same from half floats (HalfFromFloat), for a 16-bit float texture: nothing is converted
    // here, so a painter can convert on its own threads.
    bool SetHalfPixelData(std::span<const std::uint16_t> data);
    // The same as SetPixelData, deferred: `data` is converted and uploaded when the texture is next
    // used (sampled, drawn into or read back) or flushed, so a picture nobody looks at costs nothing.
    // `data` must stay valid and unchanged until then; the next upload or Release drops it.
    bool SetPixelDataLater(std::span<const float> data);
    // Uploads deferred data now (before the memory it points into goes away).
    void FlushPixelData() const;
    // Whether the texture was sampled, drawn into or read since its last upload (deferred or not).
    bool UsedSinceUpload() const { return used_; }

    // Renderer side: binds the framebuffer to draw into (the multisampled one when antialiased).
    bool BindForDrawing();
    // After drawing: resolves the multisampled framebuffer into the texture.
    void ResolveAfterDrawing();
    // Binds the (resolved) framebuffer for glReadPixels; false when it cannot be made.
    bool BindForReading() const;
    // Reads a block of texels as bytes (float formats are clamped to 0..1 and rounded) or as
    // floats (Channels() per texel). Rows bottom-up. Needs a GL context.
    bool ReadRGBA8(int x, int y, int width, int height, std::vector<Color32>& out) const;
    // The same straight into caller memory, for a block inside the texture: texel row r of the block
    // lands at out + r * rowLength (rowLength >= width), so a block can be read into the middle of a
    // larger picture without a copy. False, with nothing written, when the block is empty or not
    // inside the texture.
    bool ReadRGBA8(int x, int y, int width, int height, Color32* out, int rowLength) const;
    bool ReadFloats(int x, int y, int width, int height, std::vector<float>& out) const;
    // The whole texture into `out`, which holds exactly width x height x channels floats (false
    // otherwise); a four-channel float texture lands in place, with no copy on the way.
    bool ReadFloats(std::span<float> out) const;

private:
    friend class MultiRenderTarget; // attaches the texture to a framebuffer of its own

    unsigned int Realize() const override;
    // Makes the GL objects when needed and uploads deferred data; counts as a use.
    bool Make() const;
    bool MakeObjects() const;
    bool SizeFits(std::span<const float> data) const;
    void Upload(std::span<const float> data) const;
    // A rectangle that lies inside the texture into `out` (width x height x channels floats).
    void ReadFloatsInto(int x, int y, int width, int height, float* out) const;
    void ReleaseGL() const;

    RenderTextureFormat format_;
    bool depth_;
    int antiAliasing_;
    mutable gl::Handle framebuffer_;
    mutable gl::Handle depthBuffer_;
    mutable gl::Handle msFramebuffer_;
    mutable gl::Handle msColorBuffer_;
    mutable gl::Handle msDepthBuffer_;
    mutable bool failed_ = false; // this context cannot make it; logged once
    mutable std::uint32_t failedGeneration_ = 0;
    // SetPixelData's converted texels, kept between uploads: a painter uploads every frame.
    mutable std::vector<std::uint16_t> halves_;
    mutable std::vector<unsigned char> bytes_;
    mutable std::span<const float> pending_; // SetPixelDataLater's data, not uploaded yet
    mutable bool used_ = false;
};

} // namespace jm
