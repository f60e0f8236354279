// The one random source of the game. Every random choice goes through it, so a run seeded the
// same way plays the same way.
#pragma once

#include <cstdint>
#include <random>

namespace contrail {

class Random {
  public:
    static void setSeed(std::uint64_t seed);
    static std::uint64_t seed() { return seed_; }
    // A seed from the clock, for runs that were given none.
    static std::uint64_t clockSeed();

    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int between(int minInclusive, int maxExclusive);
    // A float in [min, max].
    static float between(float min, float max);
    // A float in [0, 1].
    static float unit() { return between(0.0f, 1.0f); }

  private:
    static inline std::uint64_t seed_ = 0;
    static inline std::mt19937_64 rng_{0};
};

}  // namespace contrail
