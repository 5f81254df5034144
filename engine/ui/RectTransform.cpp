/*
 * Turns anchors, pivot, size delta and anchored position into a rectangle and a Transform local
 * position. Sizes are worked out on demand by walking up through the parent rectangles, while
 * positions are written into the Transform. The last position written and the anchor reference
 * behind it are remembered, so a later call can notice that other code moved the Transform and
 * turn that move into a new anchored position. The setters for anchors, pivot and size delta
 * therefore adopt such a move, change their field, then write the position again.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Graphic.h"

namespace jm {

RectTransform* RectOf(const GameObject& object) {
    return object.GetComponent<RectTransform>();
}

RectTransform* CreateUiObject(Scene& scene, std::string name, RectTransform* parent) {
    GameObject* go = scene.CreateGameObject(std::move(name), parent ? &parent->GetTransform() : nullptr);
    go->SetLayer(UiLayer);
    return go->AddComponent<RectTransform>();
}

RectTransform* RectTransform::ParentRect() const {
    const Transform* parent = GetTransform().Parent();
    return parent ? RectOf(parent->GetGameObject()) : nullptr;
}

UiRect RectTransform::ParentRectangle() const {
    const RectTransform* parent = ParentRect();
    return parent ? parent->Rect() : UiRect{};
}

UiRect RectTransform::Rect() const {
    // A 1080-wide parent with anchors 0 to 1 and a sizeDelta of -40 gives a width of 1040; with
    // pivot 0.5 the rectangle starts at x = -520. Without a parent rectangle the anchors add
    // nothing and sizeDelta is the whole size.
    const Vector2 size = ParentRectangle().Size() * (anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
    const UiRect parent = ParentRectangle();
    const Vector2 lo = parent.Min() + anchorMin_ * parent.Size();
    const Vector2 hi = parent.Min() + anchorMax_ * parent.Size();
    return lo + (hi - lo) * pivot_;
}

Vector2 RectTransform::AnchoredPosition() const {
    const Vector2 local(GetTransform().LocalPosition());
    // The comparison is exact: any difference from lastWritten_ counts as an outside move, which
    // is reported here but not stored.
    if (local != lastWritten_) return local - lastReference_;
    return anchoredPosition_;
}

void RectTransform::AdoptExternalMove() {
    const Vector2 local(GetTransform().LocalPosition());
    // Measured from the anchor reference of the layout the mover saw (the parent may have been
    // resized since).
    if (local != lastWritten_) anchoredPosition_ = local - lastReference_;
}

void RectTransform::ApplyPosition() {
    // Adoption must come before lastReference_ is replaced. With reference 100 and offset 20, a
    // mover that sets 150 makes the offset 50; if a parent resize has since put the reference at
    // 200, the element lands at 250.
    AdoptExternalMove();
    Transform& t = GetTransform();
    lastReference_ = AnchorReference();
    const Vector2 p = lastReference_ + anchoredPosition_;
    t.SetLocalPosition({p.x, p.y, t.LocalPosition().z});
    lastWritten_ = p;
}

// Every setter first adopts an outside move, so changing the anchors keeps the anchored position.
void RectTransform::SetAnchorMin(Vector2 v) {
    AdoptExternalMove();
    anchorMin_ = v;
    ApplyPosition();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    AdoptExternalMove();
    anchorMax_ = v;
    ApplyPosition();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    AdoptExternalMove();
    anchorMin_ = min;
    anchorMax_ = max;
    ApplyPosition();
}

void RectTransform::SetPivot(Vector2 v) {
    AdoptExternalMove();
    pivot_ = v;
    ApplyPosition();
}

void RectTransform::SetSizeDelta(Vector2 v) {
    AdoptExternalMove();
    sizeDelta_ = v;
    ApplyPosition();
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    // No adoption here: the new offset replaces whatever an outside move left.
    anchoredPosition_ = v;
    Transform& t = GetTransform();
    lastReference_ = AnchorReference();
    lastWritten_ = lastReference_ + v;
    t.SetLocalPosition({lastWritten_.x, lastWritten_.y, t.LocalPosition().z});
}

void RectTransform::Place(Vector2 anchor, Vector2 size, Vector2 anchoredPosition) {
    anchorMin_ = anchorMax_ = pivot_ = anchor;
    sizeDelta_ = size;
    SetAnchoredPosition(anchoredPosition);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    pivot_ = {0.5f, 0.5f};
    // Insets of left 10 and right 30 give a sizeDelta of -40 and an offset of -10 from the centre,
    // so both edges keep their own inset.
    sizeDelta_ = {-(left + right), -(bottom + top)};
    SetAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

void RectTransform::SetSize(Vector2 size) {
    SetSizeDelta(size - ParentRectangle().Size() * (anchorMax_ - anchorMin_));
}

std::array<Vector3, 4> RectTransform::WorldCorners() const {
    const UiRect r = Rect();
    const Matrix4x4 m = GetTransform().LocalToWorldMatrix();
    auto world = [&](float x, float y) { return Vector3(m * Vector4(x, y, 0, 1)); };
    return {world(r.x, r.y), world(r.x, r.YMax()), world(r.XMax(), r.YMax()), world(r.XMax(), r.y)};
}

UiRect RectTransform::WorldRect() const {
    const auto c = WorldCorners();
    Vector2 lo(c[0]), hi(c[0]);
    for (const Vector3& p : c) {
        lo = glm::min(lo, Vector2(p));
        hi = glm::max(hi, Vector2(p));
    }
    return UiRect::MinMax(lo, hi);
}

bool RectTransform::ScreenToLocal(Vector2 screenPoint, Vector2& local) const {
    return jm::ScreenToLocal(GetTransform().LocalToWorldMatrix(), screenPoint, local);
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    Vector2 local;
    return ScreenToLocal(screenPoint, local) && Rect().Contains(local);
}

} // namespace jm
