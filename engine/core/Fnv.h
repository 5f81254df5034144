#pragma once
// FNV-1a, 64 bits, over the bytes of each value mixed in: a quick fingerprint of plain values (poses,
// versions, pointers) to tell whether anything among them changed since the last look.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace jm {

struct Fnv1a {
    std::uint64_t value = 1469598103934665603ull;

    template <typename T> void Mix(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>, "only plain values have meaningful bytes");
        const auto* bytes = reinterpret_cast<const unsigned char*>(&v);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
};

} // namespace jm
