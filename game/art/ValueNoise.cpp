/*
 * Turns lattice points into repeatable pseudo-random values and blends them into smooth noise.
 * Hash01 mixes both coordinates and the seed through Hash, Noise blends the four lattice values
 * round a position, and Fbm layers two calls of Noise.
 */
#include "game/art/ValueNoise.h"

#include "engine/math/Math.h"

#include <cmath>

namespace jm::noise {

std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float Hash01(int a, int b, int seed) {
    const std::uint32_t h =
        Hash(static_cast<std::uint32_t>(a) * 0x9e3779b1u ^ Hash(static_cast<std::uint32_t>(b) + 0x632be5abu) ^
             static_cast<std::uint32_t>(seed) * 0x85ebca77u);
    // 24 bits fit a float exactly, so the largest value gives exactly 1.
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffff);
}

float Noise(float x, float y, int periodY, int seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    auto at = [&](int i, int j) {
        // % keeps the sign of j, hence the second step: with period 4, j = -1 gives -1, then 3.
        const int wrapped = periodY > 0 ? ((j % periodY) + periodY) % periodY : j;
        return Hash01(i, wrapped, seed);
    };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return glm::mix(glm::mix(a, b, sx), glm::mix(c, d, sx), sy);
}

float Fbm(float x, float y, int periodY, int seed) {
    return 0.65f * Noise(x, y, periodY, seed) + 0.35f * Noise(x * 2.0f, y * 2.0f, periodY * 2, seed + 17);
}

} // namespace jm::noise
