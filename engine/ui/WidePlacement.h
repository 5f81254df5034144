#pragma once
// Two placements of one canvas element, one for a tall canvas (a phone held upright, the reference
// shape) and one for a wide canvas (a landscape window), switched by the canvas's layout pass when
// the canvas's shape changes: the rectangle, scale and rotation, which of the element's layout groups
// arranges its children, what its size fitter fits and which way its scroll view scrolls.
//
// The placement is applied only when the shape changes, and only what the two placements set
// differently, so code that moves or scales the element (a tween, a photo hidden at scale 0) keeps
// what it did until the next change. The element is built tall: on a tall canvas the first pass
// leaves it as it is.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace jm {

class LayoutGroup;

class WidePlacement final : public Component {
public:
    struct Placement {
        Vector2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f};
        Vector2 size{100.0f};
        Vector2 pos{0.0f};
        Vector2 scale{1.0f};
        float rotation = 0;     // degrees about z
        Ref<LayoutGroup> group; // the group that arranges the children (may be none)
        bool fitWidth = false, fitHeight = false;
        bool scrollHorizontal = true, scrollVertical = true;
    };
    Placement tall, wide;

    // Puts the element in the placement for a canvas of this shape, if it is not there already.
    void Apply(bool wideCanvas);
    // The placement last applied: true for wide.
    bool IsWide() const { return state_ == State::Wide; }

private:
    enum class State { Unset, Tall, Wide };
    State state_ = State::Unset;
};

} // namespace jm
