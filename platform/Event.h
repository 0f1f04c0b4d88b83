// TEvent: a manual-reset event. Once set it stays signalled, releasing every
// waiter, until somebody resets it. All members are thread-safe; the event
// must outlive every waiter. Everything a thread wrote before SetEvent is
// visible to a thread whose WaitFor returns wrSignaled because of that set.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

enum class TWaitResult { wrSignaled, wrTimeout };

class TEvent {
public:
    explicit TEvent(bool AInitialState = false) : FSignaled(AInitialState) {}
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    // Waits until the event is signalled or ATimeOut ms have passed; INFINITE
    // waits without limit, 0 only tests.
    TWaitResult WaitFor(std::uint32_t ATimeOut = INFINITE);
    void SetEvent();
    void ResetEvent();

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FSignaled;   // guarded by FLock
};

}  // namespace plat
