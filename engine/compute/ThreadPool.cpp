#include "engine/compute/ThreadPool.h"

#include "engine/core/Threads.h"

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <sched.h>
#endif

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace jm {
namespace {

// Set on pool threads and on a caller while its loop runs: a nested loop then runs inline.
thread_local bool insideLoop = false;

using Clock = std::chrono::steady_clock;
// Spinning only pays while the thread waited for is running: a loop's chunks take tens of
// microseconds and the painter's loops follow each other within microseconds. Past these a thread
// sleeps on a futex (std::atomic wait), so an oversubscribed machine (or a phone) gets its cores back.
constexpr auto WorkerSpin = std::chrono::microseconds(100); // before an idle worker sleeps
constexpr auto CallerSpin = std::chrono::microseconds(300); // before a waiting caller sleeps

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

// Waits while `busy()` holds, for at most `limit`; true when `busy()` stopped holding.
template <typename Busy> bool SpinWhile(Busy busy, std::chrono::microseconds limit) {
    const auto start = Clock::now();
    SpinWait wait;
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            if (!busy()) return true;
            wait.Pause();
        }
        if (Clock::now() - start > limit) return !busy();
    }
}

} // namespace

void FlushDenormalsOnThisThread() {
#if defined(__SSE__) || defined(__x86_64__)
    // Denormal floats flushed to zero: the tail of a field that fades out (or of a Jacobi front
    // spreading into a field at rest) would otherwise run far slower.
    _mm_setcsr(_mm_getcsr() | 0x8040); // FTZ | DAZ
#endif
}

DenormalsFlushed::DenormalsFlushed() {
#if defined(__SSE__) || defined(__x86_64__)
    mode_ = _mm_getcsr();
    FlushDenormalsOnThisThread();
#endif
}

DenormalsFlushed::~DenormalsFlushed() {
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(mode_);
#endif
}

void SpinWait::Pause() {
    if (++spins_ < 256) {
        CpuRelax();
    } else {
        spins_ = 192; // from here on, yield every 64 checks
        std::this_thread::yield();
    }
}

int ThreadPool::UsableProcessors() {
#if !JM_HAS_THREADS
    return 1; // the browser build: the caller is the only one who can run anything
#endif
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}

ThreadPool::ThreadPool(int participants) {
    if (participants <= 0) participants = UsableProcessors();
    // Without threads the caller runs every chunk itself, however many were asked for.
    size_ = JM_HAS_THREADS ? std::max(1, participants) : 1;
    chunks_ = std::make_unique<Chunk[]>(size_);
    workers_.reserve(size_ - 1);
    for (int i = 1; i < size_; ++i)
        workers_.emplace_back([this, i] { WorkerLoop(i); });
}

ThreadPool::~ThreadPool() {
    stop_.store(true);
    loop_.generation.fetch_add(1); // wakes every sleeping worker, which then sees stop_
    loop_.generation.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool;
    return pool;
}

bool ThreadPool::TryRunChunk(int chunk, std::uint32_t generation) {
    Chunk& c = chunks_[chunk];
    std::uint32_t expected = generation - 1; // every chunk of the previous loop was taken
    if (c.claimed.load(std::memory_order_relaxed) != expected ||
        !c.claimed.compare_exchange_strong(expected, generation, std::memory_order_acquire))
        return false;
    const RangeFunction& job = *loop_.job.load(std::memory_order_relaxed);
    if (loop_.team.load(std::memory_order_relaxed)) {
        job(chunk, size_);
    } else {
        const long long count = loop_.jobCount.load(std::memory_order_relaxed);
        const int begin = static_cast<int>(count * chunk / size_);
        const int end = static_cast<int>(count * (chunk + 1) / size_);
        if (begin < end) job(begin, end);
    }
    c.done.store(generation); // releases the chunk's results to the caller
    if (unfinished_.fetch_sub(1) == 1 && callerSleeping_.load()) unfinished_.notify_one();
    return true;
}

void ThreadPool::WorkerLoop(int index) {
    insideLoop = true;
    FlushDenormalsOnThisThread();
    std::uint32_t seen = 0;
    for (;;) {
        auto idle = [&] { return loop_.generation.load(std::memory_order_acquire) == seen && !stop_.load(); };
        if (!SpinWhile(idle, WorkerSpin)) {
            // The caller looks at sleepingWorkers_ after publishing a loop, and the wait returns at
            // once if the generation has moved on: no loop is missed either way.
            sleepingWorkers_.fetch_add(1);
            loop_.generation.wait(seen);
            sleepingWorkers_.fetch_sub(1);
        }
        if (stop_.load()) return;
        seen = loop_.generation.load(std::memory_order_acquire);
        // Own chunk first, then (in a plain loop) any chunk whose thread has not started it yet. A
        // worker that slept through a whole loop finds every chunk taken and waits again.
        TryRunChunk(index, seen);
        if (!loop_.team.load(std::memory_order_relaxed))
            for (int k = 1; k < size_; ++k)
                TryRunChunk((index + k) % size_, seen);
    }
}

void ThreadPool::WaitForChunks(std::uint32_t generation) {
    // Done flags alone are not enough: a thread marks its chunk done just before it counts it off,
    // and a count left over from this loop would otherwise land in the next one (which then ends a
    // chunk early, or goes below zero and its caller sleeps for ever).
    auto pending = [&] {
        if (unfinished_.load() != 0) return true;
        for (int i = 0; i < size_; ++i) // chunk 0 too: a worker may have taken it before the caller
            if (chunks_[i].done.load(std::memory_order_acquire) != generation) return true;
        return false;
    };
    if (SpinWhile(pending, CallerSpin)) return;
    // The thread that finishes the last chunk wakes the caller if it saw callerSleeping_; if it did
    // not, the caller's wait finds unfinished_ changed and returns at once.
    callerSleeping_.store(true);
    for (int left = unfinished_.load(); left != 0; left = unfinished_.load())
        unfinished_.wait(left);
    callerSleeping_.store(false);
    while (pending()) // unfinished_ reaches 0 after the last done flag; this only orders the reads
        CpuRelax();
}

void ThreadPool::Run(const RangeFunction& fn, int count, bool team) {
    std::lock_guard callerLock(callerMutex_);
    insideLoop = true;

    loop_.job.store(&fn, std::memory_order_relaxed);
    loop_.jobCount.store(count, std::memory_order_relaxed);
    loop_.team.store(team, std::memory_order_relaxed);
    unfinished_.store(size_, std::memory_order_relaxed);
    const std::uint32_t generation = loop_.generation.load(std::memory_order_relaxed) + 1;
    loop_.generation.store(generation); // publishes the job
    if (sleepingWorkers_.load() > 0) loop_.generation.notify_all();

    TryRunChunk(0, generation);
    if (!team)
        for (int k = 1; k < size_; ++k)
            TryRunChunk(k, generation);
    WaitForChunks(generation);
    loop_.job.store(nullptr, std::memory_order_relaxed);
    insideLoop = false;
}

void ThreadPool::ParallelFor(int count, RangeFunction fn) {
    if (count <= 0) return;
    if (size_ == 1 || count == 1 || insideLoop) {
        fn(0, count);
        return;
    }
    Run(fn, count, false);
}

int ThreadPool::TeamSize() const {
    return insideLoop ? 1 : size_;
}

void ThreadPool::RunTeam(RangeFunction fn) {
    if (size_ == 1 || insideLoop) {
        fn(0, 1);
        return;
    }
    Run(fn, size_, true);
}

} // namespace jm
