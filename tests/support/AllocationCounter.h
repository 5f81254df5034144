#pragma once
// Counts heap allocations (global operator new) made on any thread while a counter is alive.
// Using it links in a replaced global operator new; under the address sanitizer (which owns
// operator new) nothing is replaced and Available() is false: skip the test then.
//
//   AllocationCounter count;
//   RunTheSteadyFrames();
//   EXPECT_EQ(count.Count(), 0);

namespace jm::test {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations since this counter started.
    long Count() const;
    static bool Available();

private:
    long start_;
};

} // namespace jm::test
