// The owner's worker: jobs run one at a time off the owner's thread, in the order they were
// started, each seeing what the owner wrote before starting it; Wait returns only once the job has
// returned, also when the job runs a pool loop of its own; destruction waits for the last job.

#include "engine/compute/WorkerThread.h"

#include "engine/compute/ThreadPool.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace jm {
namespace {

// What the jobs share (touched by one job at a time) and what each was given.
struct Log {
    std::vector<int> order;     // the jobs' numbers, as they ran
    std::thread::id ranOn;      // the thread of the last job
    ThreadPool* pool = nullptr; // when set, each job sums 0..999 over it
    std::atomic<long> sum{0};
};
struct Context {
    Log* log = nullptr;
    int number = 0;
};

void Job(void* p) {
    const auto& c = *static_cast<Context*>(p);
    std::this_thread::sleep_for(std::chrono::microseconds(200)); // the owner reaches Wait first
    c.log->order.push_back(c.number);
    c.log->ranOn = std::this_thread::get_id();
    if (c.log->pool)
        c.log->pool->ParallelFor(1000, [&](int begin, int end) {
            for (int i = begin; i < end; ++i)
                c.log->sum += i;
        });
}

TEST(WorkerThreadTest, JobsRunInOrderOffTheOwnersThreadAndWaitJoinsThem) {
    ThreadPool pool(3);
    Log log;
    log.pool = &pool;
    std::vector<Context> contexts(51);
    WorkerThread worker;
    EXPECT_FALSE(worker.Busy());
    worker.Wait(); // nothing started: returns at once
    for (int i = 1; i <= 50; ++i) {
        contexts[static_cast<std::size_t>(i)] = {&log, i};
        worker.Start(&Job, &contexts[static_cast<std::size_t>(i)]); // the job before it is waited for first
        if (i % 2 == 0) {
            worker.Wait();
            EXPECT_FALSE(worker.Busy());
            ASSERT_EQ(log.order.size(), static_cast<std::size_t>(i));
            EXPECT_EQ(log.sum.load(), i * 499500L);
        }
    }
    worker.Wait();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(log.order[static_cast<std::size_t>(i)], i + 1);
    EXPECT_NE(log.ranOn, std::this_thread::get_id());

    Log last;
    Context lastContext{&last, 7};
    {
        WorkerThread doomed;
        doomed.Start(&Job, &lastContext);
    } // waits for the job
    EXPECT_EQ(last.order, std::vector<int>{7});
}

} // namespace
} // namespace jm
