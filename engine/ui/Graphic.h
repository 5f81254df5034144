#pragma once
// Base of everything the canvas draws (Image, Text). A graphic draws into its object's
// RectTransform; the canvas asks it for quads once per frame, in hierarchy order.

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBehaviour.h"
#include "engine/ui/UiDrawList.h"

namespace jm {

class Graphic : public UiBehaviour {
public:
    Color color = Color::White();
    // Whether presses over this graphic are the canvas's (and so never reach the 3D world).
    bool raycastTarget = true;

    const Color& GetColor() const { return color; }
    void SetColor(const Color& c) { color = c; }
    // Sets only the alpha, keeping red, green and blue.
    void SetAlpha(float a) { color.a = a; }

    // The colour as drawn: color times the tint a Selectable's transition drives.
    Color DrawColor() const;
    Color transitionTint = Color::White(); // driven by Selectable, not by game code
    float fade = 1;                        // alpha factor driven by Toggle (its check mark)

    RectTransform* Rect() const { return RectOf(GetGameObject()); }

    // Appends this graphic's quads; `world` maps the element's own space to screen pixels.
    virtual void Populate(UiDrawList& out, const Matrix4x4& world) = 0;
    // True when the screen point hits the graphic (its rectangle, by default).
    virtual bool HitTest(Vector2 screenPoint, const Matrix4x4& world) const;
};

// Maps a screen point into the space of `world` (the plane z = 0 seen straight on).
bool ScreenToLocal(const Matrix4x4& world, Vector2 screenPoint, Vector2& local);
// Screen pixels per unit of the element's space along its x axis.
float PixelScale(const Matrix4x4& world);

} // namespace jm
