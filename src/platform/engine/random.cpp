// Distributions over the one generator. Written by hand so that a seed gives the same values
// with any standard library (the standard distributions may differ between them).
#include "platform/engine/random.h"

#include <chrono>

namespace contrail {

void Random::setSeed(std::uint64_t seed) {
    seed_ = seed;
    rng_.seed(seed);
}

std::uint64_t Random::clockSeed() {
    return static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

int Random::between(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do r = rng_();
    while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

float Random::between(float min, float max) {
    double unit = static_cast<double>(rng_() >> 11) / static_cast<double>((1ULL << 53) - 1);
    return static_cast<float>(min + (static_cast<double>(max) - min) * unit);
}

}  // namespace contrail
