#include "platform/Monitor.h"

namespace plat {

void TMonitor::Enter()
{
    const auto Me = std::this_thread::get_id();
    if (FOwner.load(std::memory_order_relaxed) == Me) {
        ++FDepth;
        return;
    }
    FMutex.lock();
    FOwner.store(Me, std::memory_order_relaxed);
    FDepth = 1;
}

void TMonitor::Exit()
{
    if (!HeldByCurrentThread())
        throw ELockError("TMonitor::Exit: the calling thread does not hold the lock");
    if (--FDepth == 0) {
        FOwner.store(std::thread::id{}, std::memory_order_relaxed);
        FMutex.unlock();
    }
}

bool TMonitor::HeldByCurrentThread() const noexcept
{
    // Only this thread can store its own id, so a relaxed read is exact here.
    return FOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}  // namespace plat
