#include "platform/Monitor.h"

#include "platform/Event.h"
#include "platform/Finally.h"
#include "platform/Thread.h"

namespace plat {

void TMonitor::Enter()
{
    const auto Me = std::this_thread::get_id();
    if (FOwner.load(std::memory_order_relaxed) == Me) {
        ++FDepth;
        return;
    }
    if (TThread::IsMainThread()) {
        TakeServingHandOvers();
    } else {
        std::unique_lock Guard(FStateLock);
        FReleased.wait(Guard, [this] { return !FHeld; });
        FHeld = true;
    }
    FOwner.store(Me, std::memory_order_relaxed);
    FDepth = 1;
}

void TMonitor::TakeServingHandOvers()
{
    std::unique_lock Guard(FStateLock);
    if (!FHeld) {
        FHeld = true;
        return;
    }
    // Set under the same lock that Exit reads it with, so a release between
    // the test and the wait below still wakes the UI thread.
    FUiWaiting = true;
    const auto Clear = Finally([&] {
        if (!Guard.owns_lock())
            Guard.lock();
        FUiWaiting = false;
    });
    while (FHeld) {
        Guard.unlock();
        // Returns when a closure arrives (and has run) or when Exit wakes it.
        TThread::CheckSynchronize(INFINITE);
        Guard.lock();
    }
    FHeld = true;
}

void TMonitor::Exit()
{
    if (!HeldByCurrentThread())
        throw ELockError("TMonitor::Exit: the calling thread does not hold the lock");
    if (--FDepth > 0)
        return;
    FOwner.store(std::thread::id{}, std::memory_order_relaxed);
    bool WakeUi = false;
    {
        std::lock_guard Guard(FStateLock);
        FHeld = false;
        WakeUi = FUiWaiting;
    }
    FReleased.notify_one();
    if (WakeUi)
        TThread::WakeMainThread();
}

bool TMonitor::HeldByCurrentThread() const noexcept
{
    // Only this thread can store its own id, so a relaxed read is exact here.
    return FOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}  // namespace plat
