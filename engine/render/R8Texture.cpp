/*
 * Keeps a byte-per-pixel image on the CPU and hands it to the base class for upload as GL_R8.
 * SetPixels only stores the bytes and marks them dirty; GL is reached through Realize.
 */
#include "engine/render/R8Texture.h"

#include "engine/core/Log.h"
#include "engine/render/GL.h"

#include <algorithm>

namespace jm {

R8Texture::R8Texture(int width, int height) {
    width_ = std::clamp(width, 1, MaxSize);
    height_ = std::clamp(height, 1, MaxSize);
    if (width_ != width || height_ != height)
        Log::Warning("render: an R8 texture of %dx%d is outside 1..%d; clamped", width, height, MaxSize);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
}

void R8Texture::SetPixels(int width, int height, std::span<const std::uint8_t> pixels) {
    // The range tests come first, so the product is taken only of sizes in 1..MaxSize. A refused
    // call leaves the old size and pixels in place.
    if (width < 1 || height < 1 || width > MaxSize || height > MaxSize ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        Log::Warning("render: R8 texture '%s' got %zu bytes for %dx%d; ignored", name_.c_str(), pixels.size(),
                     width, height);
        return;
    }
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        allocated_ = false;
    }
    pixels_.assign(pixels.begin(), pixels.end());
    pixelsDirty_ = true;
}

// A 5-pixel row takes 5 bytes, where GL's default unpack alignment of 4 would step 8.
unsigned int R8Texture::Realize() const {
    // Rows of bytes are not four-byte aligned.
    return RealizePixels(pixels_.data(), GL_R8, GL_RED, 1, false);
}

} // namespace jm
