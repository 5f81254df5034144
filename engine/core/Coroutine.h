#pragma once
// Coroutine tasks resumed on the main thread by the scene's scheduler.
//
//   Task Blink(float seconds) {
//       co_await WaitForSeconds(seconds);    // game time
//       co_await WaitForEndOfFrame();
//       co_await OtherTask();                // runs a nested task to its end
//   }
//   component->StartCoroutine(Blink(0.5f)); // runs at once up to its first wait
//
// Waits: WaitForSeconds (scaled game time), WaitForSecondsRealtime, NextFrame, WaitForEndOfFrame,
// Delay(ms, token) (real time). A cancelled token, a stopped owner or a destroyed owner ends the task
// at its current wait without resuming it (its locals are destroyed). Due waits are resumed after
// Update; WaitForEndOfFrame at the end of the frame.

#include "engine/core/CoroutineSupport.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace jm {

class Object;
class CoroutineScheduler;

// Cancellation: the source cancels, tokens observe.
class CancellationToken {
public:
    CancellationToken() = default;
    bool IsCancellationRequested() const { return flag_ && *flag_; }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<bool> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<bool> flag_;
};

class CancellationTokenSource {
public:
    CancellationTokenSource() : flag_(std::make_shared<bool>(false)) {}
    void Cancel() { *flag_ = true; }
    bool IsCancellationRequested() const { return *flag_; }
    CancellationToken Token() const { return CancellationToken(flag_); }

private:
    std::shared_ptr<bool> flag_;
};

namespace detail {
enum class WaitKind { None, GameTime, RealTime, NextFrame, EndOfFrame };
struct CoroutineEntry;
} // namespace detail

class Task {
public:
    struct promise_type {
        detail::CoroutineEntry* entry = nullptr;
        std::coroutine_handle<> continuation;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                if (auto next = h.promise().continuation) return next;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); } // no exceptions across the frame loop
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }

    // Awaiting a task runs it as part of the awaiting one (same owner, same scheduler).
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
        handle_.promise().entry = parent.promise().entry;
        handle_.promise().continuation = parent;
        return handle_;
    }
    void await_resume() const noexcept {}

private:
    friend class CoroutineScheduler;
    Handle Release() { return std::exchange(handle_, {}); }
    Handle handle_;
};

namespace detail {

struct CoroutineEntry {
    Task::Handle root;
    std::coroutine_handle<> waiting; // the (possibly nested) frame to resume
    WaitKind kind = WaitKind::None;
    double wakeAt = 0;
    long frameArmed = 0; // NextFrame: the frame the wait began in
    CancellationToken token;
    std::shared_ptr<Object*> owner; // null cell: owner destroyed
    bool hasOwner = false;
    bool dead = false;
};

void ArmWait(CoroutineEntry* entry, std::coroutine_handle<> h, WaitKind kind, double seconds,
             CancellationToken token = {});

struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    CancellationToken token;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) noexcept { ArmWait(h.promise().entry, h, kind, seconds, token); }
    void await_resume() const noexcept {}
};

} // namespace detail

inline detail::WaitAwaiter WaitForSeconds(float seconds) {
    return {detail::WaitKind::GameTime, seconds, {}};
}
inline detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
    return {detail::WaitKind::RealTime, seconds, {}};
}
inline detail::WaitAwaiter NextFrame(CancellationToken token = {}) {
    return {detail::WaitKind::NextFrame, 0, std::move(token)};
}
inline detail::WaitAwaiter WaitForEndOfFrame() {
    return {detail::WaitKind::EndOfFrame, 0, {}};
}
inline detail::WaitAwaiter Delay(int milliseconds, CancellationToken token = {}) {
    return {detail::WaitKind::RealTime, milliseconds / 1000.0, std::move(token)};
}

class CoroutineScheduler {
public:
    CoroutineScheduler() = default;
    ~CoroutineScheduler();
    CoroutineScheduler(const CoroutineScheduler&) = delete;
    CoroutineScheduler& operator=(const CoroutineScheduler&) = delete;

    // Runs `task` up to its first wait. `owner` (may be null) ends the task when destroyed or stopped.
    void Start(const Object* owner, Task task);
    // Ends every task of `owner` at its current wait.
    void StopOwner(const Object* owner);
    void StopAll();
    // Resumes tasks whose wait is over (game time, real time, next frame).
    void ResumeDue();
    void ResumeEndOfFrame();
    std::size_t Count() const;
    // For a loop that sleeps while nothing happens: true when a task waits for the next frame or
    // its end (it needs frames to run); else the seconds until the earliest timed wait is due (0 when
    // one is due now; infinity without any). Game-time waits count at most Time::MaximumDeltaTime,
    // the game time a single frame can advance.
    bool WaitsForFrame() const;
    double SecondsUntilDue() const;

private:
    void Resume(detail::CoroutineEntry& entry);
    void Compact();

    std::vector<std::unique_ptr<detail::CoroutineEntry>> entries_;
    bool resuming_ = false;
};

} // namespace jm
