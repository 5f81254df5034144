// Counts heap allocations while the manager steps: once its pool is warm, a frame allocates nothing,
// whether tweens are running, ending or absent.

#include "TweenFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

// GCC cannot see that these replace the global pair and warns about malloc/free under new/delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace jm::test {
namespace {

using AllocationTest = TweenFixture;

TEST_F(AllocationTest, StepsAllocateNothingOnceWarm) {
    TweenManager& manager = TweenManager::Instance();
    float values[8] = {};
    int completed = 0;
    for (int i = 0; i < 8; ++i)
        Tweens::To(&values[i], 1.0f, 0.1f * (i + 1)).OnUpdate([&values, i] { values[i] += 0.0f; });
    Tweens::Sequence()
        .Append(Tweens::LocalMove(transform, Vector3(1, 2, 3), 0.25f))
        .Join(Tweens::Rotate(transform, Vector3(0, 90, 0), 0.5f))
        .AppendInterval(0.25f)
        .AppendCallback([&] { ++completed; })
        .Append(Tweens::Scale(transform, 2.0f, 0.25f))
        .OnComplete([&] { ++completed; });
    manager.Update(Dt, Dt); // the first step may size what it needs

    const long before = allocations.load();
    for (int i = 0; i < 40; ++i)
        manager.Update(Dt, Dt); // every tween runs and ends in here
    EXPECT_EQ(manager.ActiveCount(), 0u);
    EXPECT_EQ(completed, 2);
    for (int i = 0; i < 40; ++i)
        manager.Update(Dt, Dt); // idle
    EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
} // namespace jm::test
