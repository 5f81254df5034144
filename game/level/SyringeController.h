#pragma once
// The syringe that flies over the mould and injects colour. For now it declares its broadcast events.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/Math.h"

namespace jm {

class SyringeController : public Component {
public:
    // false when prepared for a level and at the start of the finishing sequence; true on arrival
    // over the mould.
    static inline Event<bool> SyringeDisplayStatusAction;
    // The colour to load, from the palette.
    static inline Event<Color> ReloadColorAction;
};

} // namespace jm
