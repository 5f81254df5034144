/*
 * Positions the children of an object in a row, a column or a grid, and fits the object's size to
 * them. Arrange and PreferredSize both start from LayoutChildren, so they count the same children.
 * Arrange works in coordinates that run right and down from the parent's top left corner, and
 * PlaceChild turns these into anchored positions. ContentSizeFitter asks the active group for its
 * preferred size and applies it to the object itself, without moving the children.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/GameObject.h"

#include <cmath>

namespace jm {
namespace {

// 0, 0.5 or 1 along x (column) and down from the top (row) for an alignment.
Vector2 AlignmentFactors(TextAnchor a) {
    // The value counts row by row, three to a row: 5 is column 2 of row 1, giving 1 and 0.5.
    const int i = static_cast<int>(a);
    return {0.5f * static_cast<float>(i % 3), 0.5f * static_cast<float>(i / 3)};
}

} // namespace

// Returns the member buffer, which each call refills, so the reference is good only until the next
// call. Children that are switched off, being destroyed or without a RectTransform are left out
// and leave no gap.
const std::vector<RectTransform*>& LayoutGroup::LayoutChildren() {
    children_.clear();
    for (Transform* child : GetTransform().Children()) {
        GameObject& go = child->GetGameObject();
        if (!go.ActiveSelf() || go.IsDestroying()) continue;
        if (RectTransform* rt = RectOf(go)) children_.push_back(rt);
    }
    return children_;
}

// Takes the child's top left corner with y downwards. Both anchors go to the parent's top left,
// and the position is that of the pivot with y upwards: a 100 x 40 child with a centred pivot at
// (10, 20) gets (60, -40).
void LayoutGroup::PlaceChild(RectTransform& child, float x, float y, Vector2 size) {
    const Vector2 pivot = child.Pivot();
    child.SetAnchors({0, 1}, {0, 1});
    child.SetSizeDelta(size);
    child.SetAnchoredPosition({x + pivot.x * size.x, -(y + (1.0f - pivot.y) * size.y)});
}

void HorizontalOrVerticalLayoutGroup::Arrange() {
    const RectTransform* self = RectOf(GetGameObject());
    if (!self) return;
    const auto& kids = LayoutChildren();
    if (kids.empty()) return;
    const Vector2 size = self->Size();
    const Vector2 inner(size.x - padding.left - padding.right, size.y - padding.top - padding.bottom);
    // Indices into a Vector2, so the same code serves rows and columns.
    const int main = vertical_ ? 1 : 0, cross = 1 - main;
    const bool controlMain = vertical_ ? childControlHeight : childControlWidth;
    const bool controlCross = vertical_ ? childControlWidth : childControlHeight;
    const float n = static_cast<float>(kids.size());
    // The equal share of each child once the gaps are taken out: 320 wide with four children and
    // spacing 10 gives 290 / 4 = 72.5.
    const float shared = (inner[main] - spacing * (n - 1)) / n;

    float total = spacing * (n - 1);
    for (RectTransform* k : kids)
        total += controlMain ? shared : k->Size()[main];
    const Vector2 align = AlignmentFactors(childAlignment);
    // The free space is split by the alignment. When the children are too long it is negative, so
    // they spill over the end, both sides or the start for 0, 0.5 and 1.
    float pen = (inner[main] - total) * align[main];
    for (RectTransform* k : kids) {
        Vector2 s = k->Size();
        if (controlMain) s[main] = shared;
        if (controlCross) s[cross] = inner[cross];
        const float crossOffset = (inner[cross] - s[cross]) * align[cross];
        Vector2 at;
        at[main] = pen;
        at[cross] = crossOffset;
        PlaceChild(*k, padding.left + at.x, padding.top + at.y, s);
        pen += s[main] + spacing;
    }
}

// Adds up the children's current sizes along the main axis and takes the largest across it. The
// childControl flags play no part here.
Vector2 HorizontalOrVerticalLayoutGroup::PreferredSize() {
    const auto& kids = LayoutChildren();
    const int main = vertical_ ? 1 : 0, cross = 1 - main;
    Vector2 pref(0.0f);
    for (RectTransform* k : kids) {
        const Vector2 s = k->Size();
        pref[main] += s[main];
        pref[cross] = std::max(pref[cross], s[cross]);
    }
    // The check also keeps size() - 1 from wrapping round when there are no children.
    if (!kids.empty()) pref[main] += spacing * static_cast<float>(kids.size() - 1);
    return pref + Vector2(padding.left + padding.right, padding.top + padding.bottom);
}

int GridLayoutGroup::Columns(float innerWidth) const {
    if (columnCount > 0) return columnCount;
    // n cells need only n - 1 gaps, so one gap is added to the width before dividing: 320 with
    // cells of 100 and spacing 10 gives 330 / 110 = 3. The small term keeps rounding from losing a
    // column that fits exactly, and the minimum of 1 protects the divisions by the column count.
    return std::max(
        1, static_cast<int>(std::floor((innerWidth + spacing.x) / (cellSize.x + spacing.x) + 1e-4f)));
}

void GridLayoutGroup::Arrange() {
    const RectTransform* self = RectOf(GetGameObject());
    if (!self) return;
    const auto& kids = LayoutChildren();
    if (kids.empty()) return;
    const Vector2 size = self->Size();
    const Vector2 inner(size.x - padding.left - padding.right, size.y - padding.top - padding.bottom);
    const int columns = Columns(inner.x);
    const int count = static_cast<int>(kids.size());
    // With fewer children than columns, the block is only as wide as the cells in use, so
    // alignment centres what is really there.
    const int usedColumns = std::min(columns, count);
    // Rounds up: seven children in three columns take three rows.
    const int rows = (count + columns - 1) / columns;
    const Vector2 block(usedColumns * cellSize.x + (usedColumns - 1) * spacing.x,
                        rows * cellSize.y + (rows - 1) * spacing.y);
    const Vector2 align = AlignmentFactors(childAlignment);
    const Vector2 origin(padding.left + (inner.x - block.x) * align.x,
                         padding.top + (inner.y - block.y) * align.y);
    for (int i = 0; i < count; ++i) {
        const int cx = i % columns, cy = i / columns;
        const Vector2 cell(origin.x + cx * (cellSize.x + spacing.x),
                           origin.y + cy * (cellSize.y + spacing.y));
        // A child that keeps its size is centred in its cell; otherwise both offsets below are
        // zero.
        const Vector2 own = keepChildSize ? kids[i]->Size() : cellSize;
        PlaceChild(*kids[i], cell.x + (cellSize.x - own.x) * 0.5f, cell.y + (cellSize.y - own.y) * 0.5f, own);
    }
}

Vector2 GridLayoutGroup::PreferredSize() {
    const RectTransform* self = RectOf(GetGameObject());
    const auto& kids = LayoutChildren();
    const int count = static_cast<int>(kids.size());
    const float innerWidth = self ? self->Size().x - padding.left - padding.right : 0.0f;
    const int columns = Columns(innerWidth);
    // An empty grid still asks for the width of one cell, but for no height beyond the padding.
    const int usedColumns = std::max(1, std::min(columns, count));
    const int rows = count ? (count + columns - 1) / columns : 0;
    const float w = usedColumns * cellSize.x + (usedColumns - 1) * spacing.x;
    const float h = rows ? rows * cellSize.y + (rows - 1) * spacing.y : 0.0f;
    return {w + padding.left + padding.right, h + padding.top + padding.bottom};
}

LayoutGroup* ActiveLayoutGroup(const GameObject& go) {
    LayoutGroup* first = go.GetComponent<LayoutGroup>();
    // An object with no group gives null here. The search below runs only when the first group is
    // disabled.
    if (!first || first->Enabled()) return first;
    // A second group is there only for a wide screen (WidePlacement).
    for (LayoutGroup* group : go.GetComponents<LayoutGroup>())
        if (group->Enabled()) return group;
    return nullptr;
}

void ContentSizeFitter::Fit() {
    RectTransform* self = RectOf(GetGameObject());
    LayoutGroup* group = ActiveLayoutGroup(GetGameObject());
    // Without an enabled group the size is left as it is.
    if (!self || !group) return;
    const Vector2 pref = group->PreferredSize();
    Vector2 size = self->Size();
    if (fitWidth) size.x = pref.x;
    if (fitHeight) size.y = pref.y;
    // Sets the size only when it differs, so a repeated call with nothing changed does not touch
    // the RectTransform.
    if (size != self->Size()) self->SetSize(size);
}

} // namespace jm
