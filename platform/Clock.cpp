/*
 * Wraps the standard steady clock and thread sleep, keeping no state.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace plat {

std::uint32_t GetTickCount() noexcept
{
    const auto Now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the count modulo 2^32: 4294967297 ms reads as 1.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Now).count());
}

void Sleep(std::uint32_t AMilliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds));
}

}  // namespace plat
