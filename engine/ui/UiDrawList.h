#pragma once
// The canvas's geometry for one frame, built on the CPU (no GL here): quads in screen pixels with
// what the fragment shader needs to shade them, grouped into batches that share a texture and a
// clip rectangle. UiRenderer uploads and draws it.

#include "engine/math/Math.h"
#include "engine/ui/UiRect.h"

#include <cstdint>
#include <vector>

namespace jm {

// The outline of a quad, evaluated as a signed distance in the fragment shader.
enum class UiShape : std::uint8_t { Rect, RoundedRect, Circle, Ring, Star };
// Where a quad's colour comes from (multiplied by the vertex colour).
enum class UiContent : std::uint8_t {
    Solid,   // the vertex colour alone
    Texture, // the batch's texture (a sprite)
    Glyph,   // coverage from the glyph atlas
    Icon     // signed distance from the icon atlas
};

struct UiVertex {
    float x, y;      // screen pixels
    float u, v;      // texture coordinate
    Color32 color;   // tint (straight alpha)
    float lx, ly;    // position in the shape's own units, relative to its centre
    float hw, hh;    // half size of the shape in those units
    float radius;    // corner radius (rounded rect), ring thickness (ring), inner ratio (star)
    float outline;   // outline width (shape units)
    float softness;  // extra edge blur (shape units)
    float fillLimit; // fragments with lx beyond this are cut (horizontal fill)
    Color32 outlineColor;
    std::uint8_t shape, content, pad0, pad1;
};
static_assert(sizeof(UiVertex) == 60, "UiVertex layout is mirrored by UiRenderer's attributes");

struct UiBatch {
    unsigned int texture = 0;         // GL texture name of the sprite its Texture quads sample (0: none yet)
    std::uint64_t textureVersion = 0; // that texture's ContentVersion when the list was built
    bool clipped = false;
    UiRect clip; // screen pixels, when clipped
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    // Every quad a plain colour (no sprite, glyph or icon): drawn by a program that reads no
    // texture. Most of a screen's interface pixels are such panels and their soft shadows.
    bool plain = true;
};

// One quad as a Graphic describes it.
struct UiQuad {
    Vector2 corners[4]{Vector2(0.0f), Vector2(0.0f), Vector2(0.0f),
                       Vector2(0.0f)}; // screen pixels: lower left, upper left, upper right, lower right
    Vector2 uv[4]{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Color32 colors[4];                                                            // per corner, same order
    Vector2 local[4]{Vector2(0.0f), Vector2(0.0f), Vector2(0.0f), Vector2(0.0f)}; // shape units, same order
    Vector2 halfSize{0.0f};
    float radius = 0, outline = 0, softness = 0;
    float fillLimit = 1e30f;
    Color32 outlineColor;
    UiShape shape = UiShape::Rect;
    UiContent content = UiContent::Solid;
    unsigned int texture = 0;         // GL texture name, for Texture content
    std::uint64_t textureVersion = 0; // its ContentVersion: what it shows, for the interface's cache
};

class UiDrawList {
public:
    void Clear();
    // Clip for the quads that follow (null: none).
    void SetClip(const UiRect* clip);
    void AddQuad(const UiQuad& q);

    const std::vector<UiVertex>& Vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& Indices() const { return indices_; }
    const std::vector<UiBatch>& Batches() const { return batches_; }
    std::size_t QuadCount() const { return vertices_.size() / 4; }

private:
    std::vector<UiVertex> vertices_;
    std::vector<std::uint32_t> indices_;
    std::vector<UiBatch> batches_;
    bool clipped_ = false;
    UiRect clip_;
};

} // namespace jm
