#pragma once
// A loose jelly piece of the current level. For now it declares its broadcast event.

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace jm {

class JellyPieceController : public Component {
public:
    // The inject button was pressed: every enabled piece checks whether the syringe is in it.
    static inline Event<> ChangeColorAction;
};

} // namespace jm
