#pragma once
// A fixed pool of worker threads for data-parallel loops (the CPU compute kernels, image work).
//
// ParallelFor(count, fn) cuts [0, count) into one contiguous chunk per participant (the workers and
// the calling thread), runs fn(begin, end) on each and returns when all are done. Chunk i goes to
// participant i when that thread is on time, so repeated loops over the same rows keep each thread on
// the same memory (warm in its own cache); a thread that is late (descheduled, still waking up) finds
// its chunk already taken by one that finished early.
// RunTeam(fn) runs fn(member, teamSize) once on every participant at the same time, for work whose
// members wait for each other; no member's share is ever taken over.
// Neither allocates: fn is passed by reference, never copied into a std::function. Workers spin
// briefly after a loop (loops tend to come in bursts) and then sleep on a futex-style wait, as does a
// caller whose loop is still running after a short spin. One loop runs at a time; a loop
// started from inside a running one runs inline on the calling thread (as a team of one).
// fn must not throw. Workers run with denormal floats flushed to zero.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace jm {

// A non-owning reference to a callable taking two ints; lives no longer than the call it is passed to.
class RangeFunction {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, RangeFunction>>>
    RangeFunction(F&& fn) // NOLINT: implicit on purpose, so lambdas pass straight through
        : object_(const_cast<void*>(static_cast<const void*>(&fn))), call_([](void* object, int a, int b) {
              (*static_cast<std::remove_reference_t<F>*>(object))(a, b);
          }) {}

    void operator()(int a, int b) const { call_(object_, a, b); }

private:
    void* object_;
    void (*call_)(void*, int, int);
};

// Waiting for another thread of the pool: spins a little, then gives the processor away between
// checks, so a thread that shares the processor with the one it waits for lets that one run.
class SpinWait {
public:
    void Pause();

private:
    int spins_ = 0;
};

// Flushes denormal floats to zero on the calling thread (as every pool worker does).
void FlushDenormalsOnThisThread();

// The same for as long as it lives, then the thread's previous mode is back: a caller that takes
// part in a pool's loops computes as the workers do, so a result does not depend on which thread
// ran which part.
class DenormalsFlushed {
public:
    DenormalsFlushed();
    ~DenormalsFlushed();
    DenormalsFlushed(const DenormalsFlushed&) = delete;
    DenormalsFlushed& operator=(const DenormalsFlushed&) = delete;

private:
    [[maybe_unused]] unsigned mode_ = 0; // not where the processor has no such mode (the browser)
};

class ThreadPool {
public:
    // `participants` threads share each loop, the caller included; 0 means one per processor this
    // process may run on.
    explicit ThreadPool(int participants = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The processors this process may run on (a `taskset` or a container's CPU set), not every one
    // the machine has: a team whose members outnumber them waits for members that are not running.
    // One in a build without threads, whose pools are always the caller alone.
    static int UsableProcessors();

    // Threads that share a loop (worker threads + the caller); at least 1.
    int Size() const { return size_; }

    // Runs fn(begin, end) over [0, count) split into Size() chunks; blocks until all have run.
    void ParallelFor(int count, RangeFunction fn);
    // Runs fn(member, teamSize) for every member 0 .. teamSize - 1 at once, each on its own thread;
    // blocks until all have returned. teamSize is TeamSize().
    void RunTeam(RangeFunction fn);
    // Members of a team started from this thread now: Size(), or 1 from inside a loop.
    int TeamSize() const;

    // The process-wide pool, one participant per processor this process may run on, made on first use.
    static ThreadPool& Shared();

private:
    // Chunk i's state, on a cache line of its own: written by the thread that runs it, read by the caller.
    struct alignas(64) Chunk {
        std::atomic<std::uint32_t> claimed{0}; // generation of the last loop that took this chunk
        std::atomic<std::uint32_t> done{0};    // generation of the last loop that finished it
    };

    // The loop being run: job, jobCount and team are written before generation is published (and
    // share its cache line, so a worker fetches them all at once). A late worker may still look at
    // them while the next loop is being set up, hence atomics; it then fails to claim any chunk.
    struct alignas(64) LoopState {
        std::atomic<std::uint32_t> generation{0};
        std::atomic<const RangeFunction*> job{nullptr};
        std::atomic<int> jobCount{0};
        std::atomic<bool> team{false};
    };

    void WorkerLoop(int index);
    void Run(const RangeFunction& fn, int count, bool team);
    // Takes chunk `chunk` of loop `generation` and runs it, unless someone else took it already.
    bool TryRunChunk(int chunk, std::uint32_t generation);
    void WaitForChunks(std::uint32_t generation);

    int size_ = 1;
    std::vector<std::thread> workers_;
    std::unique_ptr<Chunk[]> chunks_;

    std::mutex callerMutex_; // one loop at a time
    LoopState loop_;
    alignas(64) std::atomic<int> sleepingWorkers_{0};
    alignas(64) std::atomic<int> unfinished_{0}; // chunks of the current loop not yet done
    std::atomic<bool> callerSleeping_{false};
    std::atomic<bool> stop_{false};
};

} // namespace jm
