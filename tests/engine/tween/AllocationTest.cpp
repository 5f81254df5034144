// Counts heap allocations while the manager steps: once its pool is warm, a frame allocates nothing,
// whether tweens are running, ending or absent.

#include "TweenFixture.h"
#include "support/AllocationCounter.h"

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

    if (!AllocationCounter::Available())
        GTEST_SKIP() << "allocation counting is off under the address sanitizer";
    AllocationCounter count;
    for (int i = 0; i < 40; ++i)
        manager.Update(Dt, Dt); // every tween runs and ends in here
    EXPECT_EQ(manager.ActiveCount(), 0u);
    EXPECT_EQ(completed, 2);
    for (int i = 0; i < 40; ++i)
        manager.Update(Dt, Dt); // idle
    EXPECT_EQ(count.Count(), 0);
}

} // namespace
} // namespace jm::test
