#pragma once
// Hashed value noise for generated textures: the same inputs give the same values on every
// machine and run (integer hashing, no random state).

#include <cstdint>

namespace jm::noise {

// A well-mixed 32-bit hash of x.
std::uint32_t Hash(std::uint32_t x);
// A value in 0..1 for the lattice point (a, b) and the seed.
float Hash01(int a, int b, int seed);
// Smooth value noise on an integer lattice, 0..1; with periodY > 0 it repeats every periodY cells
// in y (exactly: the lattice values wrap).
float Noise(float x, float y, int periodY, int seed);
// Two octaves of Noise (the second at twice the frequency keeps the period), 0..1.
float Fbm(float x, float y, int periodY, int seed);

} // namespace jm::noise
