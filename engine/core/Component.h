#pragma once
// A behaviour attached to a game object.
//
// Lifecycle, in the order the scene calls it:
//   Awake            once, when the component is created on an active object (or when its object
//                    first becomes active in the hierarchy)
//   OnEnable         each time it becomes enabled and active in the hierarchy
//   Start            once, in the first frame it is enabled, before its first Update
//   FixedUpdate      every fixed step (0.02 s of game time), before the physics step
//   Update           every frame
//   LateUpdate       every frame, after Update, coroutines and tweens
//   OnDisable        each time it stops being enabled and active (also first thing on Destroy)
//   OnDestroy        once, at the end of the frame in which it (or its object) was destroyed
//   OnApplicationPause(paused)  when the application loses or regains the foreground
//   OnApplicationQuit           when the application is about to quit, before teardown
// Contact, trigger and pointer callbacks are delivered by the physics and input systems during their
// phases (see Scene.h). The engine calls these; game code does not.

#include "engine/core/Event.h"
#include "engine/core/Object.h"

#include <vector>

namespace jm {

class GameObject;
class Transform;
class Scene;
class Collider;
class Task;
struct Collision;
struct PointerEventData;

// The editor-set fields a component cannot work without, as it declares them (DeclareWiring).
class WiringCheck {
public:
    // Notes a required field by name ("SyringeController.gameStorageSO") and whether it is set.
    void Require(const char* field, bool set) {
        if (!set) missing_.push_back(field);
    }
    const std::vector<const char*>& Missing() const { return missing_; }

private:
    std::vector<const char*> missing_;
};

class Component : public Object {
public:
    ~Component() override { ReleaseConnections(); }

    GameObject& GetGameObject() const { return *gameObject_; }
    Transform& GetTransform() const;
    Scene& GetScene() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Subscribes one of this component's methods to a broadcast event for as long as the component
    // is enabled: the scene releases every connection made this way right after OnDisable (and on
    // destroy). Call it from OnEnable: `Listen<&Self::OnLevelStart>(LevelGenerator::LevelStartAction);`
    template <auto Method, typename... Args> void Listen(Event<Args...>& event) {
        using C = typename MemberClass<decltype(Method)>::Type;
        static_assert(std::is_base_of_v<Component, C>, "Listen: the method must be a component's");
        connections_.push_back(event.template Connect<Method>(static_cast<C*>(this)));
    }
    // The same for a callable (a lambda capturing this), where a handler is not a member function.
    template <typename... Args, typename F> void Listen(Event<Args...>& event, F&& fn) {
        event.AddListener(this, std::function<void(Args...)>(std::forward<F>(fn)));
        connections_.emplace_back([this, &event] { event.RemoveListener(this); });
    }
    // Releases every connection made with Listen (the scene calls it after OnDisable).
    void ReleaseConnections();

    // Runs a coroutine owned by this component (see Coroutine.h); it ends when the component is
    // destroyed or its object is deactivated.
    void StartCoroutine(Task task);
    void StopAllCoroutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}

    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionStay(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}

    virtual void OnPointerDown(const PointerEventData& data) {}
    virtual void OnDrag(const PointerEventData& data) {}
    virtual void OnPointerUp(const PointerEventData& data) {}

    // Declares the required editor-set fields. The scene checks them once, when the loading that
    // made the component ends (before Awake): each unset one is a log line ("wiring: ..."), and an
    // assert in debug builds where the scene asks for strict wiring (the game scene does).
    virtual void DeclareWiring(WiringCheck& check) const {}

private:
    friend class GameObject;
    friend class Scene;

    GameObject* gameObject_ = nullptr;
    std::vector<Connection> connections_; // made by Listen, released after OnDisable
    bool enabled_ = true;                 // the component's own switch
    bool awoken_ = false;
    bool live_ = false; // OnEnable has run and OnDisable has not
    bool started_ = false;
    bool destroying_ = false;
    bool wiringChecked_ = false;
};

} // namespace jm
