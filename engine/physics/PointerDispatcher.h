#pragma once
// Routes pointer presses to the objects under them: the canvas gets first refusal of every press;
// a press it does not take casts a ray from the main camera into the world, and the object of the
// collider hit (its rigid body's object when it has one) receives OnPointerDown, then OnDrag every
// frame while the press lasts, and OnPointerUp on release wherever the pointer is then.
//
// The platform feeds events as they arrive (PointerDown/Move/Up, phase 1 of the frame); they are
// handled in order in DispatchPointer (phase 3). A press the canvas took stays with the canvas
// (its moves and release go to the hook, never to the world); a press that began in the world stays
// in the world. Moves of a pointer that is not pressed go to the canvas hook only.
//
// OnDrag goes to the pressed object once per frame after the press frame, with the motion since the
// previous callback (zero when the pointer did not move). Motion that arrives in the same frame as
// the release is delivered as one more OnDrag just before OnPointerUp, so no motion is lost.

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PointerEventData.h"

#include <functional>
#include <vector>

namespace jm {

class PhysicsWorld;

class PointerDispatcher final : public SceneSystem {
public:
    // Turns a screen position into a world ray; false when there is no camera to ask.
    using ScreenRayFunction = std::function<bool(const Vector2& screenPosition, Ray& ray)>;
    // The canvas: true means the UI took the event.
    using CanvasHook = std::function<bool(const PointerEvent& event)>;

    // Adds itself to `scene`; destroy it before the scene and the world.
    PointerDispatcher(Scene& scene, PhysicsWorld& world);
    ~PointerDispatcher() override;
    PointerDispatcher(const PointerDispatcher&) = delete;
    PointerDispatcher& operator=(const PointerDispatcher&) = delete;

    // Set by whoever owns the main camera; without it presses reach no object.
    void SetScreenRay(ScreenRayFunction screenRay) { screenRay_ = std::move(screenRay); }
    void SetCanvasHook(CanvasHook hook) { canvasHook_ = std::move(hook); }
    // Layers the press ray can hit (all by default; triggers are never hit).
    void SetLayerMask(std::uint32_t mask) { layerMask_ = mask; }

    void PointerDown(int pointerId, const Vector2& position) {
        Queue(PointerEvent::Type::Down, pointerId, position);
    }
    void PointerMove(int pointerId, const Vector2& position) {
        Queue(PointerEvent::Type::Move, pointerId, position);
    }
    void PointerUp(int pointerId, const Vector2& position) {
        Queue(PointerEvent::Type::Up, pointerId, position);
    }

    // True while a press of `pointerId` is held (by the canvas or the world); gives its position.
    bool IsPressed(int pointerId, Vector2* position = nullptr) const;

    void DispatchPointer() override;

private:
    enum class Owner { Canvas, World };
    struct Press {
        int pointerId = 0;
        Owner owner = Owner::World;
        Ref<GameObject> target; // world presses: the pressed object (may be none)
        RaycastHit hit;
        Vector2 pressPosition{0.0f};
        Vector2 position{0.0f}; // latest
        Vector2 lastSent{0.0f}; // position of the last callback
        bool pressedThisFrame = false;
    };

    void Queue(PointerEvent::Type type, int pointerId, const Vector2& position);
    void Handle(const PointerEvent& e);
    void BeginWorldPress(Press& press);
    void Release(Press& press, const Vector2& position);
    void Send(Press& press, void (Component::*callback)(const PointerEventData&));
    Press* Find(int pointerId);

    Scene& scene_;
    PhysicsWorld& world_;
    ScreenRayFunction screenRay_;
    CanvasHook canvasHook_;
    std::uint32_t layerMask_ = Physics::AllLayers;
    std::vector<PointerEvent> queue_;
    std::vector<PointerEvent> handling_;
    std::vector<Press> presses_;
};

} // namespace jm
