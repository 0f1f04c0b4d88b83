/*
 * One 64-bit Mersenne Twister serves every caller; drawing and reseeding both reach it through
 * Generator() and hold its lock.
 */
#include "platform/Random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace plat {
namespace {

struct TGenerator {
    std::mutex Lock;
    std::mt19937_64 Engine;   // guarded by Lock

    TGenerator() { Reseed(ClockSeed()); }

    static std::uint64_t ClockSeed()
    {
        return static_cast<std::uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
    }
    // Takes no lock itself: callers hold Lock, except the constructor, which runs before the
    // object is shared.
    void Reseed(std::uint64_t ASeed) { Engine.seed(ASeed); }
};

TGenerator& Generator()
{
    // Built on first use; the language makes that initialisation thread-safe.
    static TGenerator Instance;
    return Instance;
}

}  // namespace

std::int32_t Random(std::int32_t ARange)
{
    if (ARange <= 0)
        return 0;
    auto& G = Generator();
    // Both bounds are inclusive, so ARange 6 gives 0..5.
    std::uniform_int_distribution<std::int32_t> Dist(0, ARange - 1);
    std::lock_guard Guard(G.Lock);
    return Dist(G.Engine);
}

void Randomize()
{
    auto& G = Generator();
    std::lock_guard Guard(G.Lock);
    G.Reseed(TGenerator::ClockSeed());
}

void RandSeed(std::uint64_t ASeed)
{
    auto& G = Generator();
    std::lock_guard Guard(G.Lock);
    G.Reseed(ASeed);
}

}  // namespace plat
