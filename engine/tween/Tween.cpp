/*
 * Forwards handle calls to the slot they name: each call looks the slot up through the current
 * TweenManager, and a failed lookup turns it into a no-op or a zero answer. Setters write straight
 * into the slot, and the manager reads those fields when it steps. Controls refuse nested tweens,
 * whose time is driven by their sequence. Calls that end a tween open a manager scope, so the slot
 * outlives the callbacks run on the way.
 */
#include "engine/tween/Tween.h"

#include "engine/tween/TweenManager.h"
#include "engine/tween/TweenSlot.h"

#include <algorithm>
#include <cmath>

namespace jm {
namespace {

TweenManager& Manager() {
    return TweenManager::Instance();
}

} // namespace

bool Tween::IsActive() const {
    const TweenManager& m = Manager();
    const auto* slot = m.Find(*this);
    return slot && m.Live(*slot);
}

bool Tween::IsPlaying() const {
    TweenManager& m = Manager();
    const auto* slot = m.Find(*this);
    if (!slot || !m.Live(*slot)) return false;
    // A child plays while every sequence around it plays.
    for (const auto* s = slot;; s = &m.At(s->parent)) {
        if (s->paused) return false;
        if (!s->Nested()) return true;
    }
}

void Tween::Kill(bool complete) const {
    TweenManager& m = Manager();
    const auto* slot = m.Find(*this);
    if (!slot || slot->Nested()) return;
    // Ended slots are not released until the outermost scope closes, so `index_` cannot be reused
    // by a tween that a callback makes during the completion.
    TweenManager::Scope scope(m);
    if (complete)
        m.CompleteNow(index_);
    else
        m.KillNow(index_);
}

// Only raises a flag: the manager stops adding time to the slot, so Play goes on from the same
// elapsed time.
void Tween::Pause() const {
    if (auto* slot = Manager().Find(*this); slot && !slot->Nested()) slot->paused = true;
}

void Tween::Play() const {
    if (auto* slot = Manager().Find(*this); slot && !slot->Nested()) slot->paused = false;
}

void Tween::Complete() const {
    TweenManager& m = Manager();
    const auto* slot = m.Find(*this);
    if (!slot || slot->Nested()) return;
    TweenManager::Scope scope(m);
    m.CompleteNow(index_);
}

float Tween::Duration() const {
    TweenManager& m = Manager();
    const auto* slot = m.Find(*this);
    if (!slot) return 0.0f;
    // A sequence has no stored length; it is worked out from its children at each call and can
    // grow as more are added.
    return slot->isSequence ? m.SequenceDuration(*slot) : slot->duration;
}

float Tween::Elapsed() const {
    const auto* slot = Manager().Find(*this);
    return slot ? slot->played : 0.0f;
}

Tween Tween::SetDelay(float seconds) const {
    // NaN, infinite and negative delays count as 0. Inside a sequence a later change lengthens
    // this child but does not move the ones already placed after it.
    if (auto* slot = Manager().Find(*this))
        slot->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    return *this;
}

Tween Tween::SetEase(Ease ease) const {
    if (auto* slot = Manager().Find(*this)) slot->ease = ease;
    return *this;
}

Tween Tween::SetUnscaledTime(bool unscaled) const {
    if (auto* slot = Manager().Find(*this)) slot->unscaled = unscaled;
    return *this;
}

Tween Tween::SetTarget(const Object* target) const {
    if (auto* slot = Manager().Find(*this)) {
        // With null the tween has no target left, so KillAll cannot match it.
        if (target)
            slot->target = target->Anchor();
        else
            slot->target.reset();
    }
    return *this;
}

Tween Tween::SetLink(const Object* owner) const {
    if (auto* slot = Manager().Find(*this)) {
        if (owner)
            slot->link = owner->Anchor();
        else
            slot->link.reset();
    }
    return *this;
}

Tween Tween::OnComplete(std::function<void()> callback) const {
    if (auto* slot = Manager().Find(*this)) slot->onComplete = std::move(callback);
    return *this;
}

Tween Tween::OnUpdate(std::function<void()> callback) const {
    if (auto* slot = Manager().Find(*this)) slot->onUpdate = std::move(callback);
    return *this;
}

// The handle comes back even when the manager turns the tween down, so a chain goes on. The time
// argument counts only for Placement::At.
Sequence Sequence::Append(Tween tween) const {
    Manager().AddTween(*this, tween, TweenManager::Placement::End, 0.0f);
    return *this;
}

Sequence Sequence::Join(Tween tween) const {
    Manager().AddTween(*this, tween, TweenManager::Placement::WithLast, 0.0f);
    return *this;
}

Sequence Sequence::Insert(float atSeconds, Tween tween) const {
    Manager().AddTween(*this, tween, TweenManager::Placement::At, atSeconds);
    return *this;
}

Sequence Sequence::AppendInterval(float seconds) const {
    Manager().AddInterval(*this, seconds);
    return *this;
}

Sequence Sequence::AppendCallback(std::function<void()> callback) const {
    Manager().AddCallback(*this, std::move(callback), TweenManager::Placement::End, 0.0f);
    return *this;
}

Sequence Sequence::InsertCallback(float atSeconds, std::function<void()> callback) const {
    Manager().AddCallback(*this, std::move(callback), TweenManager::Placement::At, atSeconds);
    return *this;
}

} // namespace jm
