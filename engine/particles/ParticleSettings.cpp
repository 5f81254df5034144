/*
 * Samples authored ranges, curves and gradients; both Evaluate methods share one segment search,
 * then blend the two keys around t linearly.
 */
#include "engine/particles/ParticleSettings.h"

#include "engine/core/Random.h"

#include <algorithm>

namespace jm {

float ParticleRange::Pick(Random& random) const {
    // Equal ends return without drawing from random, so a constant setting does not advance the
    // sequence.
    return min == max ? min : random.Range(min, max);
}

namespace {

// Index of the last key at or before t, and the blend towards the next one.
template <typename Keys> std::pair<std::size_t, float> Segment(const Keys& keys, float t) {
    // Needs at least one key, which both callers check first.
    if (t <= keys.front().time) return {0, 0.0f};
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const float t0 = keys[i].time, t1 = keys[i + 1].time;
        // Keys at 0.2 and 0.6 with t = 0.3 give index 0 and blend 0.25.
        if (t < t1) return {i, t1 > t0 ? (t - t0) / (t1 - t0) : 0.0f};
    }
    return {keys.size() - 1, 0.0f};
}

} // namespace

float ParticleCurve::Evaluate(float t) const {
    if (keys.empty()) return 1.0f;
    const auto [i, f] = Segment(keys, t);
    if (i + 1 >= keys.size()) return keys[i].value;
    return keys[i].value + (keys[i + 1].value - keys[i].value) * f;
}

Color ParticleGradient::Evaluate(float t) const {
    if (keys.empty()) return Color::White();
    const auto [i, f] = Segment(keys, t);
    if (i + 1 >= keys.size()) return keys[i].color;
    return Lerp(keys[i].color, keys[i + 1].color, f);
}

} // namespace jm
