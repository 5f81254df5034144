#pragma once
// Seedable random numbers. Random::Global() is the game's shared generator (seeded by --seed).

#include "engine/math/Math.h"

#include <cstdint>
#include <random>

namespace jm {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed) : engine_(seed) {}

    void Seed(std::uint64_t seed) { engine_.seed(seed); }
    // A float in [min, max], both ends included.
    float Range(float min, float max);
    // An integer in [min, max) (max excluded); min when max <= min.
    int Range(int min, int max);
    // A float in [0, 1], both ends included.
    float Value() { return Range(0.0f, 1.0f); }
    // A point inside the unit disc, uniformly distributed.
    Vector2 InsideUnitCircle();

    static Random& Global();

private:
    std::mt19937_64 engine_;
};

} // namespace jm
