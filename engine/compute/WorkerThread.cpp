/*
 * Runs one job at a time on a thread of its own, by counting. Start stores the job and publishes
 * its number, Loop runs it and publishes the same number as finished, and Wait blocks until the
 * two agree.
 */
#include "engine/compute/WorkerThread.h"

#include "engine/compute/ThreadPool.h"

namespace jm {

WorkerThread::WorkerThread() {
#if JM_HAS_THREADS
    thread_ = std::thread([this] { Loop(); });
#endif
}

WorkerThread::~WorkerThread() {
    Wait();
#if JM_HAS_THREADS
    // Set before the generation moves, so the woken worker sees it and leaves instead of running
    // the last job again.
    stop_.store(true, std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_one();
    thread_.join();
#endif
}

void WorkerThread::Start(Job job, void* context) {
    // job_ and context_ are plain fields the worker reads, so they change only once it has
    // finished.
    Wait();
    job_ = job;
    context_ = context;
    ++started_;
#if JM_HAS_THREADS
    generation_.store(started_, std::memory_order_release); // publishes the job and its context
    generation_.notify_one();
#else
    job(context);
    finished_.store(started_, std::memory_order_release);
#endif
}

void WorkerThread::Wait() {
    for (std::uint32_t done = finished_.load(std::memory_order_acquire); done != started_;
         done = finished_.load(std::memory_order_acquire))
        finished_.wait(done, std::memory_order_acquire);
}

void WorkerThread::Loop() {
    FlushDenormalsOnThisThread(); // like the pool's workers, which share its jobs' loops
    std::uint32_t seen = 0;
    for (;;) {
        generation_.wait(seen, std::memory_order_acquire);
        if (stop_.load(std::memory_order_acquire)) return;
        seen = generation_.load(std::memory_order_acquire);
        job_(context_);
        finished_.store(seen, std::memory_order_release);
        finished_.notify_one();
    }
}

} // namespace jm
