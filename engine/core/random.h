#pragma once
// The engine's one random generator: everything the game draws at random comes from here, so a
// seed replays a run exactly. Not thread-safe: main thread only.

#include <cstdint>

namespace eng::random {

void seed(uint64_t seed);
uint64_t currentSeed();

// A non-negative integer like C's rand() (0 .. 2^31 - 1).
int next();
// Uniform in [lo, hi] (inclusive).
int range(int lo, int hi);
// Uniform in [0, 1).
float unit();
// Uniform in [-1, 1).
float symmetric();

}  // namespace eng::random
