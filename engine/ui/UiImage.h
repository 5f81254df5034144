#pragma once
// A canvas image (UiImage; jm::Image is the picture in memory of engine/image): a texture (a sprite), a
// procedural shape, or an icon, tinted with a colour.
//
// Shapes are drawn from signed distances in the fragment shader, so their edges are soft and
// anti-aliased at any size and rotation: a rounded rectangle (cornerRadius), a circle (the largest
// that fits, centred), a ring (ringThickness) and a five-pointed star (starInnerRatio). Each can have
// an inner outline and a softness that blurs the edge (a soft drop shadow is a dark, soft copy of
// the shape behind it). A texture can be combined with a shape: the shape then masks the picture
// (a thumbnail with rounded corners). fillAmount cuts the image off from the right, for fill bars.

#include "engine/ui/Graphic.h"
#include "engine/ui/IconAtlas.h"

#include <memory>
#include <optional>

namespace jm {

class Texture;
class Sprite;

enum class ImageShape { Rect, RoundedRect, Circle, Ring, Star, Icon };

// A soft drop shadow drawn behind an image: the image's shape, grown by spread, moved by offset and
// blurred by softness (canvas units), in one colour.
struct UiImageShadow {
    Color color{0.30f, 0.18f, 0.40f, 0.16f};
    Vector2 offset{0, -10};
    float softness = 28;
    float spread = 7;
};

class UiImage : public Graphic {
public:
    ImageShape shape = ImageShape::Rect;
    float cornerRadius = 24;        // canvas units (RoundedRect)
    float ringThickness = 16;       // canvas units (Ring)
    float starInnerRatio = 0.5f;    // inner radius / outer radius (Star)
    IconType icon = IconType::None; // (Icon)
    float outlineWidth = 0;         // canvas units, drawn inside the edge
    Color outlineColor = Color::White();
    float softness = 0;                  // canvas units of edge blur
    std::optional<Color> bottomColor;    // when set: a vertical gradient from color (top) to this
    float fillAmount = 1;                // 0..1 of the width, from the left
    bool preserveAspect = false;         // fit the texture's aspect inside the rectangle
    std::optional<UiImageShadow> shadow; // drawn first, under the image (panels, cards, buttons)

    // The picture (null: none; the image then shows its colour in its shape).
    std::shared_ptr<Texture> texture;
    UiRect uvRect{0, 0, 1, 1}; // part of the texture shown (0..1, v up)

    // Shows a sprite (its texture and its rectangle of it); null clears the picture and leaves the
    // image showing only its colour, in its shape.
    void SetSprite(std::shared_ptr<Sprite> sprite);
    const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
    // Sizes the rectangle to the sprite's texels (one canvas unit per texel).
    void SetNativeSize();

    // Helpers for building screens.
    void SetRoundedRect(float radius) { shape = ImageShape::RoundedRect, cornerRadius = radius; }
    void SetIcon(IconType type) { shape = ImageShape::Icon, icon = type; }

    void Populate(UiDrawList& out, const Matrix4x4& world) override;

private:
    void PopulateShadow(UiDrawList& out, const Matrix4x4& world, UiRect r, float scale);

    std::shared_ptr<Sprite> sprite_;
};

// The look of an image apart from its picture: what a frame swaps between states (played or not).
struct UiImageStyle {
    ImageShape shape = ImageShape::Rect;
    float cornerRadius = 24;
    Color color = Color::White();
    std::optional<Color> bottomColor;
    float outlineWidth = 0;
    Color outlineColor = Color::White();
    float softness = 0;
    std::optional<UiImageShadow> shadow;

    static UiImageStyle From(const UiImage& image);
    void ApplyTo(UiImage& image) const;
};

} // namespace jm
