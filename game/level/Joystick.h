#pragma once
// The on-screen stick that steers the syringe: a floating joystick in the syringe mover area of the
// game's canvas. Its base appears where the pointer presses (as near as fits inside the area), the
// handle follows the drag from the press point within the base's radius, and it reports a two-axis
// input inside the unit circle (Horizontal, Vertical; both 0 inside the dead zone and while
// released).
//
// It drives the syringe directly: a press takes the syringe's current position as the origin of
// the move (SyringeController::SetStartPos) and lets it follow (CanMove); the release stops it.
//
// The component sits on the area's object, whose transparent image catches the presses; the base
// and the handle are children that take no pointer input. Press/DragTo/Release work in the area's
// own space (canvas units from its pivot), so they can be driven without a screen.

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/ui/UiBehaviour.h"

namespace jm {

class DependencyContainer;
class RectTransform;
class Scene;

class Joystick : public UiBehaviour {
public:
    void DeclareWiring(WiringCheck& check) const override;
    DependencyContainer* dependencyContainerSO = nullptr; // editor-set: receives this stick; the syringe
    Ref<RectTransform> background; // the base, a child of the area (anchored at the area's pivot)
    Ref<RectTransform> handle;     // a child of the base (anchored at its centre)
    float radius = 150.0f;         // canvas units the handle can travel from the base's centre
    float deadZone = 0.1f;         // input below this fraction of the radius reads as zero
    float edgeMargin = 24.0f;      // canvas units kept between the base's ring and the area's edge
    bool startHidden = true;       // hide the area once registered (the game panel shows it)

    float Horizontal() const { return input.x; }
    float Vertical() const { return input.y; }
    Vector2 Direction() const { return input; }
    bool Pressed() const { return pressed; }

    // Shows or hides the whole mover area (the game panel's syringe mover switch). Hiding it while
    // it is held releases the stick.
    void SetVisible(bool visible);

    // The pointer pressed at `localPoint` (the area's own space): the base goes there, or as near
    // as it fits wholly inside the area.
    void Press(const Vector2& localPoint);
    // The pointer is now at `localPoint`: the handle follows, the input updates.
    void DragTo(const Vector2& localPoint);
    // The pointer let go: the syringe stops, the base hides, the input is zero.
    void Release();

    unsigned HandledEvents() const override { return UiPointerDownEvent | UiPointerUpEvent | UiDragEvents; }
    void OnUiPointerDown(UiPointerEventData& data) override;
    void OnUiPointerUp(UiPointerEventData& data) override;
    void OnUiDrag(UiPointerEventData& data) override;

    void Awake() override;
    void OnDisable() override;

private:
    bool ToLocal(const Vector2& screenPoint, Vector2& local) const;
    Vector2 InsideArea(const Vector2& localPoint) const;
    void ShowBase(bool show);

    Vector2 input{0.0f};
    Vector2 pressPoint{0.0f};   // area space: where the finger went down, the stick's rest
    Vector2 basePosition{0.0f}; // area space: where the base is drawn (the press point, kept inside)
    int pointerId = -1;         // the pointer holding the stick
    bool pressed = false;
};

// Builds the syringe mover area under `parent` (the game's canvas or a panel of it): a transparent
// press area over the lower part of the screen, with the stick's base and handle. The area starts
// hidden; the game panel shows it while the syringe is over the mould. Safe inside or outside the
// scene's loading bracket. Returns the stick (its object is the area).
Joystick* BuildSyringeMover(Scene& scene, RectTransform* parent, DependencyContainer& container);

} // namespace jm
