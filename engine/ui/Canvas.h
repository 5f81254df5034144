#pragma once
// The root of a screen-space user interface.
//
// The canvas scales its reference resolution (1080 x 1920, portrait) to the screen. With
// MatchWidthOrHeight the scale factor blends the width ratio and the height ratio geometrically by
// matchWidthOrHeight (0: match the width, 1: match the height); Expand takes the smaller ratio, so
// the canvas is at least 1080 x 1920 units and a reference layout always fits; Shrink the larger.
// The canvas rectangle is the safe area (the whole screen unless the platform sets one) divided by
// that factor. So a 1080 x 1920 layout fills a 540 x 960 window exactly, and on taller or wider
// screens anchored elements move with their edges.
//
// Each frame the canvas runs its layout pass (content size fitters bottom-up, then positions and
// layout groups top-down) and builds its draw list in hierarchy order: parents before children,
// siblings in order, inactive objects and disabled graphics skipped, RectMask2D clipping what is
// under it. Canvases draw in sortingOrder, lowest first.

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDrawList.h"

#include <vector>

namespace jm {

class Graphic;

enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class Canvas final : public Component {
public:
    static constexpr Vector2 ReferenceResolution{1080.0f, 1920.0f};

    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;
    // The match on a screen wider than tall (negative: matchWidthOrHeight). Nearer 1 keeps a wide
    // window's interface at the size, against the window's height, that it has upright.
    float wideMatchWidthOrHeight = -1.0f;

    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order);

    // The screen the canvases fill, in pixels (defaults to Screen::Width/Height of the render module).
    static Vector2 ScreenSize();
    // The part of the screen that is free of notches and rounded corners (pixels, origin lower left).
    static void SetSafeArea(const UiRect& area);
    static void ClearSafeArea();
    static UiRect SafeArea();

    // Screen pixels per canvas unit, as of the last layout pass.
    float ScaleFactor() const { return scaleFactor_; }
    // Screen pixels per canvas unit for a safe area of this size.
    float ScaleFactorFor(Vector2 safeSize) const;
    RectTransform* Rect() const { return RectOf(GetGameObject()); }

    // Scaler, fitters, layout groups and positions, top-down.
    void UpdateLayout();
    // Appends this canvas's quads (runs the layout pass first).
    void BuildDrawList(UiDrawList& out);
    // The topmost enabled raycast-target graphic under a screen point, or null.
    Graphic* Raycast(Vector2 screenPoint);

    // Enabled canvases of a scene, lowest sortingOrder first.
    static const std::vector<Canvas*>& All(Scene& scene);
    // Every canvas's quads, in drawing order; rebuilt once if the glyph atlas ran out of room.
    static void BuildAll(Scene& scene, UiDrawList& out);
    // The topmost raycast target of all the scene's canvases under a screen point, or null.
    static Graphic* RaycastAll(Scene& scene, Vector2 screenPoint);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ApplyScaler();
    void Draw(GameObject& go, const Matrix4x4& parent, const UiRect* clip, UiDrawList& out);
    void Hit(GameObject& go, const Matrix4x4& parent, const UiRect* clip, Vector2 p, Graphic*& best);

    int sortingOrder_ = 0;
    float scaleFactor_ = 1;
};

} // namespace jm
