#pragma once
// A one-channel texture of bytes (GL's R8): masks and atlases of coverage such as the canvas's
// glyphs and icons. Shaders read the byte as .r (0..1). Like Texture2D it keeps its pixels on the
// CPU, rows bottom-up (row 0 is v = 0) and uploads them on the next use after a change, so a new
// GL context gets them back by itself.

#include "engine/render/Texture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace jm {

class R8Texture final : public Texture {
public:
    // A width x height texture of zeros (sizes are clamped to 1..MaxSize, logged).
    R8Texture(int width, int height);
    static std::shared_ptr<R8Texture> Create(int width, int height) {
        return std::make_shared<R8Texture>(width, height);
    }

    std::span<const std::uint8_t> Pixels() const { return pixels_; }
    // Takes a width x height block of bytes (width * height of them, rows bottom-up), resizing the
    // texture when the size differs. Logged and ignored when the count does not match.
    void SetPixels(int width, int height, std::span<const std::uint8_t> pixels);

private:
    unsigned int Realize() const override;

    std::vector<std::uint8_t> pixels_;
};

} // namespace jm
