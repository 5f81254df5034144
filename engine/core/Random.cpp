/*
 * Turns 64-bit engine output into bounded floats, integers and disc points, each draw advancing
 * the generator's state.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace jm {

float Random::Range(float min, float max) {
    // 24 random bits over [0, 2^24] inclusive give both ends exactly.
    const std::uint64_t bits = engine_() % ((1u << 24) + 1);
    const float t = static_cast<float>(bits) / static_cast<float>(1u << 24);
    return min + (max - min) * t;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened to 64 bits because max - min can exceed an int, as with -2000000000 and 2000000000.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(engine_() % span));
}

Vector2 Random::InsideUnitCircle() {
    const float angle = Range(0.0f, 2.0f * Pi);
    // The square root evens out density: radius 0.5 encloses a quarter of the area, so it must get
    // a quarter of the draws.
    const float radius = std::sqrt(Range(0.0f, 1.0f));
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

Random& Random::Global() {
    static Random global;
    return global;
}

} // namespace jm
