// Helpers that keep tests from hanging: every wait has a generous guard and
// fails the test instead of blocking the run.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "platform/Thread.h"

namespace testutil {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Generous: only a hang, or a machine far slower than any we use, trips it.
inline constexpr auto CHangGuard = 20s;
// The same guard as a time-out for plat::TEvent::WaitFor.
inline constexpr auto CHangGuardMs = static_cast<std::uint32_t>(std::chrono::milliseconds(CHangGuard).count());

// Polls APredicate until it holds or AGuard passes; on the UI thread it keeps
// running queued Synchronize closures meanwhile.
template <class TPredicate>
bool WaitUntil(TPredicate APredicate, std::chrono::milliseconds AGuard = CHangGuard)
{
    const auto Deadline = TClock::now() + AGuard;
    while (!APredicate()) {
        if (TClock::now() > Deadline)
            return false;
        if (plat::TThread::IsMainThread())
            plat::TThread::CheckSynchronize(1);
        else
            std::this_thread::sleep_for(1ms);
    }
    return true;
}

inline std::chrono::milliseconds ElapsedMs(TClock::time_point AStart)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - AStart);
}

// Runs AAction on a helper thread and waits for it with a hang guard. When
// the guard trips the process aborts: a test that cannot finish must not
// leave the suite hanging, and the helper cannot be abandoned safely.
template <class TAction>
void RunGuarded(TAction AAction, const char* AWhat, std::chrono::milliseconds AGuard = CHangGuard)
{
    std::packaged_task<void()> Task(std::move(AAction));
    auto Done = Task.get_future();
    std::thread Runner(std::move(Task));
    if (Done.wait_for(AGuard) != std::future_status::ready) {
        ADD_FAILURE() << AWhat << " did not finish within the hang guard";
        std::fprintf(stderr, "hang: %s\n", AWhat);
        std::abort();
    }
    Runner.join();
    Done.get();
}

// Guards a blocking call that must stay on this thread (a UI-thread join,
// say): if the scope is still open when AGuard passes, the process aborts
// with a message instead of hanging the suite.
class TWatchdog {
public:
    explicit TWatchdog(const char* AWhat, std::chrono::milliseconds AGuard = CHangGuard)
        : FThread([this, AWhat, AGuard] {
              std::unique_lock Guard(FLock);
              if (!FDone.wait_for(Guard, AGuard, [this] { return FFinished; })) {
                  std::fprintf(stderr, "hang: %s did not finish within the hang guard\n", AWhat);
                  std::abort();
              }
          })
    {
    }
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;
    ~TWatchdog()
    {
        {
            std::lock_guard Guard(FLock);
            FFinished = true;
        }
        FDone.notify_one();
        FThread.join();
    }

private:
    std::mutex FLock;
    std::condition_variable FDone;
    bool FFinished = false;   // guarded by FLock
    std::thread FThread;      // last: starts once the fields above exist
};

}  // namespace testutil
