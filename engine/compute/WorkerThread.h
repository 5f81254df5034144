#pragma once
// One thread that runs one job at a time for the thread that owns it: Start hands the job over and
// returns at once, Wait blocks until it has returned. For work that overlaps the rest of a frame
// (the painter's solve runs while the main thread draws) and is joined where its result is needed.
// The job may run parallel loops on a ThreadPool from there (the worker is not one of the pool's).
//
// Start and Wait come from the owner's thread only; Start waits for a job still running first.
// Starting allocates nothing: the job is a function and a pointer. Without threads (a browser
// build without them) Start runs the job on the spot.

#include "engine/core/Threads.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace jm {

class WorkerThread {
public:
    using Job = void (*)(void* context);

    WorkerThread();
    ~WorkerThread(); // waits for the job, then ends the thread
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Start(Job job, void* context);
    // Blocks until the job started last has returned; returns at once when there is none.
    void Wait();
    // A job has been started and has not returned yet (it may be done by the time the caller looks).
    bool Busy() const { return finished_.load(std::memory_order_acquire) != started_; }

private:
    void Loop();

    Job job_ = nullptr;
    void* context_ = nullptr;
    std::uint32_t started_ = 0;                // jobs handed over (owner's side)
    std::atomic<std::uint32_t> generation_{0}; // published job number; wakes the worker
    std::atomic<std::uint32_t> finished_{0};   // jobs returned; wakes a waiting owner
    std::atomic<bool> stop_{false};
#if JM_HAS_THREADS
    std::thread thread_;
#endif
};

} // namespace jm
