#pragma once
// IEEE 754 half-precision floats (the storage of 16-bit float textures), converted on the CPU so
// that uploads carry half the bytes and the driver has nothing left to convert.

#include <cstdint>

namespace jm {

// The nearest half to `value` (ties to even); beyond the largest half (65504) it is infinity, below
// the smallest normal it is a subnormal or zero; NaN stays NaN.
constexpr std::uint16_t HalfFromFloat(float value) {
    // (std::bit_cast is missing from the browser build's C++ library; GCC and Clang have the builtin.)
    const std::uint32_t bits = __builtin_bit_cast(std::uint32_t, value);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude >= 0x7f800000u) // infinity or NaN (a NaN keeps a mantissa bit)
        return static_cast<std::uint16_t>(sign | 0x7c00u | (magnitude > 0x7f800000u ? 0x0200u : 0u));
    if (magnitude >= 0x477ff000u) // rounds to above 65504
        return static_cast<std::uint16_t>(sign | 0x7c00u);
    if (magnitude < 0x38800000u) { // below 2^-14: a subnormal half, or zero
        if (magnitude < 0x33000000u) return static_cast<std::uint16_t>(sign); // under half the least one
        const std::uint32_t shift = 126u - (magnitude >> 23);                 // 14..24
        const std::uint32_t mantissa = (magnitude & 0x007fffffu) | 0x00800000u;
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1u), halfway = 1u << (shift - 1u);
        if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    // Normal: rebias the exponent (127 -> 15) and round the 13 dropped mantissa bits to even; a carry
    // runs into the exponent, as it should.
    std::uint32_t half = (magnitude - 0x38000000u) >> 13;
    const std::uint32_t rest = magnitude & 0x1fffu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;
    return static_cast<std::uint16_t>(sign | half);
}

} // namespace jm
