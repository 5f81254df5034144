#pragma once
// Handles to running tweens and sequences. A handle is a small value (slot and serial number) that
// stays safe to hold, copy and call after its tween has ended: on a finished, killed or default-made
// handle every control does nothing and every query reads "not active". Tweens are made with the
// functions of Tweens.h and run in TweenManager.
//
// Setters return the handle so calls chain:
//   Tweens::Move(transform, to, 0.5f).SetEase(Ease::OutBack).OnComplete([this] { Arrived(); });
// A tween plays as soon as it is made (its first step comes with the manager's next update).
//
// A tween inside a sequence belongs to that sequence: its own Kill, Pause, Play and Complete do
// nothing (control the sequence instead), while KillAll on its target still reaches it.

#include "engine/tween/Ease.h"

#include <cstdint>
#include <functional>

namespace jm {

class Object;
class Transform;
class TweenManager;

class Tween {
public:
    Tween() = default;

    // True from creation until the tween completes or is killed.
    bool IsActive() const;
    // Active and not paused (a tween waiting out its delay counts as playing).
    bool IsPlaying() const;
    explicit operator bool() const { return IsActive(); }

    // Stops the tween where it is; with complete = true it jumps to its end first (as Complete).
    void Kill(bool complete = false) const;
    void Pause() const;
    // Resumes a paused tween from where it stopped.
    void Play() const;
    // Jumps to the end value, runs the last update and the on-complete callback, then ends.
    void Complete() const;

    // Seconds of the tween itself, without its delay (for a sequence: the length of its timeline).
    float Duration() const;
    // Seconds played since the delay ended (0 while waiting; never more than Duration()).
    float Elapsed() const;

    // Seconds to wait before starting; the start value is read when the wait is over.
    Tween SetDelay(float seconds) const;
    Tween SetEase(Ease ease) const;
    // Counts real time instead of scaled game time (ignored inside a sequence).
    Tween SetUnscaledTime(bool unscaled = true) const;
    // The object KillAll finds this tween by. Tweens of a transform already have its game object.
    // When the target is destroyed the tween ends without running any more callbacks.
    Tween SetTarget(const Object* target) const;
    // A second object whose destruction ends the tween silently (the owner of the callbacks).
    Tween SetLink(const Object* owner) const;
    // Runs once, when the tween reaches its end (not when it is killed without completing).
    Tween OnComplete(std::function<void()> callback) const;
    // Runs after every step that applied a value (after the delay, including the final step).
    Tween OnUpdate(std::function<void()> callback) const;

    bool operator==(const Tween&) const = default;

protected:
    friend class TweenManager;
    Tween(std::uint32_t index, std::uint32_t serial) : index_(index), serial_(serial) {}

    std::uint32_t index_ = 0;
    std::uint32_t serial_ = 0; // 0: no tween
};

// A timeline of tweens and callbacks, itself a tween. Its default ease is Linear (over the whole
// timeline); its children keep their own eases. A tween added to a sequence leaves the manager's
// list and runs as part of the sequence from the moment the sequence reaches it (its start value is
// read then). Completing a sequence completes its children in timeline order, callbacks included.
class Sequence : public Tween {
public:
    Sequence() = default;

    // Places `tween` at the current end of the timeline.
    Sequence Append(Tween tween) const;
    // Places `tween` at the start of what was added last (it runs together with it).
    Sequence Join(Tween tween) const;
    // Places `tween` at `atSeconds` on the timeline.
    Sequence Insert(float atSeconds, Tween tween) const;
    // Lengthens the timeline by `seconds` of waiting.
    Sequence AppendInterval(float seconds) const;
    // Runs `callback` when the timeline reaches its current end.
    Sequence AppendCallback(std::function<void()> callback) const;
    Sequence InsertCallback(float atSeconds, std::function<void()> callback) const;

    Sequence SetDelay(float seconds) const { return Sequence(Tween::SetDelay(seconds)); }
    Sequence SetEase(Ease ease) const { return Sequence(Tween::SetEase(ease)); }
    Sequence SetUnscaledTime(bool unscaled = true) const {
        return Sequence(Tween::SetUnscaledTime(unscaled));
    }
    Sequence SetTarget(const Object* target) const { return Sequence(Tween::SetTarget(target)); }
    Sequence SetLink(const Object* owner) const { return Sequence(Tween::SetLink(owner)); }
    Sequence OnComplete(std::function<void()> callback) const {
        return Sequence(Tween::OnComplete(std::move(callback)));
    }
    Sequence OnUpdate(std::function<void()> callback) const {
        return Sequence(Tween::OnUpdate(std::move(callback)));
    }

private:
    friend class TweenManager;
    explicit Sequence(Tween tween) : Tween(tween) {}
};

} // namespace jm
