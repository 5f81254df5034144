#pragma once
// A small state-machine animator: named states, each a clip of known length that keyframes the
// local pose of some transforms; triggers that move the machine from state to state.
//
//   Animator* a = box->AddComponent<Animator>();
//   AnimationClip& open = a->AddState("Open", 1.6f);
//   open.Track(lid).Key(0.0f, restPose).Key(0.8f, abovePose).Key(1.6f, closedPose);
//   a->AddTransition("Open", "Open");            // trigger "Open" from any state goes to "Open"
//   a->SetTrigger(Animator::StringToHash("Open"));
//
// A trigger stays set until a transition uses it (Unity's rule) or ResetTrigger clears it; the
// machine looks at its triggers once per frame, in Update, before it advances the clip. A clip holds
// its last key once its length has played (or wraps when `loop` is set). Time is scaled game time.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace jm {

class GameObject;

// One keyed local pose: position, Euler angles (degrees) and scale.
struct TransformKey {
    float time = 0; // seconds from the clip's start
    Vector3 position{0.0f};
    Vector3 eulerAngles{0.0f};
    Vector3 scale{1.0f};
};

struct AnimationTrack {
    Ref<GameObject> target;
    std::vector<TransformKey> keys; // by time, ascending

    AnimationTrack& Key(float time, const Vector3& position, const Vector3& eulerAngles,
                        const Vector3& scale = Vector3(1.0f));
    // The pose at `time` (between keys: position and scale linear, rotation spherical, both with a
    // smoothstep between the two keys so motion eases in and out of every key).
    TransformKey Sample(float time) const;
};

struct AnimationClip {
    std::string name;
    int nameHash = 0;
    float length = 0; // seconds
    bool loop = false;
    std::vector<AnimationTrack> tracks;

    AnimationTrack& Track(GameObject& target);
    // Writes every track's pose at `time` to its target.
    void Apply(float time) const;
};

// What Unity's state info holds of the current state.
struct AnimatorStateInfo {
    int nameHash = 0;
    float length = 0;         // seconds
    float normalizedTime = 0; // played time / length (1 at the end; grows on with a loop)
    bool IsName(std::string_view name) const;
};

class Animator : public Component {
public:
    // The identifier of a state or trigger name (stable across runs).
    static int StringToHash(std::string_view name);

    // Adds a state; the first one added is the default state. The clip stays where it is while more
    // states are added, so the clips of several states can be filled in after they are all added.
    AnimationClip& AddState(std::string name, float length, bool loop = false);
    // Trigger `trigger` moves the machine to state `to`, from any state (also from `to` itself,
    // which then starts again).
    void AddTransition(std::string_view trigger, std::string_view to);

    void SetTrigger(int id);
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(int id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    bool IsTriggerSet(int id) const;

    // The current state (layer 0 is the only layer).
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    // Jumps to a state's start at once, triggers untouched, and applies its first pose.
    void Play(std::string_view state);
    // Advances the machine: transitions first, then the clip by `seconds`, then the pose.
    void Step(float seconds);

    void Start() override;
    void Update() override;

private:
    struct Transition {
        int trigger;
        int to; // state index
    };
    int FindState(int hash) const;
    void Enter(int state);

    std::deque<AnimationClip> states_; // a deque: adding a state leaves the earlier ones in place
    std::vector<Transition> transitions_;
    std::vector<int> triggers_; // set triggers
    int current_ = -1;
    float time_ = 0;
};

} // namespace jm
