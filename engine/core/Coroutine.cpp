/*
 * Keeps a list of started coroutines and resumes each one when its wait is over. Start runs a task
 * at once up to its first wait, and ArmWait records in its entry which handle to resume and when.
 * ResumeDue then serves the timed and next-frame waits, ResumeEndOfFrame the end-of-frame ones.
 * While either pass runs, entries are only marked dead, and Compact erases them afterwards.
 */
#include "engine/core/Coroutine.h"

#include "engine/core/Object.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace jm {
namespace detail {

void ArmWait(CoroutineEntry* entry, std::coroutine_handle<> h, WaitKind kind, double seconds,
             CancellationToken token) {
    assert(entry && "a coroutine wait outside a started task: start it with StartCoroutine");
    entry->waiting = h;
    entry->kind = kind;
    entry->token = std::move(token);
    entry->frameArmed = Time::FrameCount();
    switch (kind) {
    case WaitKind::GameTime:
        entry->wakeAt = Time::GameTime() + seconds;
        break;
    case WaitKind::RealTime:
        entry->wakeAt = Time::RealTime() + seconds;
        break;
    default:
        entry->wakeAt = 0;
        break;
    }
}

} // namespace detail

using detail::CoroutineEntry;
using detail::WaitKind;

CoroutineScheduler::~CoroutineScheduler() {
    StopAll();
}

void CoroutineScheduler::Start(const Object* owner, Task task) {
    if (!task.Valid()) return;
    auto entry = std::make_unique<CoroutineEntry>();
    entry->root = task.Release();
    // The promise keeps a raw pointer to the entry, which stays valid when entries_ grows because
    // each entry has its own allocation.
    entry->root.promise().entry = entry.get();
    entry->waiting = entry->root;
    if (owner) {
        entry->owner = owner->Anchor();
        entry->hasOwner = true;
    }
    CoroutineEntry& e = *entry;
    entries_.push_back(std::move(entry));
    Resume(e);
}

void CoroutineScheduler::Resume(CoroutineEntry& e) {
    // None marks the coroutine as running until it arms its next wait; StopOwner relies on this.
    e.kind = WaitKind::None;
    e.waiting.resume();
    if (e.root.done()) {
        e.root.destroy();
        e.root = {};
        e.dead = true;
    }
}

void CoroutineScheduler::StopOwner(const Object* owner) {
    for (auto& e : entries_) {
        if (!e->dead && e->hasOwner && e->owner && *e->owner == owner) {
            e->dead = true;
            // During a pass, an entry of kind None is the one now running, and its frame cannot be
            // destroyed under it. It is only marked dead, and Compact destroys it after the pass.
            if (e->kind != WaitKind::None || !resuming_) {
                e->root.destroy();
                e->root = {};
            }
        }
    }
    if (!resuming_) Compact();
}

void CoroutineScheduler::StopAll() {
    for (auto& e : entries_)
        if (e->root) e->root.destroy();
    entries_.clear();
}

void CoroutineScheduler::ResumeDue() {
    resuming_ = true;
    // Read once, so the whole pass judges every wait against the same moment.
    const double game = Time::GameTime();
    const double real = Time::RealTime();
    const long frame = Time::FrameCount();
    // Index loop: tasks started during a resumption are appended and wait for their own time.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        CoroutineEntry& e = *entries_[i];
        if (e.dead) continue;
        // hasOwner tells a task started without an owner, which runs on, from one whose owner is
        // gone, which is dropped.
        if (e.hasOwner && (!e.owner || !*e.owner)) {
            e.dead = true;
            continue;
        }
        if (e.token.IsCancellationRequested()) {
            e.dead = true;
            continue;
        }
        bool due = false;
        switch (e.kind) {
        case WaitKind::GameTime:
            due = game >= e.wakeAt;
            break;
        case WaitKind::RealTime:
            due = real >= e.wakeAt;
            break;
        case WaitKind::NextFrame:
            // A wait armed in frame 10 is not due while the count is still 10, only from 11 on.
            due = frame > e.frameArmed;
            break;
        default:
            break;
        }
        if (due) Resume(e);
    }
    resuming_ = false;
    Compact();
}

void CoroutineScheduler::ResumeEndOfFrame() {
    resuming_ = true;
    // An entry that waits for the end of the frame again is already behind the index, so it
    // resumes once per pass.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        CoroutineEntry& e = *entries_[i];
        if (e.dead || e.kind != WaitKind::EndOfFrame) continue;
        if (e.hasOwner && (!e.owner || !*e.owner)) {
            e.dead = true;
            continue;
        }
        Resume(e);
    }
    resuming_ = false;
    Compact();
}

void CoroutineScheduler::Compact() {
    for (auto& e : entries_)
        if (e->dead && e->root) {
            e->root.destroy();
            e->root = {};
        }
    std::erase_if(entries_, [](const auto& e) { return e->dead; });
}

bool CoroutineScheduler::WaitsForFrame() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) {
        return !e->dead && (e->kind == WaitKind::NextFrame || e->kind == WaitKind::EndOfFrame);
    });
}

double CoroutineScheduler::SecondsUntilDue() const {
    double soonest = std::numeric_limits<double>::infinity();
    for (const auto& e : entries_) {
        if (e->dead) continue;
        // Capped at MaximumDeltaTime, however far off the wake time is; real-time waits count in
        // full.
        if (e->kind == WaitKind::GameTime)
            soonest =
                std::min(soonest, std::min(e->wakeAt - Time::GameTime(), double(Time::MaximumDeltaTime)));
        else if (e->kind == WaitKind::RealTime)
            soonest = std::min(soonest, e->wakeAt - Time::RealTime());
    }
    // An overdue wait, say 0.2 s late, gives -0.2 and is raised to 0. Without timed waits the
    // result stays infinite; frame waits are reported by WaitsForFrame instead.
    return std::max(soonest, 0.0);
}

std::size_t CoroutineScheduler::Count() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; }));
}

} // namespace jm
