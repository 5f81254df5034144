#pragma once
// The rectangle of a canvas element, placed inside its parent's rectangle.
//
// Anchors (0..1 of the parent's rectangle) give where the element is fixed to the parent; the pivot
// (0..1 of the element's own rectangle) is the point the element turns and scales about and the
// point that anchoredPosition places: anchoredPosition is the offset of the pivot from the anchor
// reference point (the anchors blended by the pivot). The size is the anchors' extent in the
// parent plus sizeDelta. Scale and rotation are the game object's Transform (local scale, local
// rotation about z), so tweens of the transform work on canvas elements as on any object.
//
// Units are canvas units (the reference resolution is 1080 x 1920 of them); the canvas maps them
// to screen pixels with the origin at the lower left and y up. The element's Transform local
// position is kept equal to the pivot position in the parent's space; code that moves the Transform
// directly (SetPosition in screen pixels) moves the anchored position with it.

#include "engine/core/Component.h"
#include "engine/ui/UiRect.h"

#include <array>
#include <string>

namespace jm {

// The layer canvas objects are put on (the game's layer table names 5 "UI").
constexpr int UiLayer = 5;

class RectTransform final : public Component {
public:
    RectTransform() = default;

    Vector2 AnchorMin() const { return anchorMin_; }
    Vector2 AnchorMax() const { return anchorMax_; }
    Vector2 Pivot() const { return pivot_; }
    Vector2 SizeDelta() const { return sizeDelta_; }
    Vector2 AnchoredPosition() const;
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);
    void SetAnchoredPosition(Vector2 v);

    // Convenience for building screens: anchors and pivot both at `anchor`, then size and position.
    void Place(Vector2 anchor, Vector2 size, Vector2 anchoredPosition = {0, 0});
    // Stretches over the parent with the given insets (left, bottom, right, top), pivot centred.
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    // Sets sizeDelta so that the rectangle has this size under the current anchors.
    void SetSize(Vector2 size);

    // The rectangle in the element's own space (origin at the pivot).
    UiRect Rect() const;
    Vector2 Size() const { return Rect().Size(); }
    // Corners in screen pixels: lower left, upper left, upper right, lower right.
    std::array<Vector3, 4> WorldCorners() const;
    // Screen-pixel bounding box of the world corners.
    UiRect WorldRect() const;

    // Maps a screen point onto the element's plane, in its own space; false when the element is
    // seen edge-on (zero scale).
    bool ScreenToLocal(Vector2 screenPoint, Vector2& local) const;
    // True when the screen point lies inside the rectangle, honouring rotation and scale.
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    // The RectTransform of the parent object, or null at the top of the canvas.
    RectTransform* ParentRect() const;
    // The parent's rectangle in the parent's space (an empty rectangle at the origin without one).
    UiRect ParentRectangle() const;

    // Writes the Transform's local position from the anchored position (called by the canvas's
    // layout pass; setters do it at once).
    void ApplyPosition();

    void Awake() override { ApplyPosition(); }

private:
    Vector2 AnchorReference() const;
    // Picks up a Transform position written by someone else.
    void AdoptExternalMove();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    Vector2 anchoredPosition_{0.0f, 0.0f};
    Vector2 lastWritten_{0.0f, 0.0f};   // the local position this component last gave the Transform
    Vector2 lastReference_{0.0f, 0.0f}; // the anchor reference point it was measured from
};

// The RectTransform of an object, or null.
RectTransform* RectOf(const GameObject& object);

// Creates an active canvas element under `parent` (a game object with a RectTransform).
RectTransform* CreateUiObject(Scene& scene, std::string name, RectTransform* parent);

} // namespace jm
