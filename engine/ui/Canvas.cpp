/*
 * Lays out, draws and hit-tests the object tree under a canvas, and keeps a scene's canvases in
 * drawing order. BuildDrawList and Raycast both run UpdateLayout first, which sizes the root to
 * the safe area, settles sizes in FitPass and then places objects in PositionPass. Draw and Hit
 * walk the tree in the same order, handing matrix and clip down, so the last graphic hit is the
 * one drawn on top. BuildAll goes through the sorted canvas list forwards and RaycastAll backwards
 * for the same reason. The safe area is one setting shared by all canvases.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Screen.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ShrinkToParent.h"
#include "engine/ui/WidePlacement.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>

namespace jm {
namespace {

// Empty means that no safe area is set and the whole screen counts.
std::optional<UiRect>& SafeAreaSetting() {
    static std::optional<UiRect> area;
    return area;
}

void SortRegistry(Scene& scene) {
    auto& all = scene.Components<Canvas>().MutableItems();
    // Stable, so canvases with equal orders keep their places and do not swap on a later sort. It
    // reorders the very list that All returns, so a loop over All must not change sorting orders.
    std::stable_sort(all.begin(), all.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
}

// Wide placements first (they change what the fitters fit), then the fitters, children first.
void FitPass(GameObject& go, bool wide) {
    if (auto* placement = go.GetComponent<WidePlacement>(); placement && placement->Enabled())
        placement->Apply(wide);
    // An inactive child is skipped with its whole subtree, whose sizes stay as they were until it
    // is active again.
    for (Transform* child : go.GetTransform().Children())
        if (child->GetGameObject().ActiveSelf()) FitPass(child->GetGameObject(), wide);
    if (auto* fitter = go.GetComponent<ContentSizeFitter>(); fitter && fitter->Enabled()) fitter->Fit();
}

void PositionPass(GameObject& go, bool isRoot) {
    // ApplyScaler has already placed the root from the safe area.
    if (!isRoot)
        if (RectTransform* rt = RectOf(go)) rt->ApplyPosition();
    // After the parent is final (this pass runs parents first).
    if (auto* shrink = go.GetComponent<ShrinkToParent>(); shrink && shrink->Enabled()) shrink->Fit();
    // Runs before the descent, so the children are visited only after their group has arranged
    // them.
    if (LayoutGroup* group = ActiveLayoutGroup(go)) group->Arrange();
    for (Transform* child : go.GetTransform().Children())
        if (child->GetGameObject().ActiveSelf()) PositionPass(child->GetGameObject(), false);
}

// The local matrix with a Selectable's press feedback about the centre of its rectangle.
Matrix4x4 DrawMatrix(const GameObject& go, const Matrix4x4& parent) {
    Matrix4x4 m = parent * go.GetTransform().LocalMatrix();
    if (const auto* s = go.GetComponent<Selectable>(); s && s->VisualScale() != 1.0f)
        if (const RectTransform* rt = RectOf(go)) {
            // Read from the last line up: move the centre to the origin, scale, move back. With
            // centre (50, 20) and scale 0.9, the point (100, 20) becomes (50, 0), then (45, 0),
            // then (95, 20), while the centre stays put. Draw hands the result to the children, so
            // a button's label shrinks with it.
            const Vector2 c = rt->Rect().Center();
            m = glm::translate(m, Vector3(c, 0));
            m = glm::scale(m, Vector3(s->VisualScale(), s->VisualScale(), 1));
            m = glm::translate(m, Vector3(-c, 0));
        }
    return m;
}

// The clip for the children of `go`: its mask's screen box within the current clip.
const UiRect* ChildClip(const GameObject& go, const Matrix4x4& m, const UiRect* clip, UiRect& storage) {
    const auto* mask = go.GetComponent<RectMask2D>();
    const RectTransform* rt = RectOf(go);
    if (!mask || !mask->Enabled() || !rt) return clip;
    const UiRect r = rt->Rect();
    // Inverted extremes, so the first corner replaces both.
    Vector2 lo(1e30f), hi(-1e30f);
    // All four corners are needed because the mask may be rotated: a square of side 100 turned by
    // 45 degrees needs a box about 141 wide.
    for (Vector2 p : {r.Min(), Vector2(r.x, r.YMax()), r.Max(), Vector2(r.XMax(), r.y)}) {
        const Vector2 w(m * Vector4(p, 0, 1));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    storage = UiRect::MinMax(lo, hi);
    // A nested mask can only narrow the clip it sits in. The result points into the caller's
    // storage, which must outlive the walk over the children.
    if (clip) storage = storage.Intersect(*clip);
    return &storage;
}

} // namespace

void Canvas::SetSortingOrder(int order) {
    sortingOrder_ = order;
    SortRegistry(GetScene());
}

Vector2 Canvas::ScreenSize() {
    // A window of zero size would make the scale factor zero, and ApplyScaler divides by it.
    return {static_cast<float>(std::max(Screen::Width(), 1)),
            static_cast<float>(std::max(Screen::Height(), 1))};
}

void Canvas::SetSafeArea(const UiRect& area) {
    SafeAreaSetting() = area;
}
void Canvas::ClearSafeArea() {
    SafeAreaSetting().reset();
}

UiRect Canvas::SafeArea() {
    const Vector2 screen = ScreenSize();
    const UiRect full(0, 0, screen.x, screen.y);
    if (!SafeAreaSetting()) return full;
    const UiRect safe = SafeAreaSetting()->Intersect(full);
    // An area that misses the screen, as one set for another resolution might, falls back to the
    // full screen so the canvas never gets an empty size.
    return safe.Empty() ? full : safe;
}

float Canvas::ScaleFactorFor(Vector2 safeSize) const {
    const float w = safeSize.x / ReferenceResolution.x, h = safeSize.y / ReferenceResolution.y;
    switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
        return std::min(w, h);
    case ScreenMatchMode::Shrink:
        return std::max(w, h);
    default:
        break;
    }
    // A square area counts as upright, and a negative wide match falls back to the ordinary one.
    const bool wide = safeSize.x > safeSize.y && wideMatchWidthOrHeight >= 0.0f;
    const float match = std::clamp(wide ? wideMatchWidthOrHeight : matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms makes halving and doubling cancel out: ratios 0.5 and 2 at match 0.5
    // give exp2(-1 + 2 * 0.5) = 1, where a plain average would give 1.25.
    return std::exp2(std::log2(w) + (std::log2(h) - std::log2(w)) * match);
}

void Canvas::Awake() {
    // ApplyScaler does nothing without a RectTransform, so one has to exist before it is called
    // below.
    if (!Rect()) GetGameObject().AddComponent<RectTransform>();
    GetGameObject().SetLayer(UiLayer);
    ApplyScaler();
}

void Canvas::OnEnable() {
    GetScene().Components<Canvas>().Add(this);
    // The new canvas has to be sorted in, since both drawing and hit tests rely on the order of
    // the list.
    SortRegistry(GetScene());
}

void Canvas::OnDisable() {
    GetScene().Components<Canvas>().Remove(this);
}

const std::vector<Canvas*>& Canvas::All(Scene& scene) {
    return scene.Components<Canvas>().Items();
}

void Canvas::ApplyScaler() {
    RectTransform* rt = Rect();
    if (!rt) return;
    const UiRect safe = SafeArea();
    scaleFactor_ = ScaleFactorFor(safe.Size());
    Transform& t = GetTransform();
    t.SetLocalScale({scaleFactor_, scaleFactor_, 1});
    t.SetLocalRotation(Quaternion(1, 0, 0, 0));
    // With zero anchors and a centred pivot, the anchored position set below is the canvas centre.
    // Both are checked first because this runs on every layout pass.
    if (rt->AnchorMin() != Vector2(0) || rt->AnchorMax() != Vector2(0)) rt->SetAnchors({0, 0}, {0, 0});
    if (rt->Pivot() != Vector2(0.5f)) rt->SetPivot({0.5f, 0.5f});
    // The local scale set above multiplies this size back to the safe area in pixels.
    rt->SetSizeDelta(safe.Size() / scaleFactor_);
    rt->SetAnchoredPosition(safe.Center());
}

void Canvas::UpdateLayout() {
    ApplyScaler();
    const RectTransform* rt = Rect();
    // Reads the size that ApplyScaler has just set, so the scaler must run first.
    FitPass(GetGameObject(), rt && rt->Size().x > rt->Size().y);
    PositionPass(GetGameObject(), true);
}

void Canvas::BuildDrawList(UiDrawList& out) {
    UpdateLayout();
    const Transform* parent = GetTransform().Parent();
    Draw(GetGameObject(), parent ? parent->LocalToWorldMatrix() : Matrix4x4(1.0f), nullptr, out);
    // Leaves no mask of this canvas in force for whatever is appended next.
    out.SetClip(nullptr);
}

void Canvas::Draw(GameObject& go, const Matrix4x4& parent, const UiRect* clip, UiDrawList& out) {
    if (!go.ActiveSelf() || go.IsDestroying()) return;
    const Matrix4x4 m = DrawMatrix(go, parent);
    bool clipSet = false;
    for (const auto& c : go.Components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->IsActiveAndEnabled()) continue;
        if (!clipSet) {
            // Set for each object that draws, since the subtree of an earlier sibling may have
            // left another clip behind, and skipped for objects without an enabled graphic.
            out.SetClip(clip);
            clipSet = true;
        }
        g->Populate(out, m);
    }
    UiRect storage;
    // Uses the matrix with the press feedback, so a mask shrinks together with what it clips.
    const UiRect* childClip = ChildClip(go, m, clip, storage);
    for (Transform* child : go.GetTransform().Children())
        Draw(child->GetGameObject(), m, childClip, out);
}

Graphic* Canvas::Raycast(Vector2 p) {
    UpdateLayout();
    Graphic* best = nullptr;
    const Transform* parent = GetTransform().Parent();
    Hit(GetGameObject(), parent ? parent->LocalToWorldMatrix() : Matrix4x4(1.0f), nullptr, p, best);
    return best;
}

void Canvas::Hit(GameObject& go, const Matrix4x4& parent, const UiRect* clip, Vector2 p, Graphic*& best) {
    if (!go.ActiveSelf() || go.IsDestroying()) return;
    const Matrix4x4 m =
        parent * go.GetTransform().LocalMatrix(); // hits use the true shape, not the press feedback
    // Outside the clip the object's own graphics cannot be hit, and its children inherit this clip
    // or a narrower one, so they miss as well.
    if (!clip || clip->Contains(p))
        for (const auto& c : go.Components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (g && g->raycastTarget && g->IsActiveAndEnabled() && g->HitTest(p, m))
                best = g; // later draws on top
        }
    UiRect storage;
    const UiRect* childClip = ChildClip(go, m, clip, storage);
    for (Transform* child : go.GetTransform().Children())
        Hit(child->GetGameObject(), m, childClip, p, best);
}

void Canvas::BuildAll(Scene& scene, UiDrawList& out) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A second attempt must start empty: the quads of the first refer to glyph places that the
        // cleared atlas no longer holds.
        out.Clear();
        GlyphAtlas& atlas = Font::Atlas();
        for (Canvas* c : All(scene))
            c->BuildDrawList(out);
        // Asked only after the last canvas, because they all share one atlas and any of them may
        // have filled it.
        if (!atlas.Overflowed()) return;
        // Out of glyph room: start the atlas again (bigger, the first time) and rebuild once.
        atlas.Clear(2048, 2048);
    }
}

Graphic* Canvas::RaycastAll(Scene& scene, Vector2 p) {
    const auto& all = All(scene);
    // From the back, so the canvas drawn last is asked first; among equal orders that is the later
    // one in the list.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (Graphic* g = (*it)->Raycast(p)) return g;
    return nullptr;
}

} // namespace jm
