/*
 * Owns a tree of game objects and drives their components through loading, frames and teardown.
 * Components sit in one creation-ordered list, and the loops that run their callbacks go by index,
 * since a callback may append to it. Destruction has two stages: Destroy marks, disables and
 * queues, and FlushDestroyed later runs OnDestroy and frees. Frames, loading and quitting each
 * make their scene current for their duration, so code called from them reaches the right scene.
 */
#include "engine/core/Scene.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cassert>

namespace jm {

namespace {

// Scenes alive, oldest first; the one running a frame (or loading, or quitting); the one that ran
// the last frame.
std::vector<Scene*>& AliveScenes() {
    static std::vector<Scene*> scenes;
    return scenes;
}
Scene* running = nullptr;
Scene* lastRun = nullptr;

} // namespace

Scene::Scene() {
    AliveScenes().push_back(this);
}

Scene::~Scene() {
    {
        // Teardown callbacks and system destructors still run with this scene as the current one.
        CurrentScope current(*this);
        if (!tornDown_) TearDown();
        coroutines_.StopAll();
        // Systems go after the objects that registered with them, the last made first.
        for (auto it = ownedOrder_.rbegin(); it != ownedOrder_.rend(); ++it)
            for (auto& owned : owned_)
                if (owned.get() == *it) owned.reset();
        ownedOrder_.clear();
    }
    std::erase(AliveScenes(), this);
    if (lastRun == this) lastRun = nullptr;
}

Scene* Scene::Current() {
    if (running) return running;
    if (lastRun) return lastRun;
    return AliveScenes().empty() ? nullptr : AliveScenes().front();
}

// Remembers the scene it displaces, so scopes nest: loading scene B during a frame of A makes B
// current, then A again.
Scene::CurrentScope::CurrentScope(Scene& scene) : previous_(running) {
    running = &scene;
}

Scene::CurrentScope::~CurrentScope() {
    running = previous_;
}

// The counter is shared by all scenes, so a type has the same slot in each, and a scene that never
// made that type may hold a null there.
int Scene::NextSystemSlot() {
    static int next = 0;
    return next++;
}

GameObject* Scene::CreateGameObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = owned.get();
    roots_.push_back(std::move(owned));
    if (parent) raw->GetTransform().SetParent(parent, false);
    return raw;
}

void Scene::Register(Component* component) {
    components_.push_back(component);
}

// Safe to repeat, because callbacks run only when a flag changes. Each flag is set before its
// callback, so a nested call for the same component does not run it twice. A disabled component on
// an active object still gets Awake, but not OnEnable.
void Scene::RefreshComponent(Component& c) {
    if (loadingDepth_ > 0) return; // settled by EndLoading
    GameObject& go = *c.gameObject_;
    const bool active = go.ActiveInHierarchy() && !c.destroying_;
    if (active && !c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // Awake may have changed anything; read the state again.
    const bool want = go.ActiveInHierarchy() && !c.destroying_ && c.enabled_;
    if (want && !c.live_) {
        c.live_ = true;
        c.OnEnable();
    } else if (!want && c.live_) {
        c.live_ = false;
        c.OnDisable();
        c.ReleaseConnections();
    }
}

void Scene::BeginLoading() {
    ++loadingDepth_;
}

void Scene::EndLoading() {
    assert(loadingDepth_ > 0 && "Scene::EndLoading without BeginLoading");
    // The depth is already zero when the callbacks below run, so RefreshComponent acts at once for
    // whatever they change.
    if (--loadingDepth_ > 0) return;
    CurrentScope current(*this);
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        // wiringChecked_ limits the check to once per component, however many loads follow.
        if (!c || c->wiringChecked_ || c->destroying_) continue;
        c->wiringChecked_ = true;
        WiringCheck check;
        c->DeclareWiring(check);
        for (const char* field : check.Missing()) {
            Log::Warning("wiring: %s on \"%s\" is not set", field, c->gameObject_->Name().c_str());
            assert((!strictWiring_ || !field) && "a required editor-set field is not set (see the log)");
        }
    }
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && !c->awoken_ && !c->destroying_ && c->gameObject_->ActiveInHierarchy()) {
            c->awoken_ = true;
            c->Awake();
        }
    }
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]) RefreshComponent(*c);
}

void Scene::MarkDestroying(GameObject& object) {
    object.destroying_ = true;
    for (auto& c : object.components_) {
        // With this flag set, RefreshComponent can only disable the component, never awaken or
        // enable it.
        c->destroying_ = true;
        coroutines_.StopOwner(c.get());
    }
    for (auto& child : object.children_)
        MarkDestroying(*child);
}

void Scene::Destroy(GameObject* object) {
    // Marked objects are ignored, so an object is queued at most once, and destroying a child
    // after its parent adds nothing.
    if (!object || object->destroying_) return;
    MarkDestroying(*object);
    object->RefreshHierarchy(); // OnDisable now
    destroyQueue_.push_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->destroying_) return;
    component->destroying_ = true;
    coroutines_.StopOwner(component);
    RefreshComponent(*component);
    componentDestroyQueue_.push_back(component);
}

void Scene::FlushDestroyed() {
    // OnDestroy may destroy more; loop until both queues are empty.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Component*> comps;
        // Swapping gives this round a private list; anything OnDestroy queues waits for the next
        // round.
        comps.swap(componentDestroyQueue_);
        for (Component* c : comps) {
            if (c->awoken_) c->OnDestroy();
            // Nulling the slot instead of erasing it keeps the other indexes steady until the
            // compaction at the end.
            std::replace(components_.begin(), components_.end(), c, static_cast<Component*>(nullptr));
            auto& list = c->gameObject_->components_;
            // Erasing the owning pointer frees the component, so c must not be used afterwards.
            list.erase(std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }));
        }

        std::vector<GameObject*> objects;
        objects.swap(destroyQueue_);
        for (GameObject* go : objects) {
            // A descendant of another queued object goes with its ancestor.
            bool coveredByAncestor = false;
            // If a lamp and then its room were destroyed, both are queued, but the lamp is skipped
            // here and freed with the room.
            for (const Transform* t = go->GetTransform().Parent(); t; t = t->Parent())
                if (std::find(objects.begin(), objects.end(), &t->GetGameObject()) != objects.end())
                    coveredByAncestor = true;
            if (coveredByAncestor) continue;

            // Collects the tree level by level, parents first. For A with children B and C, and D
            // under B, OnDestroy runs in the order A, B, C, D, and systems are then told D, C, B,
            // A while all four still exist.
            std::vector<GameObject*> tree{go};
            for (std::size_t i = 0; i < tree.size(); ++i)
                for (auto& child : tree[i]->children_)
                    tree.push_back(child.get());
            for (GameObject* g : tree)
                for (std::size_t i = 0; i < g->components_.size(); ++i)
                    if (g->components_[i]->awoken_) g->components_[i]->OnDestroy();
            for (GameObject* g : tree)
                for (auto& c : g->components_)
                    std::replace(components_.begin(), components_.end(), c.get(),
                                 static_cast<Component*>(nullptr));
            for (auto it = tree.rbegin(); it != tree.rend(); ++it)
                for (SceneSystem* s : systems_)
                    s->OnObjectDestroyed(**it);

            if (Transform* parent = go->GetTransform().Parent()) {
                auto& kids = parent->GetGameObject().children_;
                // The parent's raw transform pointer must go first, because the next erase frees
                // go.
                std::erase(parent->children_, &go->GetTransform());
                kids.erase(
                    std::find_if(kids.begin(), kids.end(), [go](const auto& p) { return p.get() == go; }));
            } else {
                roots_.erase(std::find_if(roots_.begin(), roots_.end(),
                                          [go](const auto& p) { return p.get() == go; }));
            }
        }
    }
    std::erase(components_, nullptr);
}

template <typename Fn> void Scene::ForEachLive(Fn&& fn) {
    // Index loop over the creation-order list; components created meanwhile have not started yet.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // The slot is read afresh each turn, so a component disabled by an earlier callback is
        // skipped.
        Component* c = components_[i];
        if (c && c->live_ && c->started_) fn(*c);
    }
}

void Scene::RunFrame(float realDeltaSeconds) {
    CurrentScope current(*this);
    lastRun = this;
    clock_.BeginFrame(realDeltaSeconds);

    // Fixed steps in game time.
    fixedAccumulator_ += clock_.DeltaTime();
    int steps = 0;
    // The small tolerance lets a sum rounded just below a full step still count. A DeltaTime of
    // 0.05 on an empty accumulator runs two 0.02 steps and carries 0.01 over.
    while (fixedAccumulator_ + 1e-6f >= Time::FixedDeltaTime && steps < MaxFixedStepsPerFrame) {
        fixedAccumulator_ -= Time::FixedDeltaTime;
        fixedTime_ += Time::FixedDeltaTime;
        ++steps;
        clock_.BeginFixedStep(static_cast<float>(fixedTime_));
        ForEachLive([](Component& c) { c.FixedUpdate(); });
        for (SceneSystem* s : systems_)
            s->FixedStep(Time::FixedDeltaTime);
        clock_.EndFixedStep();
    }
    // This applies whenever the limit is reached: 0.11 runs five steps and drops the last 0.01.
    if (steps == MaxFixedStepsPerFrame) fixedAccumulator_ = 0; // drop what cannot be caught up
    // The tolerance can leave a tiny negative remainder, which is cleared here.
    fixedAccumulator_ = std::max(fixedAccumulator_, 0.0f);

    for (SceneSystem* s : systems_)
        s->DispatchPointer();

    // Live components added by a Start are reached by this same loop; those added during Update
    // wait for the next frame.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && c->live_ && !c->started_) {
            c->started_ = true;
            c->Start();
        }
    }
    ForEachLive([](Component& c) { c.Update(); });
    coroutines_.ResumeDue();
    for (SceneSystem* s : systems_)
        s->AfterUpdate();
    ForEachLive([](Component& c) { c.LateUpdate(); });

    for (SceneSystem* s : systems_)
        s->Render();

    coroutines_.ResumeEndOfFrame();
    for (SceneSystem* s : systems_)
        s->EndOfFrame();
    // Comes last, so objects destroyed during the frame stay allocated through rendering and the
    // systems' EndOfFrame.
    FlushDestroyed();
}

void Scene::ApplicationPause(bool paused) {
    CurrentScope current(*this);
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->live_) c->OnApplicationPause(paused);
}

void Scene::ApplicationQuit() {
    CurrentScope current(*this);
    quitRequested_ = true;
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->live_) c->OnApplicationQuit();
    // Sets tornDown_, so the destructor does not repeat the teardown.
    TearDown();
}

void Scene::TearDown() {
    if (tornDown_) return;
    tornDown_ = true;
    // Works on a copy, since callbacks run by Destroy may change roots_.
    std::vector<GameObject*> roots;
    for (auto& r : roots_)
        roots.push_back(r.get());
    for (GameObject* r : roots)
        Destroy(r);
    FlushDestroyed();
}

void Scene::AddSystem(SceneSystem* system) {
    assert(system);
    // Duplicates are ignored, so a system runs once per phase, in the order of adding.
    if (std::find(systems_.begin(), systems_.end(), system) == systems_.end()) systems_.push_back(system);
}

void Scene::RemoveSystem(SceneSystem* system) {
    std::erase(systems_, system);
}

// Searches depth first; pushing in reverse makes the first child come off the stack first.
// Inactive objects match too, as do destroyed ones not yet freed.
GameObject* Scene::Find(std::string_view name) const {
    std::vector<GameObject*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (g->Name() == name) return g;
        const auto& kids = g->GetTransform().Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back(&(*it)->GetGameObject());
    }
    return nullptr;
}

void Destroy(GameObject* object) {
    if (object) object->GetScene().Destroy(object);
}

void Destroy(Component* component) {
    if (component) component->GetScene().Destroy(component);
}

} // namespace jm
