#pragma once
// The stable-fluids painter of the piece being injected. For now it declares its broadcast events.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/Math.h"

namespace jm {

class MeshRenderer;

class Fluid : public Component {
public:
    // Injection on or off, with the dye colour.
    static inline Event<bool, Color> StartInjectionAction;
    // The renderer of the piece the syringe aims at (valid during the call).
    static inline Event<MeshRenderer*> SetMeshAction;
    // Where the syringe's tip points on that piece's texture, centred coordinates (-0.5..0.5).
    static inline Event<Vector2> SetInjectionPointAction;
};

} // namespace jm
