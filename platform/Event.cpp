/*
 * A flag under a mutex holds the state; the condition variable only tells waiters to look at it
 * again.
 */
#include "platform/Event.h"

#include <chrono>

namespace plat {

TWaitResult TEvent::WaitFor(std::uint32_t ATimeOut)
{
    std::unique_lock Guard(FLock);
    // The predicate is tested before sleeping and after each wake-up, so a spurious wake-up does
    // not end the wait.
    if (ATimeOut == INFINITE)
        FChanged.wait(Guard, [this] { return FSignaled; });
    else if (!FChanged.wait_for(Guard, std::chrono::milliseconds(ATimeOut),
                                [this] { return FSignaled; }))
        return TWaitResult::wrTimeout;
    return TWaitResult::wrSignaled;
}

void TEvent::SetEvent()
{
    {
        std::lock_guard Guard(FLock);
        if (FSignaled)
            return;   // already signalled: nobody is waiting to be woken
        FSignaled = true;
    }
    FChanged.notify_all();
}

void TEvent::ResetEvent()
{
    std::lock_guard Guard(FLock);
    FSignaled = false;
}

}  // namespace plat
