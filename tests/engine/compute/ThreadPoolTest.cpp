#include "engine/compute/ThreadPool.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace jm {
namespace {

TEST(ThreadPoolTest, SizeIsAtLeastOne) {
    EXPECT_EQ(ThreadPool(1).Size(), 1);
    EXPECT_EQ(ThreadPool(3).Size(), 3);
    EXPECT_GE(ThreadPool(0).Size(), 1);
    EXPECT_GE(ThreadPool(-4).Size(), 1);
}

// Every index of [0, count) is visited exactly once, in contiguous ranges, for counts below, at and
// far above the number of threads.
TEST(ThreadPoolTest, ParallelForCoversEveryIndexOnce) {
    for (int threads : {1, 3, 8}) {
        ThreadPool pool(threads);
        for (int count : {0, 1, 2, 7, 8, 9, 512, 10007}) {
            std::vector<std::atomic<int>> hits(count);
            std::atomic<int> calls{0};
            pool.ParallelFor(count, [&](int begin, int end) {
                EXPECT_LT(begin, end);
                ++calls;
                for (int i = begin; i < end; ++i)
                    ++hits[i];
            });
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(hits[i].load(), 1) << "threads " << threads << " count " << count;
            EXPECT_LE(calls.load(), pool.Size());
        }
    }
}

TEST(ThreadPoolTest, ManyLoopsInARowAllComplete) {
    ThreadPool pool(4);
    std::vector<int> values(1000, 0);
    for (int round = 0; round < 2000; ++round)
        pool.ParallelFor(static_cast<int>(values.size()), [&](int begin, int end) {
            for (int i = begin; i < end; ++i)
                ++values[i];
        });
    for (int v : values)
        ASSERT_EQ(v, 2000);
}

// Workers that went to sleep between loops wake up for the next one.
TEST(ThreadPoolTest, WorksAfterIdlePause) {
    ThreadPool pool(4);
    std::atomic<int> sum{0};
    for (int round = 0; round < 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pool.ParallelFor(100, [&](int begin, int end) { sum += end - begin; });
    }
    EXPECT_EQ(sum.load(), 300);
}

// A chunk that runs far longer than the caller spins for: the caller sleeps and is woken by whoever
// finishes last, with every chunk's writes visible; and loops keep coming through after it.
TEST(ThreadPoolTest, CallerWaitsForASlowChunk) {
    for (bool team : {false, true}) {
        ThreadPool pool(4);
        for (int round = 0; round < 5; ++round) {
            std::vector<int> written(4, 0);
            const auto slowLast = [&](int begin, int end) {
                if (end == 4 && begin < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                for (int i = begin; i < end; ++i)
                    written[i] = round + 1;
            };
            if (team)
                pool.RunTeam([&](int member, int) { slowLast(member, member + 1); });
            else
                pool.ParallelFor(4, slowLast);
            for (int v : written)
                ASSERT_EQ(v, round + 1) << "team " << team;
        }
    }
}

TEST(ThreadPoolTest, NestedLoopRunsInline) {
    ThreadPool pool(4);
    std::atomic<int> inner{0};
    pool.ParallelFor(8, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const std::thread::id outer = std::this_thread::get_id();
            pool.ParallelFor(10, [&](int b, int e) {
                EXPECT_EQ(std::this_thread::get_id(), outer);
                inner += e - b;
            });
        }
    });
    EXPECT_EQ(inner.load(), 80);
}

// All members of a team run at the same time: each waits until every other has arrived, which
// could never finish if two members shared a thread.
TEST(ThreadPoolTest, TeamMembersRunTogether) {
    ThreadPool pool(4);
    std::atomic<int> arrived{0};
    std::vector<int> seen(4, 0);
    std::atomic<bool> timedOut{false};
    pool.RunTeam([&](int member, int team) {
        EXPECT_EQ(team, 4);
        ++seen[member];
        ++arrived;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (arrived.load() < team)
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                break;
            }
    });
    EXPECT_FALSE(timedOut.load());
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 1}));
}

// Loops and teams back to back with more threads than a test machine has processors: a thread
// preempted between marking its chunk done and counting it off used to leave its count for the next
// loop, whose caller then went to sleep for ever (two runs in three of this hung). The loops
// run on a thread of their own so that a hang fails here instead of stalling the suite.
#if defined(__linux__)
// A process held to some processors (taskset) counts only those, here on a thread held to one.
TEST(ThreadPoolTest, UsableProcessorsFollowTheAffinity) {
    std::thread([] {
        cpu_set_t all;
        ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
        EXPECT_EQ(ThreadPool::UsableProcessors(), CPU_COUNT(&all));
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        EXPECT_EQ(ThreadPool::UsableProcessors(), 1);
        EXPECT_EQ(ThreadPool().Size(), 1);
    }).join();
}
#endif

TEST(ThreadPoolTest, BackToBackLoopsNeverLoseTheirEnd) {
    auto* pool = new ThreadPool(32); // leaked if it hangs: its threads cannot be joined then
    std::vector<float> values(1000, 0.0f);
    std::atomic<long> members{0};
    std::atomic<int> rounds{0};
    std::packaged_task<void()> loops([&] {
        for (int round = 0; round < 40000; ++round) {
            if (round % 3 == 2)
                pool->RunTeam([&](int, int) { ++members; });
            else
                pool->ParallelFor(static_cast<int>(values.size()), [&](int begin, int end) {
                    for (int i = begin; i < end; ++i)
                        values[i] += 1.0f;
                });
            rounds.store(round + 1, std::memory_order_relaxed);
        }
    });
    std::future<void> done = loops.get_future();
    std::thread(std::move(loops)).detach();
    // A lost end stops the rounds for good; a busy machine only slows them. So the watch is on
    // progress: the test fails when no loop ends for 10 s, however long the whole run takes.
    int seen = -1;
    while (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        const int now = rounds.load(std::memory_order_relaxed);
        ASSERT_NE(now, seen) << "a loop never ended (round " << now << ")";
        seen = now;
    }
    EXPECT_EQ(members.load(), (40000L / 3) * 32);
    EXPECT_EQ(values[0], 26667.0f);
    EXPECT_EQ(values[999], 26667.0f);
    delete pool;
}

TEST(ThreadPoolTest, TeamInsideALoopIsATeamOfOne) {
    ThreadPool pool(3);
    std::atomic<int> members{0};
    pool.ParallelFor(3, [&](int, int) {
        pool.RunTeam([&](int member, int team) {
            EXPECT_EQ(member, 0);
            EXPECT_EQ(team, 1);
            ++members;
        });
    });
    EXPECT_EQ(members.load(), 3);
    ThreadPool single(1);
    single.RunTeam([&](int member, int team) { EXPECT_EQ(team, 1); });
}

} // namespace
} // namespace jm
