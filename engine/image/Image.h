#pragma once
// A picture in memory: RGBA, 8 bits per channel, rows from top to bottom, no padding.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace jm {

// Rows of RGBA8 pixels held elsewhere, in either order: what the encoder reads without a copy. The
// pixels must outlive the view.
struct ImageView {
    int width = 0;
    int height = 0;
    const std::uint8_t* top = nullptr; // the first row, at the top of the picture
    std::ptrdiff_t stride = 0;         // bytes from a row to the one below it (negative for GL's order)

    bool IsValid() const { return width > 0 && height > 0 && top; }
    const std::uint8_t* Row(int y) const { return top + static_cast<std::ptrdiff_t>(y) * stride; }

    // GL's row order (bottom-up): width * height * 4 bytes at `rows`.
    static ImageView BottomUp(int width, int height, const void* rows) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(width) * 4;
        const auto* first = static_cast<const std::uint8_t*>(rows);
        return {width, height, height > 0 ? first + row * (height - 1) : first, -row};
    }
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes: R, G, B, A

    Image() = default;
    // Transparent black.
    Image(int width, int height)
        : width(width), height(height), pixels(static_cast<std::size_t>(width) * height * 4, 0) {}

    // True when the size is positive and the pixel buffer matches it.
    bool IsValid() const {
        return width > 0 && height > 0 && pixels.size() == static_cast<std::size_t>(width) * height * 4;
    }
    std::uint8_t* PixelAt(int x, int y) {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
    const std::uint8_t* PixelAt(int x, int y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }

    // Invalid (empty) for an image that is not valid.
    ImageView View() const {
        if (!IsValid()) return {};
        return {width, height, pixels.data(), static_cast<std::ptrdiff_t>(width) * 4};
    }

    // A picture from GL's row order (bottom-up): width * height * 4 bytes at `rows`.
    static Image FromBottomUp(int width, int height, const void* rows) {
        Image image(width, height);
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        const auto* from = static_cast<const std::uint8_t*>(rows);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * row,
                        from + static_cast<std::size_t>(height - 1 - y) * row, row);
        return image;
    }

    bool operator==(const Image&) const = default;
};

} // namespace jm
