#pragma once
// Clips everything under its object to its rectangle (a scroll view's viewport). The clip is the
// screen-space bounding box of the rectangle, done with the scissor test; masks inside masks clip
// to the overlap. Pointer presses outside the rectangle do not reach the clipped elements either.

#include "engine/core/Component.h"

namespace jm {

class RectMask2D final : public Component {};

} // namespace jm
