// Millisecond tick counter and sleep call. Both are thread-safe.
//
// GetTickCount counts milliseconds of a monotonic clock in 32 bits and wraps
// after about 49.7 days: subtract two readings in unsigned arithmetic.
#pragma once

#include <cstdint>

namespace plat {

std::uint32_t GetTickCount() noexcept;
void Sleep(std::uint32_t AMilliseconds);

}  // namespace plat
