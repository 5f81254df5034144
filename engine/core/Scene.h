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

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"

#include <memory>
#include <string>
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

    void RunFrame(float realDeltaSeconds);
    void ApplicationPause(bool paused);
    // OnApplicationQuit for every component, then teardown (OnDisable, OnDestroy) of every object.
    void ApplicationQuit();
    bool QuitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    void AddSystem(SceneSystem* system);
    void RemoveSystem(SceneSystem* system);

    CoroutineScheduler& Coroutines() { return coroutines_; }
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }
    // Finds the first root-level or nested object with this name (set-up and tests only).
    GameObject* Find(std::string_view name) const;

private:
    friend class GameObject;
    friend class Transform;
    friend class Component;

    void Register(Component* component);
    // Brings a component's Awake/OnEnable/OnDisable state in line with its flags and hierarchy.
    void RefreshComponent(Component& component);
    void MarkDestroying(GameObject& object);
    void TearDown();
    template <typename Fn> void ForEachLive(Fn&& fn);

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
};

// Destroys a game object (deferred to the end of the frame).
void Destroy(GameObject* object);
void Destroy(Component* component);

} // namespace jm
