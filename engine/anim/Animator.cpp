/*
 * Plays keyframed transform poses and switches between clips when triggers are set. Update hands
 * the frame's time to Step, which takes at most one transition, advances time_ and lets the
 * current clip sample its tracks and write the poses to their targets. States and triggers are
 * matched by the hash of their names, while a transition stores a state index, so its target state
 * has to be added first.
 */
#include "engine/anim/Animator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace jm {

AnimationTrack& AnimationTrack::Key(float time, const Vector3& position, const Vector3& eulerAngles,
                                    const Vector3& scale) {
    assert((keys.empty() || keys.back().time <= time) && "AnimationTrack::Key: keys go in time order");
    keys.push_back({time, position, eulerAngles, scale});
    return *this;
}

TransformKey AnimationTrack::Sample(float time) const {
    // A track without keys yields the default pose: origin, no rotation, scale one.
    if (keys.empty()) return {};
    if (time <= keys.front().time) return keys.front();
    if (time >= keys.back().time) return keys.back();
    // The two clamps above leave `time` strictly between the first and last key, so this scan
    // needs no bounds check. It relies on the keys being in time order.
    std::size_t i = 1;
    while (keys[i].time < time)
        ++i;
    const TransformKey& a = keys[i - 1];
    const TransformKey& b = keys[i];
    const float span = b.time - a.time;
    float t = span > 0 ? (time - a.time) / span : 1.0f;
    // Smoothstep: with keys at 0 s and 2 s, sampling at 0.5 s gives t = 0.25, eased to 0.0625 *
    // 2.5 = 0.156.
    t = t * t * (3.0f - 2.0f * t);
    TransformKey out;
    out.time = time;
    out.position = a.position + (b.position - a.position) * t;
    out.scale = a.scale + (b.scale - a.scale) * t;
    // Slerp turns the shorter way round, so keys at 0 and 270 degrees about one axis pass through
    // -45, not 135.
    const Quaternion q =
        glm::slerp(QuaternionFromEuler(a.eulerAngles), QuaternionFromEuler(b.eulerAngles), t);
    out.eulerAngles = EulerFromQuaternion(q);
    return out;
}

// The reference points into a vector, so the next Track call on this clip may invalidate it; add a
// track's keys before making another.
AnimationTrack& AnimationClip::Track(GameObject& target) {
    tracks.push_back({Ref<GameObject>(&target), {}});
    return tracks.back();
}

void AnimationClip::Apply(float time) const {
    for (const AnimationTrack& track : tracks) {
        GameObject* go = track.target.Get();
        // Skipping a keyless track matters: Sample's default pose would move the target to its
        // local origin.
        if (!go || track.keys.empty()) continue;
        const TransformKey pose = track.Sample(time);
        Transform& t = go->GetTransform();
        t.SetLocalPosition(pose.position);
        t.SetLocalEulerAngles(pose.eulerAngles);
        t.SetLocalScale(pose.scale);
    }
}

bool AnimatorStateInfo::IsName(std::string_view name) const {
    return nameHash == Animator::StringToHash(name);
}

int Animator::StringToHash(std::string_view name) {
    // FNV-1a, folded into a non-negative int.
    std::uint32_t h = 2166136261u;
    // Reading bytes as unsigned keeps the hash of non-ASCII names the same whether or not plain
    // char is signed.
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return static_cast<int>(h & 0x7FFFFFFFu);
}

AnimationClip& Animator::AddState(std::string name, float length, bool loop) {
    AnimationClip clip;
    // The hash has to be taken before the name is moved away.
    clip.nameHash = StringToHash(name);
    clip.name = std::move(name);
    clip.length = std::max(length, 0.0f);
    clip.loop = loop;
    states_.push_back(std::move(clip));
    if (current_ < 0) current_ = 0;
    return states_.back();
}

void Animator::AddTransition(std::string_view trigger, std::string_view to) {
    const int state = FindState(StringToHash(to));
    assert(state >= 0 && "Animator::AddTransition: add the target state first");
    if (state >= 0) transitions_.push_back({StringToHash(trigger), state});
}

void Animator::SetTrigger(int id) {
    if (!IsTriggerSet(id)) triggers_.push_back(id);
}

void Animator::ResetTrigger(int id) {
    std::erase(triggers_, id);
}

bool Animator::IsTriggerSet(int id) const {
    return std::find(triggers_.begin(), triggers_.end(), id) != triggers_.end();
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    AnimatorStateInfo info;
    if (current_ < 0) return info;
    const AnimationClip& clip = states_[static_cast<std::size_t>(current_)];
    info.nameHash = clip.nameHash;
    info.length = clip.length;
    // time_ runs on past the end, so 2.4 s into a 1.6 s clip gives 1.5. A clip of zero length
    // reports 1.
    info.normalizedTime = clip.length > 0 ? time_ / clip.length : 1.0f;
    return info;
}

int Animator::FindState(int hash) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].nameHash == hash) return static_cast<int>(i);
    return -1;
}

void Animator::Enter(int state) {
    current_ = state;
    time_ = 0;
    states_[static_cast<std::size_t>(state)].Apply(0);
}

void Animator::Play(std::string_view state) {
    const int index = FindState(StringToHash(state));
    if (index >= 0) Enter(index);
}

void Animator::Step(float seconds) {
    if (current_ < 0) return;
    // Transitions are tried in the order they were added and the first match ends the search;
    // other set triggers wait for the next Step.
    for (const Transition& t : transitions_)
        if (IsTriggerSet(t.trigger)) {
            ResetTrigger(t.trigger);
            Enter(t.to);
            break;
        }
    // Looked up after the transitions, since Enter changes current_.
    const AnimationClip& clip = states_[static_cast<std::size_t>(current_)];
    time_ += seconds;
    float at = time_;
    // A 1.6 s loop at 3.5 s shows the pose at 0.3 s. The length test keeps fmod from a zero
    // divisor.
    if (clip.loop && clip.length > 0) at = std::fmod(time_, clip.length);
    clip.Apply(std::min(at, std::max(clip.length, 0.0f)));
}

void Animator::Start() {
    // AddState picks the default state without posing anything, so its first pose is written here,
    // unless the clock has already moved.
    if (current_ >= 0 && time_ == 0) states_[static_cast<std::size_t>(current_)].Apply(0);
}

void Animator::Update() {
    Step(Time::DeltaTime());
}

} // namespace jm
