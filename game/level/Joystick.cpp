#include "game/level/Joystick.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/WidePlacement.h"
#include "game/foundation/DependencyContainer.h"
#include "game/level/SyringeController.h"

#include <algorithm>

namespace jm {

void Joystick::Awake() {
    dependencyContainerSO->joystick = this;
    ShowBase(false);
    // Registered; now out of sight until the syringe is over the mould.
    if (startHidden) GetGameObject().SetActive(false);
}

void Joystick::OnDisable() {
    // Hiding the area while it is held (the finishing sequence) must not leave the syringe following.
    if (pressed) Release();
}

void Joystick::SetVisible(bool visible) {
    GetGameObject().SetActive(visible);
}

void Joystick::Press(const Vector2& localPoint) {
    pressed = true;
    pressPoint = localPoint;
    basePosition = InsideArea(localPoint);
    input = Vector2(0.0f);
    if (RectTransform* base = background.Get()) base->SetAnchoredPosition(basePosition);
    if (RectTransform* knob = handle.Get()) knob->SetAnchoredPosition(Vector2(0.0f));
    if (SyringeController* syringe = dependencyContainerSO->syringeController.Get()) {
        syringe->SetStartPos(syringe->GetTransform().Position());
        syringe->SetCanMove(true);
    } else {
        Log::Warning("joystick: pressed before the syringe registered");
    }
    ShowBase(true);
}

void Joystick::DragTo(const Vector2& localPoint) {
    if (!pressed) return;
    const float reach = radius > 0.0f ? radius : 1.0f;
    // Measured from where the finger went down, not from the base: a base moved to fit the area
    // must not deflect the stick before the finger has moved.
    Vector2 offset = (localPoint - pressPoint) / reach;
    const float length = glm::length(offset);
    if (length < deadZone)
        offset = Vector2(0.0f);
    else if (length > 1.0f)
        offset /= length;
    input = offset;
    if (RectTransform* knob = handle.Get()) knob->SetAnchoredPosition(input * reach);
}

void Joystick::Release() {
    pressed = false;
    pointerId = -1;
    input = Vector2(0.0f);
    if (SyringeController* syringe = dependencyContainerSO->syringeController.Get())
        syringe->SetCanMove(false);
    if (RectTransform* knob = handle.Get()) knob->SetAnchoredPosition(Vector2(0.0f));
    ShowBase(false);
}

Vector2 Joystick::InsideArea(const Vector2& localPoint) const {
    // A press near the area's edge puts the base as close as it fits, so its whole ring (and its
    // shadow) stays on screen; the handle still starts at the base's centre.
    const RectTransform* area = RectOf(GetGameObject());
    const RectTransform* base = background.Get();
    if (!area || !base) return localPoint;
    const UiRect r = area->Rect();
    const Vector2 half = base->Size() * 0.5f + Vector2(edgeMargin);
    Vector2 p = localPoint;
    for (int axis = 0; axis < 2; ++axis) {
        const float lo = r.Min()[axis] + half[axis], hi = r.Max()[axis] - half[axis];
        p[axis] = lo <= hi ? std::clamp(p[axis], lo, hi) : r.Center()[axis];
    }
    return p;
}

bool Joystick::ToLocal(const Vector2& screenPoint, Vector2& local) const {
    const RectTransform* area = RectOf(GetGameObject());
    return area && area->ScreenToLocal(screenPoint, local);
}

void Joystick::ShowBase(bool show) {
    if (RectTransform* base = background.Get()) base->GetGameObject().SetActive(show);
}

void Joystick::OnUiPointerDown(UiPointerEventData& data) {
    if (pressed) return; // a second finger does not take the stick over
    Vector2 local;
    if (!ToLocal(data.position, local)) return;
    pointerId = data.pointerId;
    Press(local);
}

void Joystick::OnUiDrag(UiPointerEventData& data) {
    if (!pressed || data.pointerId != pointerId) return;
    Vector2 local;
    if (ToLocal(data.position, local)) DragTo(local);
}

void Joystick::OnUiPointerUp(UiPointerEventData& data) {
    if (pressed && data.pointerId == pointerId) Release();
}

namespace {

UiImage* AddCircle(RectTransform* rect, const Color& color) {
    auto* image = rect->GetGameObject().AddComponent<UiImage>();
    image->shape = ImageShape::Circle;
    image->color = color;
    image->raycastTarget = false;
    return image;
}

} // namespace

Joystick* BuildSyringeMover(Scene& scene, RectTransform* parent, DependencyContainer& container) {
    scene.BeginLoading();

    // The press area, invisible but catching presses: the lower part of an upright screen; on a wide
    // one the lower left, for the left thumb, clear of the palette and inject button on the right.
    RectTransform* area = CreateUiObject(scene, "SyringeMover", parent);
    area->SetAnchors(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.42f));
    area->SetPivot(Vector2(0.5f, 0.5f));
    area->SetSizeDelta(Vector2(0.0f));
    area->SetAnchoredPosition(Vector2(0.0f));
    auto* placement = area->GetGameObject().AddComponent<WidePlacement>();
    placement->tall.anchorMin = Vector2(0.0f, 0.0f);
    placement->tall.anchorMax = Vector2(1.0f, 0.42f);
    placement->tall.size = Vector2(0.0f);
    placement->wide = placement->tall;
    placement->wide.anchorMax = Vector2(0.34f, 0.38f);
    auto* catcher = area->GetGameObject().AddComponent<UiImage>();
    catcher->color = Color(1.0f, 1.0f, 1.0f, 0.0f);

    auto* stick = area->GetGameObject().AddComponent<Joystick>();
    stick->dependencyContainerSO = &container;
    const float travel = stick->radius;

    // The base: a soft shadow, a frosted disc with a bright ring, and four faint direction dots.
    RectTransform* base = CreateUiObject(scene, "Base", area);
    base->Place(Vector2(0.5f, 0.5f), Vector2(2.0f * travel + 90.0f));
    RectTransform* baseShadow = CreateUiObject(scene, "Shadow", base);
    baseShadow->Place(Vector2(0.5f, 0.5f), Vector2(2.0f * travel + 110.0f), Vector2(0.0f, -10.0f));
    UiImage* shadow = AddCircle(baseShadow, Color(0.12f, 0.08f, 0.2f, 0.22f));
    shadow->softness = 26.0f;
    RectTransform* disc = CreateUiObject(scene, "Disc", base);
    disc->Stretch();
    UiImage* discImage = AddCircle(disc, Color(1.0f, 1.0f, 1.0f, 0.26f));
    discImage->bottomColor = Color(0.86f, 0.9f, 1.0f, 0.16f);
    discImage->outlineWidth = 7.0f;
    discImage->outlineColor = Color(1.0f, 1.0f, 1.0f, 0.75f);
    const Vector2 dots[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (const Vector2& d : dots) {
        RectTransform* dot = CreateUiObject(scene, "Dot", base);
        dot->Place(Vector2(0.5f, 0.5f), Vector2(18.0f), d * (travel + 22.0f));
        AddCircle(dot, Color(1.0f, 1.0f, 1.0f, 0.6f));
    }

    // The handle: a glossy knob with its own shadow, drawn over the base.
    RectTransform* knob = CreateUiObject(scene, "Handle", base);
    knob->Place(Vector2(0.5f, 0.5f), Vector2(150.0f));
    RectTransform* knobShadow = CreateUiObject(scene, "Shadow", knob);
    knobShadow->Place(Vector2(0.5f, 0.5f), Vector2(158.0f), Vector2(0.0f, -12.0f));
    AddCircle(knobShadow, Color(0.1f, 0.06f, 0.2f, 0.3f))->softness = 14.0f;
    RectTransform* face = CreateUiObject(scene, "Face", knob);
    face->Stretch();
    UiImage* faceImage = AddCircle(face, Color(1.0f, 1.0f, 1.0f, 1.0f));
    faceImage->bottomColor = Color(0.84f, 0.88f, 0.97f, 1.0f);
    faceImage->outlineWidth = 5.0f;
    faceImage->outlineColor = Color(0.72f, 0.78f, 0.92f, 1.0f);
    RectTransform* gloss = CreateUiObject(scene, "Gloss", knob);
    gloss->Place(Vector2(0.5f, 0.5f), Vector2(70.0f, 40.0f), Vector2(-18.0f, 34.0f));
    UiImage* glossImage = AddCircle(gloss, Color(1.0f, 1.0f, 1.0f, 0.7f));
    glossImage->SetRoundedRect(20.0f);
    glossImage->softness = 10.0f;

    stick->background = base;
    stick->handle = knob;

    scene.EndLoading();
    return stick;
}

void Joystick::DeclareWiring(WiringCheck& check) const {
    check.Require("Joystick.dependencyContainerSO", dependencyContainerSO != nullptr);
}

} // namespace jm
