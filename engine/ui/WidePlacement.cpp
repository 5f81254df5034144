/*
 * Moves one canvas element between its tall and wide placements when the canvas changes shape.
 * Apply returns early if state_ already matches; otherwise it updates the rectangle, transform,
 * layout groups, size fitter and scroll view, comparing the two placements to leave shared values
 * alone.
 */
#include "engine/ui/WidePlacement.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace jm {

void WidePlacement::Apply(bool wideCanvas) {
    const State want = wideCanvas ? State::Wide : State::Tall;
    if (state_ == want) return;
    // Read before state_ is overwritten; true only on the first call.
    const bool built = state_ == State::Unset;
    state_ = want;
    if (built && !wideCanvas) return; // it was built in its tall placement
    // Only what the two placements set differently: the rest (a photo scaled to nothing until it
    // is shown) is the code's.
    const Placement& p = wideCanvas ? wide : tall;
    const Placement& other = wideCanvas ? tall : wide;
    GameObject& go = GetGameObject();
    if (RectTransform* rt = RectOf(go);
        rt && (p.anchorMin != other.anchorMin || p.anchorMax != other.anchorMax || p.pivot != other.pivot ||
               p.size != other.size || p.pos != other.pos)) {
        rt->SetAnchors(p.anchorMin, p.anchorMax);
        rt->SetPivot(p.pivot);
        rt->SetSizeDelta(p.size);
        rt->SetAnchoredPosition(p.pos);
    }
    Transform& t = GetTransform();
    if (p.scale != other.scale) t.SetLocalScale({p.scale.x, p.scale.y, 1.0f});
    if (p.rotation != other.rotation) t.SetLocalEulerAngles({0.0f, 0.0f, p.rotation});
    // The old group goes off before the new one comes on, so two never arrange the same children.
    // A group shared by both placements is not switched off, and either may be null.
    if (LayoutGroup* off = other.group.Get(); off && off != p.group.Get()) off->SetEnabled(false);
    if (LayoutGroup* on = p.group.Get()) on->SetEnabled(true);
    if (auto* fitter = go.GetComponent<ContentSizeFitter>();
        fitter && (p.fitWidth != other.fitWidth || p.fitHeight != other.fitHeight)) {
        fitter->fitWidth = p.fitWidth;
        fitter->fitHeight = p.fitHeight;
    }
    // Set at every change of shape, without comparing the placements.
    if (auto* scroll = go.GetComponent<ScrollRect>()) {
        scroll->horizontal = p.scrollHorizontal;
        scroll->vertical = p.scrollVertical;
    }
}

} // namespace jm
