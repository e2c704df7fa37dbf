#pragma once
// Random values for the cross-checks against libprotobuf, weighted towards
// the values whose encoding rules are sharpest.

#include <bit>
#include <cstdint>
#include <random>

namespace vessamar::test {

// Mostly zeros, signed zeros and NaNs; otherwise any bit pattern.
inline float random_float(std::mt19937_64& rng) {
  const auto bits = static_cast<std::uint32_t>(rng());
  switch (rng() % 6) {
    case 0: return 0.0f;
    case 1: return -0.0f;
    case 2: return std::bit_cast<float>(0x7F800000u | (bits & 0x807FFFFFu) | 1u);  // NaN
    default: return std::bit_cast<float>(bits);
  }
}

}  // namespace vessamar::test
