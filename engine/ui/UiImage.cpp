/*
 * Turns an image's rectangle and look into at most two quads: the shadow, then the image over it.
 * Populate settles the rectangle and the part of the texture to show, grows the corners for soft
 * edges and sends them through the world matrix; local positions and half size stay in the
 * rectangle's own units for the shader's distance shapes. SetSprite only fills the public texture
 * and uvRect that Populate reads, and UiImageStyle carries the look fields from one image to
 * another.
 */
#include "engine/ui/UiImage.h"

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace jm {
namespace {

// Rect and Icon both come out as Rect: an icon's outline comes from the atlas, chosen by the
// quad's content and not by its shape.
UiShape ToUiShape(ImageShape s) {
    switch (s) {
    case ImageShape::RoundedRect:
        return UiShape::RoundedRect;
    case ImageShape::Circle:
        return UiShape::Circle;
    case ImageShape::Ring:
        return UiShape::Ring;
    case ImageShape::Star:
        return UiShape::Star;
    default:
        return UiShape::Rect;
    }
}

Color Multiply(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

} // namespace

void UiImage::SetSprite(std::shared_ptr<Sprite> sprite) {
    sprite_ = std::move(sprite);
    if (sprite_) {
        // Texture and rectangle are copied here, so drawing never asks the sprite again. jm::Rect
        // is qualified because plain Rect names the inherited method inside this class.
        texture = sprite_->GetTexture();
        const jm::Rect uv = sprite_->UvRect();
        uvRect = {uv.x, uv.y, uv.width, uv.height};
    } else {
        texture.reset();
        uvRect = {0, 0, 1, 1};
    }
}

void UiImage::SetNativeSize() {
    if (!sprite_) return;
    if (RectTransform* rt = Rect()) rt->SetSize(sprite_->TextureRect().Size());
}

// Needs shadow to be set and scale to be above zero; Populate checks both before calling.
void UiImage::PopulateShadow(UiDrawList& out, const Matrix4x4& world, UiRect r, float scale) {
    const UiImageShadow& s = *shadow;
    // Only the image's alpha is taken over, so the shadow fades with the image but keeps its own
    // colour.
    const Color color = Multiply(s.color, Color(1, 1, 1, DrawColor().a));
    if (color.a <= 0) return;
    // With the default shadow, a 200 x 100 rectangle at (0, 0) becomes 214 x 114 at (-7, -17).
    r = {r.x - s.spread + s.offset.x, r.y - s.spread + s.offset.y, r.width + 2 * s.spread,
         r.height + 2 * s.spread};
    if (r.Empty()) return;
    UiQuad q;
    // Dividing by scale turns 1.5 screen pixels into local units, room for the smoothed edge: 0.75
    // units at scale 2.
    const float margin = std::max(s.softness, 0.0f) + 1.5f / scale;
    const Vector2 c = r.Center();
    const Vector2 half = r.Size() * 0.5f;
    const Vector2 lo = r.Min() - margin, hi = r.Max() + margin;
    const Vector2 cornersLocal[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
    for (int i = 0; i < 4; ++i) {
        q.corners[i] = Vector2(world * Vector4(cornersLocal[i], 0, 1));
        q.local[i] = cornersLocal[i] - c;
        q.colors[i] = ToColor32(color);
    }
    q.halfSize = half;
    q.softness = std::max(s.softness, 0.0f);
    switch (shape) {
    case ImageShape::Circle:
        q.shape = UiShape::Circle;
        break;
    case ImageShape::Star:
        q.shape = UiShape::Star;
        q.radius = std::clamp(starInnerRatio, 0.05f, 1.0f);
        break;
    default:
        // Rectangles, rings and icons cast the shadow of their box, rounded like the image.
        q.shape = UiShape::RoundedRect;
        // Growing the radius with the spread keeps the shadow's corners concentric with the
        // image's: 24 with a spread of 7 gives 31, limited to half the shorter side.
        q.radius = shape == ImageShape::RoundedRect
                       ? std::clamp(cornerRadius + s.spread, 0.0f, std::min(half.x, half.y))
                       : 0.0f;
        break;
    }
    out.AddQuad(q);
}

void UiImage::Populate(UiDrawList& out, const Matrix4x4& world) {
    const RectTransform* rt = Rect();
    if (!rt) return;
    UiRect r = rt->Rect();
    const float scale = PixelScale(world);
    if (r.Empty() || scale <= 1e-6f) return;
    // Added before the icon and fill checks below, so the shadow stays whole while fillAmount cuts
    // the image.
    if (shadow) PopulateShadow(out, world, r, scale);

    const Color top = DrawColor();
    const Color bottom = bottomColor ? Multiply(*bottomColor, transitionTint) : top;
    // A transparent fill alone is no reason to stop: an outline with some width and alpha is still
    // drawn.
    if (top.a <= 0 && bottom.a <= 0 && (outlineWidth <= 0 || outlineColor.a <= 0)) return;

    UiQuad q;
    const unsigned int textureName = texture ? texture->NativeTexture() : 0;
    UiRect uv = uvRect;

    if (shape == ImageShape::Icon) {
        if (icon == IconType::None) return;
        // Icons are square: a 200 x 100 rectangle gives a side of 100, centred, from x 50 to 150.
        const float side = std::min(r.width, r.height);
        r = {r.Center().x - side * 0.5f, r.Center().y - side * 0.5f, side, side};
        uv = IconAtlas::Get().UvRect(icon);
        q.content = UiContent::Icon;
    } else {
        if (preserveAspect && texture && texture->Height() > 0 && uvRect.height > 0) {
            // The aspect is that of the part shown, not of the whole texture. With an aspect of 2,
            // a 300 x 100 rectangle shrinks to 200 x 100 and a 100 x 100 one to 100 x 50, both
            // centred.
            const float aspect = (texture->Width() * uvRect.width) / (texture->Height() * uvRect.height);
            if (r.width / r.height > aspect) {
                const float w = r.height * aspect;
                r = {r.Center().x - w * 0.5f, r.y, w, r.height};
            } else {
                const float h = r.width / aspect;
                r = {r.x, r.Center().y - h * 0.5f, r.width, h};
            }
        }
        q.content = textureName ? UiContent::Texture : UiContent::Solid;
        q.texture = textureName;
        q.textureVersion = textureName ? texture->ContentVersion() : 0;
    }

    // Soft shapes reach past their rectangle by the blur and one pixel of anti-aliasing.
    const UiShape uiShape = ToUiShape(shape);
    const bool sdf = uiShape != UiShape::Rect || softness > 0 || outlineWidth > 0;
    // Plain rectangles keep their exact corners. Icons get no margin either, as it would carry
    // their texture coordinates past their own cell of the atlas.
    const float margin = sdf && shape != ImageShape::Icon ? softness + 1.5f / scale : 0.0f;
    const Vector2 c = r.Center();
    const Vector2 half = r.Size() * 0.5f;
    const Vector2 lo = r.Min() - margin, hi = r.Max() + margin;
    const Vector2 cornersLocal[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
    for (int i = 0; i < 4; ++i) {
        const Vector2 p = cornersLocal[i];
        q.corners[i] = Vector2(world * Vector4(p, 0, 1));
        q.local[i] = p - c;
        // In the margin this runs outside 0..1, which keeps the picture's scale unchanged inside
        // the rectangle: 2 units of margin on a width of 100 give -0.02 to 1.02.
        const Vector2 t = (p - r.Min()) / r.Size(); // 0..1 over the unexpanded rectangle
        q.uv[i] = {uv.x + t.x * uv.width, uv.y + t.y * uv.height};
        // Corners 1 and 2 are the upper ones; interpolation between the vertices makes the
        // gradient.
        q.colors[i] = ToColor32(i == 1 || i == 2 ? top : bottom);
    }
    q.halfSize = half;
    q.shape = shape == ImageShape::Icon ? UiShape::Rect : uiShape;
    if ((softness > 0 || outlineWidth > 0) && uiShape == UiShape::Rect)
        q.shape = UiShape::RoundedRect; // radius 0
    // The quad's radius has a different meaning for each shape. Lengths are limited to half the
    // shorter side, so a 100 x 40 rectangle takes at most 20, while the star's value is a ratio.
    switch (shape) {
    case ImageShape::RoundedRect:
        q.radius = std::clamp(cornerRadius, 0.0f, std::min(half.x, half.y));
        break;
    case ImageShape::Ring:
        q.radius = std::clamp(ringThickness, 0.0f, std::min(half.x, half.y));
        break;
    case ImageShape::Star:
        q.radius = std::clamp(starInnerRatio, 0.05f, 1.0f);
        break;
    default:
        break;
    }
    q.outline = std::max(outlineWidth, 0.0f);
    q.outlineColor = ToColor32(Multiply(outlineColor, transitionTint));
    q.softness = std::max(softness, 0.0f);
    const float fill = std::clamp(fillAmount, 0.0f, 1.0f);
    if (fill < 1.0f) {
        if (fill <= 0.0f) return;
        // A half width of 50 filled to 0.25 gives -50 + 100 * 0.25 = -25 in local x. A full image
        // keeps the huge default limit, so its soft right edge is not cut.
        q.fillLimit = -half.x + 2.0f * half.x * fill;
    }
    out.AddQuad(q);
}

// Leaves out ringThickness, starInnerRatio and icon: a ring style applied to another image uses
// that image's own thickness.
UiImageStyle UiImageStyle::From(const UiImage& image) {
    UiImageStyle s;
    s.shape = image.shape;
    s.cornerRadius = image.cornerRadius;
    s.color = image.color;
    s.bottomColor = image.bottomColor;
    s.outlineWidth = image.outlineWidth;
    s.outlineColor = image.outlineColor;
    s.softness = image.softness;
    s.shadow = image.shadow;
    return s;
}

// Unset options are copied too, so a style without a shadow or bottomColor removes the one the
// image had.
void UiImageStyle::ApplyTo(UiImage& image) const {
    image.shape = shape;
    image.cornerRadius = cornerRadius;
    image.color = color;
    image.bottomColor = bottomColor;
    image.outlineWidth = outlineWidth;
    image.outlineColor = outlineColor;
    image.softness = softness;
    image.shadow = shadow;
}

} // namespace jm
