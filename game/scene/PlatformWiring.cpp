/*
 * Connects the painter and the jelly's pointer push to the platform through callbacks. These hold
 * references to the platform and the painter, so both must outlive them.
 */
#include "game/scene/PlatformWiring.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "game/paint/Fluid.h"
#include "game/physics/MouseInput.h"

#include <limits>

namespace jm {

void WirePlatformInput(Scene& scene, Platform& platform, Fluid& painter) {
    painter.secondaryButtonHeld = [&platform] { return platform.IsPointerPressed(PointerId::MouseRight); };
    // Frames while the syringe injects and for a while after, as the colour settles.
    platform.AddWakeSource([&painter, settledAt = 0.0]() mutable {
        // While injecting, the deadline moves along: if injection was last seen at 10.0 s, frames
        // are asked for until 13.0 s, then infinity lets the loop rest.
        constexpr double SettleSeconds = 3.0;
        if (painter.Injection()) settledAt = Time::RealTime() + SettleSeconds;
        return Time::RealTime() < settledAt ? 0.0 : std::numeric_limits<double>::infinity();
    });
    GameObject* pointer = scene.Find("MouseInput");
    MouseInput* input = pointer ? pointer->GetComponent<MouseInput>() : nullptr;
    if (!input) {
        Log::Warning("scene: no MouseInput object; the pointer does not push the jelly");
        return;
    }
    // The left mouse button is asked first; pointer 0 is read only when it is not pressed.
    input->primaryPointer = [&platform](Vector2& position) {
        return platform.IsPointerPressed(PointerId::MouseLeft, &position) ||
               platform.IsPointerPressed(0, &position);
    };
}

} // namespace jm
