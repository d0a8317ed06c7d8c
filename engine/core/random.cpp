#include "engine/core/random.h"

namespace eng::random {
namespace {

// splitmix64-seeded xorshift64*: small, fast and identical on every platform.
uint64_t gSeed = 1;
uint64_t gState = 0x9E3779B97F4A7C15ull;

uint64_t splitmix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t next64() {
    gState ^= gState >> 12;
    gState ^= gState << 25;
    gState ^= gState >> 27;
    return gState * 0x2545F4914F6CDD1Dull;
}

struct Init {
    Init() { seed(1); }
} gInit;

}  // namespace

void seed(uint64_t s) {
    gSeed = s;
    gState = splitmix(s);
    if (gState == 0) gState = 0x9E3779B97F4A7C15ull;
}

uint64_t currentSeed() {
    return gSeed;
}

int next() {
    return static_cast<int>(next64() >> 33);
}

int range(int lo, int hi) {
    if (hi <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    // In 64 bits: over the whole int range the offset itself does not fit an int.
    return static_cast<int>(lo + static_cast<int64_t>(next64() % span));
}

float unit() {
    return static_cast<float>(next64() >> 40) / static_cast<float>(1ull << 24);
}

float symmetric() {
    return unit() * 2.0f - 1.0f;
}

}  // namespace eng::random
