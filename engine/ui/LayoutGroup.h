#pragma once
// Layout groups place the active children of their object, once per frame in the canvas's layout
// pass (children that are inactive take no room):
//   HorizontalLayoutGroup / VerticalLayoutGroup: in a row or a column, `spacing` apart, inside the
//     padding; the block is aligned by childAlignment; childControlWidth/Height stretch children over
//     the inner size across the row (or column).
//   GridLayoutGroup: cells of cellSize, left to right then top to bottom, a fixed column count or as
//     many as fit.
// ContentSizeFitter sizes its object to the preferred size of the layout group on it (a scroll view's
// content that grows with its entries).

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <vector>

namespace jm {

struct UiPadding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
public:
    UiPadding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children.
    virtual void Arrange() = 0;
    // The size that holds every child with the padding, canvas units.
    virtual Vector2 PreferredSize() = 0;

protected:
    // Active children with a RectTransform, in order (reused scratch list).
    const std::vector<RectTransform*>& LayoutChildren();
    // Puts a child's rectangle with its upper-left corner at (x, -y) from the parent's upper left.
    void PlaceChild(RectTransform& child, float x, float y, Vector2 size);

private:
    std::vector<RectTransform*> children_;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = false; // stretch children to the inner width (vertical) / share it (horizontal)
    bool childControlHeight =
        false; // stretch children to the inner height (horizontal) / share it (vertical)

    void Arrange() override;
    Vector2 PreferredSize() override;

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

private:
    bool vertical_;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class GridLayoutGroup final : public LayoutGroup {
public:
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    int columnCount = 0;        // 0: as many columns as fit the width
    bool keepChildSize = false; // children keep their own size, centred in their cells

    void Arrange() override;
    Vector2 PreferredSize() override;

private:
    int Columns(float innerWidth) const;
};

// The enabled layout group of an object, or null (an object with a wide placement may hold two
// groups, one of them idle).
LayoutGroup* ActiveLayoutGroup(const GameObject& go);

class ContentSizeFitter final : public Component {
public:
    bool fitWidth = false;
    bool fitHeight = true;

    // Sets the object's size to its layout group's preferred size (on the axes asked for).
    void Fit();
};

} // namespace jm
