#pragma once
// Glyph bitmaps packed into one 8-bit coverage texture in CPU memory (shelf packing). The renderer
// uploads it when its version changes. When it is full the fonts clear it and start again; a
// frame that ran out of room is rebuilt (see Canvas).

#include <cstdint>
#include <vector>

namespace jm {

class GlyphAtlas {
public:
    static constexpr int Padding = 1; // empty texels round every glyph, so bilinear filtering never bleeds

    GlyphAtlas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row 0 is the top row.
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // Changes whenever pixels change (the renderer re-uploads).
    std::uint64_t Version() const { return version_; }
    // Changes when the atlas is cleared (glyph caches must be dropped).
    std::uint64_t Generation() const { return generation_; }
    // True when an allocation failed since the last clear.
    bool Overflowed() const { return overflowed_; }

    // Finds room for a w x h bitmap; false when the atlas is full.
    bool Allocate(int w, int h, int& x, int& y);
    // Copies a bitmap (rows top to bottom, `pitch` bytes apart) to (x, y).
    void Write(int x, int y, int w, int h, const std::uint8_t* rows, int pitch);
    // Empties the atlas, growing it to `width` x `height` if larger.
    void Clear(int width = 0, int height = 0);

private:
    int width_, height_;
    std::vector<std::uint8_t> pixels_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    std::uint64_t version_ = 1, generation_ = 1;
    bool overflowed_ = false;
};

} // namespace jm
