/*
 * Turns queued pointer input into component callbacks, one batch per DispatchPointer call. Events
 * collect in queue_; a dispatch swaps them into handling_, and Handle opens, updates or closes one
 * Press per held pointer in presses_. The press keeps its owner and target until Release, so later
 * moves need no new ray cast. Send builds the callback data and moves lastSent forward, so each
 * delta starts where the previous callback ended.
 */
#include "engine/physics/PointerDispatcher.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

namespace jm {

PointerDispatcher::PointerDispatcher(Scene& scene, PhysicsWorld& world) : scene_(scene), world_(world) {
    queue_.reserve(16);
    handling_.reserve(16);
    presses_.reserve(4);
    scene_.AddSystem(this);
}

PointerDispatcher::~PointerDispatcher() {
    scene_.RemoveSystem(this);
}

// Answers from presses_, which changes during dispatch, so a Down still waiting in queue_ is not
// seen yet. `position` is left untouched when the result is false.
bool PointerDispatcher::IsPressed(int pointerId, Vector2* position) const {
    for (const Press& p : presses_) {
        if (p.pointerId != pointerId) continue;
        if (position) *position = p.position;
        return true;
    }
    return false;
}

void PointerDispatcher::Queue(PointerEvent::Type type, int pointerId, const Vector2& position) {
    queue_.push_back(PointerEvent{type, pointerId, position});
}

PointerDispatcher::Press* PointerDispatcher::Find(int pointerId) {
    for (Press& p : presses_)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

void PointerDispatcher::DispatchPointer() {
    // Events raised by the callbacks below wait for the next frame.
    handling_.swap(queue_);
    for (Press& p : presses_)
        p.pressedThisFrame = false;
    for (const PointerEvent& e : handling_)
        Handle(e);
    handling_.clear();
    // A press begun in this dispatch gets no OnDrag yet, but its motion is kept: Down at (10, 10)
    // and Move to (14, 10) in one frame give a delta of (4, 0) in the next if the pointer then
    // rests.
    for (Press& p : presses_)
        if (p.owner == Owner::World && !p.pressedThisFrame) Send(p, &Component::OnDrag);
}

void PointerDispatcher::Handle(const PointerEvent& e) {
    Press* press = Find(e.pointerId);
    switch (e.type) {
    case PointerEvent::Type::Down: {
        // Keeps one entry per pointer id, which Find relies on. Release erases the element, so
        // `press` must not be used after this.
        if (press) Release(*press, press->position); // a release we never heard of
        if (canvasHook_ && canvasHook_(e)) {
            Press taken;
            taken.pointerId = e.pointerId;
            taken.owner = Owner::Canvas;
            taken.pressPosition = taken.position = taken.lastSent = e.position;
            presses_.push_back(std::move(taken));
            return;
        }
        Press p;
        p.pointerId = e.pointerId;
        p.owner = Owner::World;
        p.pressPosition = p.position = p.lastSent = e.position;
        p.pressedThisFrame = true;
        // A press that hits nothing is still stored, without a target, so its moves and release
        // stay away from the canvas hook.
        BeginWorldPress(p);
        presses_.push_back(std::move(p));
        Send(presses_.back(), &Component::OnPointerDown);
        return;
    }
    case PointerEvent::Type::Move:
        if (!press || press->owner == Owner::Canvas) {
            if (press) press->position = e.position;
            if (canvasHook_) canvasHook_(e);
            return;
        }
        // Only recorded here: several moves in one frame merge into a single OnDrag.
        press->position = e.position;
        return;
    case PointerEvent::Type::Up:
        if (!press) {
            if (canvasHook_) canvasHook_(e);
            return;
        }
        Release(*press, e.position);
        return;
    }
}

void PointerDispatcher::BeginWorldPress(Press& press) {
    Ray ray;
    if (!screenRay_ || !screenRay_(press.position, ray)) return;
    RaycastHit hit;
    if (!world_.Raycast(ray, Physics::Infinity, layerMask_, hit)) return;
    Transform* t = hit.GetTransform();
    if (!t) return;
    press.target = &t->GetGameObject();
    press.hit = std::move(hit);
}

void PointerDispatcher::Release(Press& press, const Vector2& position) {
    const int id = press.pointerId;
    if (press.owner == Owner::Canvas) {
        if (canvasHook_) canvasHook_(PointerEvent{PointerEvent::Type::Up, id, position});
    } else {
        press.position = position;
        if (press.position != press.lastSent) Send(press, &Component::OnDrag);
        Send(press, &Component::OnPointerUp);
    }
    std::erase_if(presses_, [id](const Press& p) { return p.pointerId == id; });
}

void PointerDispatcher::Send(Press& press, void (Component::*callback)(const PointerEventData&)) {
    GameObject* target = press.target.Get();
    PointerEventData data;
    data.pointerId = press.pointerId;
    data.position = press.position;
    // Has to be computed before lastSent is overwritten below, or it would always be zero.
    data.delta = press.position - press.lastSent;
    data.pressPosition = press.pressPosition;
    data.pointerPress = target;
    press.lastSent = press.position;
    if (!target) return;
    data.pressRaycast = press.hit;
    // Index loop: a callback may add components.
    for (std::size_t i = 0; i < target->Components().size(); ++i) {
        Component* c = target->Components()[i].get();
        if (c->IsActiveAndEnabled()) (c->*callback)(data);
    }
}

} // namespace jm
