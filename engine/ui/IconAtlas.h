#pragma once
// The game's icons, drawn from shapes: each icon is a small construction of circles, rounded boxes,
// capsules, arcs and polygons, evaluated once at start into a signed-distance atlas (one channel,
// 8 bits). The fragment shader turns the distance into a one-pixel soft edge at whatever size the
// icon is drawn, so icons stay clean from a 24 px badge to a full-screen splash.

#include "engine/math/Math.h"
#include "engine/ui/UiRect.h"

#include <cstdint>
#include <vector>

namespace jm {

enum class IconType {
    None,
    Gear,
    Home,
    Refresh,
    MusicNote,
    Speaker,
    Vibration,
    BackArrow,
    Star,
    Check,
    Close,
    Count
};

class IconAtlas {
public:
    static constexpr int CellSize = 160;   // texels per icon side
    static constexpr float Spread = 12.0f; // texels of distance stored either side of the edge

    // The process-wide atlas, made on first use.
    static const IconAtlas& Get();

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // Texture coordinates (0..1, v up from the bottom row) of an icon's cell.
    UiRect UvRect(IconType icon) const;

    // Signed distance (negative inside) of an icon at p, both in icon units: the icon's box is
    // [-1, 1] on both axes, y up.
    static float Distance(IconType icon, Vector2 p);

private:
    IconAtlas();

    int width_ = 0, height_ = 0, columns_ = 0;
    std::vector<std::uint8_t> pixels_; // row 0 is the bottom row (GL order)
};

} // namespace jm
