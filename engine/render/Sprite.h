#pragma once
// A sprite: a rectangle of a texture, a pivot and a scale (pixels per world / canvas unit).
// Lives in engine/render rather than engine/image because it holds a GPU texture.

#include "engine/math/Math.h"
#include "engine/render/Rect.h"
#include "engine/render/Texture.h"

#include <filesystem>
#include <memory>

namespace jm {

class Sprite {
public:
    static constexpr float DefaultPixelsPerUnit = 100.0f;

    // `rect` in texels with the origin at the texture's lower-left corner (clipped to the texture);
    // `pivot` in 0..1 of the rect ((0.5, 0.5) is its centre). Null (logged) without a texture or
    // with an empty rect; pixelsPerUnit <= 0 becomes the default.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, const Rect& rect,
                                          const Vector2& pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = DefaultPixelsPerUnit);
    // The whole texture, pivot at the centre, 100 pixels per unit.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);

    const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
    const Rect& TextureRect() const { return rect_; }
    const Vector2& Pivot() const { return pivot_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    // Size in units (rect size / pixels per unit).
    Vector2 Size() const { return rect_.Size() / pixelsPerUnit_; }
    // The rect in texture coordinates (0..1), for drawing.
    Rect UvRect() const;

private:
    Sprite() = default;

    std::shared_ptr<Texture> texture_;
    Rect rect_;
    Vector2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = DefaultPixelsPerUnit;
};

// A sprite of a whole PNG file (pivot at the centre, 100 pixels per unit), or null for a missing
// file (logged as info) or one that cannot be decoded (logged as a warning).
std::shared_ptr<Sprite> LoadSprite(const std::filesystem::path& path);

} // namespace jm
