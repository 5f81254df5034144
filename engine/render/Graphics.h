#pragma once
// Full-screen passes, texture copies and read-back. All need a current GL context (without one they
// do nothing and read back empty results). Blits ignore the pass's cull and depth settings: a blit
// always covers its whole target.

#include "engine/image/Image.h"
#include "engine/math/Math.h"

#include <cstdint>
#include <vector>

namespace jm {

class Material;
class RenderTexture;
class Texture;

class Graphics {
public:
    // Draws a full-screen triangle into `destination` (null: the screen) with pass `pass` of the
    // material's shader (-1: every pass in order), `source` bound as its "_MainTex" (null: the
    // material's own). Without a material, copies `source`. Drawing a texture into itself is refused
    // (logged).
    static void Blit(const Texture* source, RenderTexture* destination, const Material* material = nullptr,
                     int pass = -1);
    // Copies the whole of `source` into `destination` (a RenderTexture or a Texture2D), converting
    // formats and stretching when the sizes differ. A Texture2D's CPU pixels are not changed.
    static void CopyTexture(const Texture& source, Texture& destination);
    // Fills a render texture (null: the screen) with a colour (and its depth buffer with 1).
    static void Clear(RenderTexture* destination, const Color& color);

    // The texture's pixels as an RGBA8 image (rows top-down; float formats clamped to 0..1); an
    // empty image when it cannot be read.
    static Image ReadPixels(const RenderTexture& source);
    // The texture's texels as floats: Channels() per texel, rows bottom-up; empty when unreadable.
    static std::vector<float> ReadPixelsFloat(const RenderTexture& source);
    // What the screen (the default framebuffer's back buffer) shows now, rows top-down, alpha 255.
    static Image ReadScreenPixels();

    // Waits until the GPU has carried out everything queued so far (benchmarks time whole frames).
    static void Finish();

    // Draw calls issued since start (cameras and blits), for tests and statistics.
    static std::uint64_t DrawCallCount();
    static void CountDrawCall();
};

} // namespace jm
