/*
 * Builds sprites as checked views onto a shared texture. Both Create overloads end in the one that
 * clips the rectangle and rejects an empty result, so a finished sprite has a texture and a
 * rectangle of positive size inside it. LoadSprite runs from file to image to texture to sprite
 * and stops with null at the first step that fails.
 */
#include "engine/render/Sprite.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/image/Png.h"

#include <algorithm>

namespace jm {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, const Rect& rect,
                                       const Vector2& pivot, float pixelsPerUnit) {
    if (!texture) {
        Log::Warning("render: a sprite needs a texture");
        return nullptr;
    }
    const float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
    const float x0 = std::clamp(rect.x, 0.0f, w), y0 = std::clamp(rect.y, 0.0f, h);
    // The edges are clipped, not the width, so an overhang on the left shortens the sprite: x -10
    // with width 30 on a 64-texel texture gives edges 0 and 20, a width of 20.
    const float x1 = std::clamp(rect.x + rect.width, 0.0f, w), y1 = std::clamp(rect.y + rect.height, 0.0f, h);
    if (x1 <= x0 || y1 <= y0) {
        Log::Warning("render: sprite rect (%g, %g, %g, %g) is empty on a %dx%d texture", rect.x, rect.y,
                     rect.width, rect.height, texture->Width(), texture->Height());
        return nullptr;
    }
    std::shared_ptr<Sprite> sprite(new Sprite());
    sprite->texture_ = std::move(texture);
    sprite->rect_ = {x0, y0, x1 - x0, y1 - y0};
    sprite->pivot_ = pivot;
    sprite->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : DefaultPixelsPerUnit;
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
    if (!texture) return Create(nullptr, Rect());
    // Measured before the call below, which moves the texture pointer away.
    const Rect whole(0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()));
    return Create(std::move(texture), whole);
}

Rect Sprite::UvRect() const {
    const float w = static_cast<float>(texture_->Width()), h = static_cast<float>(texture_->Height());
    // For example, texels (32, 0, 32, 64) of a 128 x 64 texture become (0.25, 0, 0.25, 1).
    return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

std::shared_ptr<Sprite> LoadSprite(const std::filesystem::path& path) {
    if (path.empty() || !FileExists(path)) {
        Log::Info("render: no sprite file %s", path.string().c_str());
        return nullptr;
    }
    std::optional<Image> image = LoadPng(path);
    if (!image) {
        Log::Warning("render: %s does not hold a picture; no sprite", path.string().c_str());
        return nullptr;
    }
    auto texture = Texture2D::FromImage(*image);
    // Nothing is logged here because FromImage has already done so.
    if (!texture) return nullptr;
    texture->SetName(path.filename().string());
    return Sprite::Create(std::move(texture));
}

} // namespace jm
