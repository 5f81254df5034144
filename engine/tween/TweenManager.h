#pragma once
// Runs the tweens of a scene. Each scene has its own manager (Instance() is the current scene's, see
// Scene::Current); the app installs it in the scene's loop once:
//   TweenManager::Install(scene);
// (a scene without it keeps its tweens where they are). The scene advances it once per frame, after Update
// and coroutines and before LateUpdate, by Time::DeltaTime() (or Time::UnscaledDeltaTime() for tweens set to
// unscaled time).
//
// Rules of a step:
//   - top-level tweens advance in the order they were made; a tween made during a step (for instance
//     in an on-complete callback) takes its first step with the next update;
//   - a tween whose animated object, target or link has been destroyed ends at once and runs no
//     callback; inside a sequence only that tween ends and the sequence plays on;
//   - callbacks may make, kill, pause or complete any tween, their own included.
// Slots are pooled: once warm, an update allocates nothing, with or without running tweens.

#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/tween/Tween.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace jm {

class TweenManager final : public SceneSystem {
public:
    // The current scene's manager (a stand-alone one while no scene is alive).
    static TweenManager& Instance();

    TweenManager();
    // The scene's own manager (see Scene::System).
    explicit TweenManager(Scene& scene);
    // Installs the scene's manager in its loop and returns it.
    static TweenManager& Install(Scene& scene);
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    void AfterUpdate() override;
    // Advances every tween by `deltaSeconds` (unscaled ones by `unscaledDeltaSeconds`).
    void Update(float deltaSeconds, float unscaledDeltaSeconds);
    // Drops every tween without running callbacks (tests, a new scene). Not from inside a callback.
    void Reset();

    // Tweens and sequences running at the top level (children of sequences are not counted).
    std::size_t ActiveCount() const;
    // Kills every tween whose target is `target`, top-level or inside a sequence. With complete = true
    // each jumps to its end and runs its callbacks first. A sequence on `target` is killed whole; one
    // that only holds a tween on it loses that tween and plays on.
    void KillAll(const Object* target, bool complete = false);
    // True while a tween on `target` is active.
    bool IsTweening(const Object* target) const;

    // What a tween animates; filled in by the makers of Tweens.h.
    enum class Property : std::uint8_t {
        None,          // sequences and callbacks
        Position,      // world position of a transform (one axis or all)
        LocalPosition, // local position of a transform
        LocalScale,
        Rotation,      // world rotation, the shortest way
        LocalRotation, // local rotation, the shortest way
        Float,         // a float in memory
        Custom,        // setter (and optional getter) of up to four floats
    };
    struct Setup {
        Property property = Property::None;
        int axis = -1; // 0..2: only that component of a vector property moves; -1: all of them
        // NOTE: the transform is only touched while `subject` lives; set `subject` to its game object.
        Transform* transform = nullptr;
        float* value = nullptr;
        Vector4 from{0.0f};
        Vector4 to{0.0f};
        Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f}; // end of a rotation
        bool hasFrom = false;                        // `from` is given instead of read at the start
        std::function<Vector4()> getter;
        std::function<void(const Vector4&)> setter;
        const Object* subject = nullptr; // the object that holds the animated value
        const Object* target = nullptr;  // what KillAll finds the tween by
    };
    Tween Create(Setup setup, float duration);
    Sequence CreateSequence();

private:
    friend class Tween;
    friend class Sequence;
    struct Slot;
    Scene* scene_ = nullptr; // the scene whose loop runs this manager
    enum class Placement { End, WithLast, At };
    // Callbacks and steps run inside a scope; slots retired meanwhile are released when it closes.
    struct Scope {
        explicit Scope(TweenManager& m) : manager(m) { ++manager.depth_; }
        ~Scope();
        TweenManager& manager;
    };

    Slot* Find(const Tween& handle);
    const Slot* Find(const Tween& handle) const;
    Slot& At(std::uint32_t index) { return *slots_[index]; }
    const Slot& At(std::uint32_t index) const { return *slots_[index]; }
    std::uint32_t Allocate();
    void Release(std::uint32_t index);
    void Retire(std::uint32_t index);

    bool Alive(const Slot& slot) const;
    // Active, its objects alive, and so for every sequence around it.
    bool Live(const Slot& slot) const;
    float Length(const Slot& slot) const; // delay + duration
    float SequenceDuration(const Slot& slot) const;
    void Startup(Slot& slot);
    void Apply(Slot& slot, float eased);
    void Step(std::uint32_t index, float deltaSeconds);
    // Moves a tween to `seconds` since its start (delay included); true when it has reached its end.
    bool GoTo(std::uint32_t index, float seconds);
    void RunUpdateCallback(Slot& slot);
    // Marks a tween done and runs its on-complete callback.
    void Finish(std::uint32_t index);
    void CompleteNow(std::uint32_t index);
    void KillNow(std::uint32_t index);
    void MarkDone(std::uint32_t index);
    void KillOnTarget(std::uint32_t index, const void* targetCell, bool complete);
    bool TweeningOn(std::uint32_t index, const void* targetCell) const;
    void AddChild(const Sequence& sequence, std::uint32_t child, Placement placement, float atSeconds);
    void AddTween(const Sequence& sequence, const Tween& tween, Placement placement, float atSeconds);
    void AddCallback(const Sequence& sequence, std::function<void()> callback, Placement placement,
                     float atSeconds);
    void AddInterval(const Sequence& sequence, float seconds);

    std::vector<std::unique_ptr<Slot>> slots_; // boxed: callbacks may add slots while one is in use
    std::vector<std::uint32_t> freeSlots_;
    std::vector<Tween> running_;         // top-level tweens in creation order (stale ones skipped)
    std::vector<std::uint32_t> retired_; // done; released when the outermost scope closes
    std::uint32_t nextSerial_ = 1;
    int depth_ = 0;
    bool updating_ = false;
};

} // namespace jm
