// The process-wide pseudo-random generator. Thread-safe: one mutex guards the
// generator state. It is seeded from the clock when the program starts.
#pragma once

#include <cstdint>

namespace plat {

// Uniform in 0..ARange-1; 0 when ARange <= 0.
std::int32_t Random(std::int32_t ARange);
// Reseeds the generator from the clock.
void Randomize();
// Reseeds the generator with a fixed value, for repeatable sequences.
void RandSeed(std::uint64_t ASeed);

}  // namespace plat
