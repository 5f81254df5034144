#pragma once
// The one scene: owns the root game objects and runs the loop phases of a frame.
//
// One frame (RunFrame):
//   1. (the platform has already delivered its events: pointer, focus, pause, quit, window size)
//   2. fixed steps of 0.02 s game time, at most MaxFixedStepsPerFrame: FixedUpdate, then every
//      system's FixedStep (physics step, contact and trigger callbacks)
//   3. every system's DispatchPointer (canvas first, then the 3D world)
//   4. Start for components that have not started, Update, coroutine resumptions due this frame,
//      every system's AfterUpdate (tweens), LateUpdate
//   5. every system's Render (cameras, after-render callbacks, canvas)
//   6. end of frame: WaitForEndOfFrame resumptions, then queued destructions
// Destroy() disables at once and frees at the end of the frame.
//
// A scene owns its state: its clock (Time reads the current scene's), its component registries
// (Components<T>()) and any per-scene state of a module (System<T>()). Several scenes can live at
// once (an example picture is built in a scene of its own) without disturbing one another.

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace jm {

// A module that plugs into the loop phases (physics, input, tweens, rendering).
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void FixedStep(float dt) {}
    virtual void DispatchPointer() {}
    virtual void AfterUpdate() {}
    virtual void Render() {}
    virtual void EndOfFrame() {}
    // A game object is about to be freed (its components have had OnDestroy).
    virtual void OnObjectDestroyed(GameObject& object) {}
};

// The enabled components of one type in a scene, in the order they were enabled. Components add
// themselves in OnEnable and remove themselves in OnDisable.
template <typename T> class ComponentRegistry {
public:
    void Add(T* component) {
        if (std::find(items_.begin(), items_.end(), component) == items_.end()) items_.push_back(component);
    }
    void Remove(T* component) { std::erase(items_, component); }
    bool Contains(const T* component) const {
        return std::find(items_.begin(), items_.end(), component) != items_.end();
    }
    const std::vector<T*>& Items() const { return items_; }
    std::vector<T*>& MutableItems() { return items_; } // reordering only (sorting by depth, order)
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T*> items_;
};

class Scene {
public:
    static constexpr int MaxFixedStepsPerFrame = 5;

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Creates an active game object at the root, or under `parent`.
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    // Disables `object` and its descendants now and frees them at the end of the frame.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Frees everything queued for destruction (normally at the end of the frame).
    void FlushDestroyed();

    // While loading, new components are neither awoken nor enabled, so whoever builds them can fill
    // their fields first (as a scene file or a template would). The outermost EndLoading then runs
    // Awake for every waiting component in creation order, then OnEnable for each: every
    // registration (Awake) happens before any subscription (OnEnable). Calls nest.
    void BeginLoading();
    void EndLoading();
    bool Loading() const { return loadingDepth_ > 0; }
    // With strict wiring an unset required field (Component::DeclareWiring) also asserts in debug
    // builds; it is always logged.
    void SetStrictWiring(bool strict) { strictWiring_ = strict; }

    void RunFrame(float realDeltaSeconds);
    void ApplicationPause(bool paused);
    // OnApplicationQuit for every component, then teardown (OnDisable, OnDestroy) of every object.
    void ApplicationQuit();
    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    void AddSystem(SceneSystem* system);
    void RemoveSystem(SceneSystem* system);

    // Per-scene state of type T, made on first use (from the scene when T takes a Scene&) and
    // destroyed with the scene, after its objects, in the reverse order of making.
    template <typename T> T& System();
    // The registry of enabled components of type T.
    template <typename T> ComponentRegistry<T>& Components() { return System<ComponentRegistry<T>>(); }

    // The scene's clock; Time reads the current scene's.
    GameClock& Clock() { return clock_; }
    // The scene that is running a frame (or loading, or quitting), else the one that ran the last
    // frame, else the oldest scene alive; null when there is none.
    static Scene* Current();

    CoroutineScheduler& Coroutines() { return coroutines_; }
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
    // Finds the first root-level or nested object with this name (set-up and tests only).
    GameObject* Find(std::string_view name) const;

private:
    struct OwnedBase {
        virtual ~OwnedBase() = default;
    };
    template <typename T> struct Owned final : OwnedBase {
        template <typename... A> explicit Owned(A&... args) : value(args...) {}
        T value;
    };
    // Makes this scene current for a scope (a frame, loading, quitting).
    class CurrentScope {
    public:
        explicit CurrentScope(Scene& scene);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        Scene* previous_;
    };
    static int NextSystemSlot();
    template <typename T> static int SystemSlot() {
        static const int slot = NextSystemSlot();
        return slot;
    }

    friend class GameObject;
    friend class Transform;
    friend class Component;

    void Register(Component* component);
    // Brings a component's Awake/OnEnable/OnDisable state in line with its flags and hierarchy.
    void RefreshComponent(Component& component);
    void MarkDestroying(GameObject& object);
    void TearDown();
    template <typename Fn> void ForEachLive(Fn&& fn);

    GameClock clock_;
    std::vector<std::unique_ptr<OwnedBase>> owned_; // by slot; null where not made
    std::vector<OwnedBase*> ownedOrder_;            // order of making
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Component*> components_; // creation order; null where destroyed
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<SceneSystem*> systems_;
    CoroutineScheduler coroutines_;
    float fixedAccumulator_ = 0;
    double fixedTime_ = 0;
    int loadingDepth_ = 0;
    bool quitRequested_ = false;
    bool tornDown_ = false;
    bool strictWiring_ = false;
};

template <typename T> T& Scene::System() {
    const auto slot = static_cast<std::size_t>(SystemSlot<T>());
    if (slot >= owned_.size()) owned_.resize(slot + 1);
    if (!owned_[slot]) {
        std::unique_ptr<Owned<T>> made;
        if constexpr (std::is_constructible_v<T, Scene&>)
            made = std::make_unique<Owned<T>>(*this);
        else
            made = std::make_unique<Owned<T>>();
        ownedOrder_.push_back(made.get());
        owned_[slot] = std::move(made);
    }
    return static_cast<Owned<T>*>(owned_[slot].get())->value;
}

// Destroys a game object (deferred to the end of the frame).
void Destroy(GameObject* object);
void Destroy(Component* component);

} // namespace jm
