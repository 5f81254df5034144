/*
 * Replaces the global operator new and delete with malloc and free, and counts allocations while
 * at least one counter is alive. The total only grows; each counter remembers its value at the
 * start and reports the difference, so counters can overlap. Both numbers are atomic because any
 * thread may allocate.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int> counters{0};
std::atomic<long> allocations{0};
} // namespace

#if !defined(__SANITIZE_ADDRESS__)
// GCC sees malloc/free behind new/delete once they are inlined and warns of a mismatch that is not one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (counters.load(std::memory_order_relaxed) > 0) allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so one byte is requested
    // instead.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
#endif

namespace jm::test {

AllocationCounter::AllocationCounter() : start_(allocations.load()) {
    ++counters;
}
AllocationCounter::~AllocationCounter() {
    --counters;
}
long AllocationCounter::Count() const {
    return allocations.load() - start_;
}

bool AllocationCounter::Available() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

} // namespace jm::test
