/*
 * Owns the tween slots and moves them forward at each update. Create and CreateSequence take a
 * slot and list its handle in `running_`; Update steps the top-level ones, and GoTo sets a tween
 * to a time, descending into the children of a sequence. Ended slots go through Finish or KillNow
 * to Retire, which holds them back while a Scope is open, because callbacks may create, kill or
 * complete tweens in the middle of a step. A nested tween belongs to its parent, which drives its
 * time and releases its slot.
 */
#include "engine/tween/TweenManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenSlot.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace jm {
namespace {

// Float steps of a frame rarely add up to a duration exactly; this much short of the end counts as the end.
constexpr float EndSlack = 1e-5f;

float SafeSeconds(float seconds) {
    return std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
}

const void* CellOf(const Object* object) {
    return object ? object->Anchor().get() : nullptr;
}

} // namespace

TweenManager& TweenManager::Instance() {
    if (Scene* scene = Scene::Current()) return scene->System<TweenManager>();
    static TweenManager standalone;
    return standalone;
}

TweenManager::TweenManager() = default;

TweenManager::TweenManager(Scene& scene) : scene_(&scene) {}

TweenManager& TweenManager::Install(Scene& scene) {
    TweenManager& manager = scene.System<TweenManager>();
    scene.AddSystem(&manager);
    return manager;
}

TweenManager::~TweenManager() {
    if (scene_) scene_->RemoveSystem(this);
}

TweenManager::Scope::~Scope() {
    if (--manager.depth_ > 0) return;
    // Releasing destroys callbacks; keep a scope open so nothing is freed under a running one.
    ++manager.depth_;
    // Destroying a callback can destroy what it captured, and that may kill further tweens. They
    // land in `retired_` again, since the depth is not 0, and this loop takes them as well.
    while (!manager.retired_.empty()) {
        const std::uint32_t index = manager.retired_.back();
        manager.retired_.pop_back();
        manager.Release(index);
    }
    --manager.depth_;
}

// --- slots -------------------------------------------------------------------------------------------

TweenManager::Slot* TweenManager::Find(const Tween& handle) {
    // A released slot has serial 0 and a reused one a new serial, so an old handle matches
    // neither. A slot that has ended but is not released yet is still found, which is why callers
    // test the state too.
    if (handle.serial_ == 0 || handle.index_ >= slots_.size()) return nullptr;
    Slot& slot = At(handle.index_);
    return slot.serial == handle.serial_ ? &slot : nullptr;
}

const TweenManager::Slot* TweenManager::Find(const Tween& handle) const {
    return const_cast<TweenManager*>(this)->Find(handle);
}

std::uint32_t TweenManager::Allocate() {
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        // Each slot has its own allocation, so references to it stay valid when a callback makes
        // tweens and this vector grows.
        slots_.push_back(std::make_unique<Slot>());
        // Room for every slot to be retired and freed, so that a frame in which tweens end allocates nothing.
        if (retired_.capacity() < slots_.size()) {
            retired_.reserve(2 * slots_.size());
            freeSlots_.reserve(2 * slots_.size());
        }
    }
    Slot& slot = At(index);
    slot.serial = nextSerial_++;
    if (nextSerial_ == 0) nextSerial_ = 1; // 0 is the empty handle
    slot.state = Slot::State::Active;
    return index;
}

void TweenManager::Release(std::uint32_t index) {
    Slot& slot = At(index);
    // Nested tweens are not retired on their own, so their slots are returned here together with
    // the parent's.
    for (const Slot::Child& child : slot.children)
        Release(child.index);
    slot.serial = 0;
    slot.state = Slot::State::Free;
    slot.isSequence = slot.paused = slot.started = slot.completing = slot.unscaled = false;
    slot.ease = DefaultEase;
    slot.parent = Slot::NoParent;
    slot.delay = slot.duration = slot.elapsed = slot.played = 0;
    slot.setup = Setup{};
    slot.subject.reset();
    slot.target.reset();
    slot.link.reset();
    slot.onComplete = nullptr;
    slot.onUpdate = nullptr;
    slot.children.clear(); // keeps its capacity for the next sequence
    slot.intervalEnd = slot.lastStart = 0;
    // Freed last: if destroying a callback makes a new tween, it cannot be given this half-cleared
    // slot.
    freeSlots_.push_back(index);
}

void TweenManager::Retire(std::uint32_t index) {
    if (depth_ > 0)
        retired_.push_back(index);
    else
        Release(index);
}

void TweenManager::Reset() {
    assert(depth_ == 0 && "TweenManager::Reset from inside a tween callback");
    if (depth_ != 0) return;
    slots_.clear();
    freeSlots_.clear();
    running_.clear();
    retired_.clear();
    // nextSerial_ keeps counting, so handles from before the reset never match a new tween.
}

// --- making tweens -----------------------------------------------------------------------------------

Tween TweenManager::Create(Setup setup, float duration) {
    const std::uint32_t index = Allocate();
    Slot& slot = At(index);
    if (setup.subject) slot.subject = setup.subject->Anchor();
    if (setup.target) slot.target = setup.target->Anchor();
    setup.subject = setup.target = nullptr;
    slot.setup = std::move(setup);
    slot.duration = SafeSeconds(duration);
    const Tween handle(index, slot.serial);
    running_.push_back(handle);
    return handle;
}

Sequence TweenManager::CreateSequence() {
    const std::uint32_t index = Allocate();
    Slot& slot = At(index);
    slot.isSequence = true;
    // Set here because a released slot is left with DefaultEase, which would bend the whole
    // timeline.
    slot.ease = Ease::Linear;
    const Sequence handle(Tween(index, slot.serial));
    running_.push_back(handle);
    return handle;
}

// Finds the start time and files the child in start order. Example without delays: Append a 1 s
// tween, Append a 0.5 s one (start 1), then Join a 2 s one (start 1 as well); the next Append
// starts at 3.
void TweenManager::AddChild(const Sequence& sequence, std::uint32_t child, Placement placement,
                            float atSeconds) {
    Slot& seq = At(sequence.index_);
    float start = 0;
    switch (placement) {
    case Placement::End:
        start = SequenceDuration(seq);
        break;
    case Placement::WithLast:
        start = seq.lastStart;
        break;
    case Placement::At:
        start = SafeSeconds(atSeconds);
        break;
    }
    seq.lastStart = start;
    At(child).parent = sequence.index_;
    // upper_bound puts a child behind those with the same start, so ties run in the order they
    // were added.
    const auto at = std::upper_bound(seq.children.begin(), seq.children.end(), start,
                                     [](float s, const Slot::Child& c) { return s < c.start; });
    seq.children.insert(at, Slot::Child{child, start});
}

void TweenManager::AddTween(const Sequence& sequence, const Tween& tween, Placement placement,
                            float atSeconds) {
    Slot* seq = Find(sequence);
    Slot* slot = Find(tween);
    if (!seq || !slot || !seq->isSequence || seq->state != Slot::State::Active ||
        slot->state != Slot::State::Active)
        return;
    // Walks from the sequence up through its parents. A loop among parents would keep recursive
    // walks such as SequenceDuration from ending.
    for (std::uint32_t p = sequence.index_; p != Slot::NoParent; p = At(p).parent) {
        if (p == tween.index_) {
            assert(false && "a sequence cannot hold itself or one of its parents");
            Log::Warning("tween: a sequence cannot hold itself or one of its parents; ignored");
            return;
        }
    }
    // Two parents would both drive the slot and both release it.
    if (slot->Nested()) {
        assert(false && "the tween is already part of a sequence");
        Log::Warning("tween: the tween is already part of a sequence; ignored");
        return;
    }
    // It starts over as part of the sequence and reads its start value when the sequence reaches it.
    slot->elapsed = slot->played = 0;
    slot->started = false;
    // A pause left standing could not be lifted, as Play ignores nested tweens.
    slot->paused = false;
    AddChild(sequence, tween.index_, placement, atSeconds);
}

void TweenManager::AddCallback(const Sequence& sequence, std::function<void()> callback, Placement placement,
                               float atSeconds) {
    const Slot* seq = Find(sequence);
    if (!seq || !seq->isSequence || seq->state != Slot::State::Active || !callback) return;
    // The callback becomes a child of zero length: the first time the timeline reaches it, GoTo
    // reports its end and Finish runs it. It is not put in `running_`, since only the sequence
    // steps it.
    const std::uint32_t index = Allocate();
    At(index).onComplete = std::move(callback);
    AddChild(sequence, index, placement, atSeconds);
}

void TweenManager::AddInterval(const Sequence& sequence, float seconds) {
    Slot* seq = Find(sequence);
    if (!seq || !seq->isSequence || seq->state != Slot::State::Active) return;
    const float start = SequenceDuration(*seq);
    // An interval needs no slot, only a later end. After a 1 s tween, an interval of 0.5 s sets
    // `lastStart` to 1 and `intervalEnd` to 1.5, so a Join starts with the wait and an Append
    // comes after it.
    seq->lastStart = start;
    seq->intervalEnd = std::max(seq->intervalEnd, start + SafeSeconds(seconds));
}

// --- timing ------------------------------------------------------------------------------------------

bool TweenManager::Alive(const Slot& slot) const {
    // An empty anchor means nothing to watch and counts as alive; a set one must still read true.
    return (!slot.subject || *slot.subject) && (!slot.target || *slot.target) && (!slot.link || *slot.link);
}

bool TweenManager::Live(const Slot& slot) const {
    for (const Slot* s = &slot;; s = &At(s->parent)) {
        if (s->state != Slot::State::Active || !Alive(*s)) return false;
        if (!s->Nested()) return true;
    }
}

// The latest end among children and intervals, worked out afresh at each call, so delays or
// children changed later are counted. Ended children keep their place, so the length does not
// shrink as the sequence plays.
float TweenManager::SequenceDuration(const Slot& slot) const {
    float end = slot.intervalEnd;
    for (const Slot::Child& child : slot.children)
        end = std::max(end, child.start + Length(At(child.index)));
    return end;
}

float TweenManager::Length(const Slot& slot) const {
    return slot.delay + (slot.isSequence ? SequenceDuration(slot) : slot.duration);
}

// Runs when the delay is over, before the first value is applied. Given start values are kept,
// except for rotations, which start from the current one.
void TweenManager::Startup(Slot& slot) {
    Setup& s = slot.setup;
    switch (s.property) {
    case Property::Position:
        if (!s.hasFrom) s.from = Vector4(s.transform->Position(), 0.0f);
        break;
    case Property::LocalPosition:
        if (!s.hasFrom) s.from = Vector4(s.transform->LocalPosition(), 0.0f);
        break;
    case Property::LocalScale:
        if (!s.hasFrom) s.from = Vector4(s.transform->LocalScale(), 0.0f);
        break;
    case Property::Rotation:
    case Property::LocalRotation:
        slot.rotationFrom =
            s.property == Property::Rotation ? s.transform->Rotation() : s.transform->LocalRotation();
        // q and -q are the same rotation; pick the end that lies the short way round.
        if (glm::dot(slot.rotationFrom, s.rotation) < 0.0f) s.rotation = -s.rotation;
        break;
    case Property::Float:
        if (!s.hasFrom) s.from.x = *s.value;
        break;
    case Property::Custom:
        if (!s.hasFrom && s.getter) s.from = s.getter();
        break;
    case Property::None:
        break;
    }
}

void TweenManager::Apply(Slot& slot, float eased) {
    Setup& s = slot.setup;
    const Vector4 v = eased >= 1.0f ? s.to : s.from + (s.to - s.from) * eased;
    // With an axis set, only that component is written and the others are read fresh, so tweens on
    // different axes of one transform can run together. Axis 1 with v.y = 9 turns (3, 5, 7) into
    // (3, 9, 7).
    auto vector = [&](const Vector3& current) {
        if (s.axis < 0) return Vector3(v);
        Vector3 out = current;
        out[s.axis] = v[s.axis];
        return out;
    };
    switch (s.property) {
    case Property::Position:
        s.transform->SetPosition(vector(s.transform->Position()));
        break;
    case Property::LocalPosition:
        s.transform->SetLocalPosition(vector(s.transform->LocalPosition()));
        break;
    case Property::LocalScale:
        s.transform->SetLocalScale(vector(s.transform->LocalScale()));
        break;
    case Property::Rotation:
    case Property::LocalRotation: {
        const Quaternion q = eased >= 1.0f ? s.rotation : glm::slerp(slot.rotationFrom, s.rotation, eased);
        if (s.property == Property::Rotation)
            s.transform->SetRotation(q);
        else
            s.transform->SetLocalRotation(q);
        break;
    }
    case Property::Float:
        *s.value = v.x;
        break;
    case Property::Custom:
        if (s.setter) s.setter(v);
        break;
    case Property::None:
        break;
    }
}

void TweenManager::RunUpdateCallback(Slot& slot) {
    if (!slot.onUpdate) return;
    // Moved out while it runs, so the callback may replace it (or end its tween) safely.
    std::function<void()> callback = std::move(slot.onUpdate);
    slot.onUpdate = nullptr;
    callback();
    if (!slot.onUpdate && slot.state == Slot::State::Active) slot.onUpdate = std::move(callback);
}

// Sets a tween to `seconds`, counted from before its delay, and returns true when the caller
// should Finish it. With a delay of 0.5 and a duration of 1, 0.3 is still waiting, 1.0 gives t =
// 0.5, and 1.499995 lies within EndSlack and counts as the end.
bool TweenManager::GoTo(std::uint32_t index, float seconds) {
    Slot& slot = At(index);
    const float t = seconds - slot.delay;
    if (t < -EndSlack) return false;

    if (!slot.isSequence) {
        if (!slot.started) {
            slot.started = true;
            Startup(slot);
        }
        // A zero duration is always at its end here, which also keeps the division below from
        // dividing by 0.
        const bool end = t >= slot.duration - EndSlack;
        slot.played = end ? slot.duration : std::max(t, 0.0f);
        Apply(slot, end ? 1.0f : EvaluateEase(slot.ease, slot.played / slot.duration));
        if (slot.state != Slot::State::Active) return false; // a setter ended it
        RunUpdateCallback(slot);
        return end;
    }

    slot.started = true;
    const float length = SequenceDuration(slot);
    const bool end = t >= length - EndSlack;
    slot.played = end ? length : std::max(t, 0.0f);
    float local = slot.played;
    // Overshooting eases are held inside the timeline. At the end the ease is skipped, so `local`
    // is the full length and each child is reached.
    if (!end && slot.ease != Ease::Linear)
        local = std::clamp(EvaluateEase(slot.ease, slot.played / length) * length, 0.0f, length);
    // Children in timeline order; callbacks may add children or end this sequence at any point.
    for (std::size_t k = 0; k < slot.children.size(); ++k) {
        const Slot::Child child = slot.children[k];
        Slot& c = At(child.index);
        // Ended children are skipped, so an ease that runs backwards neither rewinds nor repeats
        // them.
        if (c.state != Slot::State::Active) continue;
        if (!Alive(c)) {
            MarkDone(child.index);
            continue;
        }
        const float childTime = local - child.start;
        if (childTime < -EndSlack) continue;
        // A step that jumps over several children brings each to its end in turn, so one that
        // starts now reads its start value after the earlier ones have landed.
        const bool childEnd = GoTo(child.index, std::max(childTime, 0.0f));
        if (slot.state != Slot::State::Active) return false;
        if (childEnd && c.state == Slot::State::Active) Finish(child.index);
        if (slot.state != Slot::State::Active) return false;
    }
    RunUpdateCallback(slot);
    return end;
}

void TweenManager::Finish(std::uint32_t index) {
    Slot& slot = At(index);
    if (slot.state != Slot::State::Active) return;
    // Marked before the callback runs, so the tween already reads as inactive inside it and cannot
    // finish twice.
    MarkDone(index);
    std::function<void()> callback = std::move(slot.onComplete);
    slot.onComplete = nullptr;
    if (!slot.Nested()) Retire(index);
    if (callback) callback();
}

// Ends a tween and its children without running callbacks. The slots stay in place until Release.
void TweenManager::MarkDone(std::uint32_t index) {
    Slot& slot = At(index);
    slot.state = Slot::State::Done;
    for (const Slot::Child& child : slot.children)
        if (At(child.index).state == Slot::State::Active) MarkDone(child.index);
}

void TweenManager::KillNow(std::uint32_t index) {
    Slot& slot = At(index);
    if (slot.state != Slot::State::Active) return;
    MarkDone(index);
    if (!slot.Nested()) Retire(index);
}

void TweenManager::CompleteNow(std::uint32_t index) {
    Slot& slot = At(index);
    if (slot.state != Slot::State::Active || slot.completing) return;
    if (!Alive(slot)) {
        KillNow(index);
        return;
    }
    // Setters and callbacks run inside GoTo while the tween is still Active; the flag stops one
    // that calls Complete again from recursing.
    slot.completing = true;
    GoTo(index, Length(slot));
    Finish(index);
    slot.completing = false;
}

void TweenManager::Step(std::uint32_t index, float deltaSeconds) {
    Slot& slot = At(index);
    // Checked before the pause, so a paused tween also ends once its target is gone.
    if (!Alive(slot)) {
        KillNow(index);
        return;
    }
    if (slot.paused) return;
    slot.elapsed += deltaSeconds;
    const bool end = GoTo(index, slot.elapsed);
    if (end) Finish(index);
}

void TweenManager::AfterUpdate() {
    Update(Time::DeltaTime(), Time::UnscaledDeltaTime());
}

void TweenManager::Update(float deltaSeconds, float unscaledDeltaSeconds) {
    assert(!updating_ && "TweenManager::Update is not reentrant");
    if (updating_) return;
    updating_ = true;
    {
        Scope scope(*this);
        // Only the tweens that exist now; those made by callbacks wait for the next update.
        const std::size_t count = running_.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Tween handle = running_[i];
            const Slot* slot = Find(handle);
            // A tween added to a sequence is stepped by its parent; stepping it here too would
            // advance it twice.
            if (!slot || slot->state != Slot::State::Active || slot->Nested()) continue;
            Step(handle.index_, slot->unscaled ? unscaledDeltaSeconds : deltaSeconds);
        }
        std::erase_if(running_, [this](const Tween& handle) {
            const Slot* slot = Find(handle);
            return !slot || slot->state != Slot::State::Active || slot->Nested();
        });
    }
    updating_ = false;
}

// --- queries and targets -----------------------------------------------------------------------------

std::size_t TweenManager::ActiveCount() const {
    std::size_t count = 0;
    for (const Tween& handle : running_) {
        const Slot* slot = Find(handle);
        if (slot && slot->state == Slot::State::Active && !slot->Nested()) ++count;
    }
    return count;
}

// A match on a sequence ends it whole. A match on a child ends only that child, and the sequence
// plays on over the gap.
void TweenManager::KillOnTarget(std::uint32_t index, const void* targetCell, bool complete) {
    Slot& slot = At(index);
    if (slot.state != Slot::State::Active) return;
    if (slot.target.get() == targetCell) {
        if (complete)
            CompleteNow(index);
        else
            KillNow(index);
        return;
    }
    for (std::size_t k = 0; k < slot.children.size() && slot.state == Slot::State::Active; ++k)
        KillOnTarget(slot.children[k].index, targetCell, complete);
}

void TweenManager::KillAll(const Object* target, bool complete) {
    const void* cell = CellOf(target);
    // A null cell would equal the empty target of every tween that has none.
    if (!cell) return;
    Scope scope(*this);
    // Tweens made by completion callbacks lie beyond this count and are spared.
    const std::size_t count = running_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Tween handle = running_[i];
        const Slot* slot = Find(handle);
        if (slot && !slot->Nested()) KillOnTarget(handle.index_, cell, complete);
    }
}

// Paused and delayed tweens count too, as only the state and the target are looked at.
bool TweenManager::TweeningOn(std::uint32_t index, const void* targetCell) const {
    const Slot& slot = At(index);
    if (slot.state != Slot::State::Active) return false;
    if (slot.target.get() == targetCell) return true;
    for (const Slot::Child& child : slot.children)
        if (TweeningOn(child.index, targetCell)) return true;
    return false;
}

bool TweenManager::IsTweening(const Object* target) const {
    const void* cell = CellOf(target);
    if (!cell) return false;
    for (const Tween& handle : running_) {
        const Slot* slot = Find(handle);
        if (slot && !slot->Nested() && TweeningOn(handle.index_, cell)) return true;
    }
    return false;
}

} // namespace jm
