#pragma once
// One step of a 64-bit hash that folds values into a running seed, well mixed (the
// MurmurHash3 finaliser over the seed combined with the value), for hashes of our own keys.
#include <cstdint>

namespace formloom {

inline std::uint64_t hashMix(std::uint64_t seed, std::uint64_t value)
{
    std::uint64_t h = seed ^ (value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

} // namespace formloom
