#pragma once
// Scales a canvas element down, never up, so that its rectangle stays inside its parent's with
// `margin` (canvas units) to spare on each side: a card laid out for a tall screen still shows
// whole on a wide one. The scale is uniform, about the element's pivot, and replaces any scale the
// element had; rotation is not taken into account. The canvas applies it in its layout pass.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace jm {

class ShrinkToParent final : public Component {
public:
    Vector2 margin{0, 0};

    // The scale that fits the element's rectangle into its parent's (1 when it fits as it is).
    float FittingScale() const;
    // Sets the element's scale to FittingScale().
    void Fit();
};

} // namespace jm
