/*
 * Packs bitmaps left to right on shelves that are as tall as their tallest entry. Allocate
 * reserves a place and Write then fills it; room is given back only by Clear.
 */
#include "engine/ui/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace jm {

GlyphAtlas::GlyphAtlas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, 0) {}

bool GlyphAtlas::Allocate(int w, int h, int& x, int& y) {
    // Each entry reserves padding on one side and the checks add the other: in an empty atlas a
    // glyph 10 wide lands at x = 1 and the next at x = 12.
    const int pw = w + Padding, ph = h + Padding;
    if (pw + Padding > width_ || ph + Padding > height_) {
        overflowed_ = true;
        return false;
    }
    if (shelfX_ + pw + Padding > width_) { // next shelf
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + ph + Padding > height_) {
        overflowed_ = true;
        return false;
    }
    x = shelfX_ + Padding;
    y = shelfY_ + Padding;
    shelfX_ += pw;
    shelfHeight_ = std::max(shelfHeight_, ph);
    return true;
}

void GlyphAtlas::Write(int x, int y, int w, int h, const std::uint8_t* rows, int pitch) {
    for (int row = 0; row < h; ++row)
        std::memcpy(&pixels_[static_cast<std::size_t>(y + row) * width_ + x],
                    rows + static_cast<std::ptrdiff_t>(row) * pitch, static_cast<std::size_t>(w));
    ++version_;
}

void GlyphAtlas::Clear(int width, int height) {
    // The atlas never shrinks, so the default arguments just empty it.
    width_ = std::max(width_, width);
    height_ = std::max(height_, height);
    pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    overflowed_ = false;
    ++version_;
    ++generation_;
}

} // namespace jm
