// TThread: a thread object whose body (Execute) runs on its own std::thread,
// and the hand-over of closures to the UI thread.
//
// Lifetime: create with plat::New, free with plat::Free. The body starts after
// the most-derived constructor and must have returned before the most-derived
// destructor starts (this base terminates and joins in BeforeDestruction);
// destroying a thread whose body still runs aborts. Whatever escapes Execute
// is kept as FatalException, never passed to std::terminate.
//
// The UI thread is the one that started the program, unless SetMainThread
// names another. Synchronize from any other thread queues the closure, wakes
// the UI thread (SetWakeMainThreadHook) and returns once CheckSynchronize has
// run it there, rethrowing its exception; what the caller wrote before is
// visible to the closure, and what the closure wrote is visible after. WaitFor
// on the UI thread keeps running queued closures. A wake hook must not throw.
// Queue is Synchronize without the wait: the closure joins the same queue, in
// the same order, and the caller goes on at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Object.h"

namespace plat {

class TThread : public TObject {
public:
    using TSyncProc = std::function<void()>;

    TThread() = default;
    ~TThread() override;

    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Sets the cooperative Terminated flag; the body decides when to look.
    void Terminate() noexcept { FTerminated.store(true, std::memory_order_release); }
    bool Terminated() const noexcept { return FTerminated.load(std::memory_order_acquire); }

    // Blocks until the body has returned and joins it. On the UI thread it
    // runs queued Synchronize closures meanwhile. Calling it from the
    // thread's own body throws std::logic_error. Safe to call more than once.
    void WaitFor();

    bool Finished() const noexcept { return FFinished.load(std::memory_order_acquire); }
    // Whatever escaped Execute; null while running and after a clean end.
    std::exception_ptr FatalException() const;
    std::thread::id ThreadID() const noexcept { return FThreadID.load(std::memory_order_acquire); }

    static void Synchronize(const TSyncProc& AProc);
    // Queues a copy of AProc to run on the UI thread, after every closure
    // queued before it, and returns without waiting; on the UI thread too,
    // where it runs at the next CheckSynchronize. Nobody hears of an exception from AProc: a
    // closure that may fail catches its own. A closure still queued when the
    // program ends is never run.
    static void Queue(TSyncProc AProc);
    // Runs every queued closure; UI thread only (std::logic_error elsewhere).
    // With ATimeOut > 0 it first waits up to ATimeOut ms (INFINITE: without
    // limit) for a closure to arrive or for WakeMainThread. Returns whether
    // any closure ran.
    static bool CheckSynchronize(std::uint32_t ATimeOut = 0);
    // The same with a wait of AWait (microseconds and up): lets the UI
    // thread wait briefly for the next request of a burst on the queue's own
    // signal, which is cheaper than being woken through its event loop.
    // Returns as soon as a closure has run or WakeMainThread was called.
    // Like every timed wait here, its first 20 µs are spent awake (spinning
    // on a flag, where the machine has more than one core) and only the rest
    // asleep: a burst's next request comes sooner than a sleep and a
    // wake-up would take.
    static bool CheckSynchronizeFor(std::chrono::microseconds AWait);
    // Called by Synchronize after queuing, from the calling worker, so that
    // the UI layer can schedule CheckSynchronize on its event loop. The
    // hook must be cheap and thread-safe. An empty function removes it.
    static void SetWakeMainThreadHook(std::function<void()> AHook);
    // Ends a waiting CheckSynchronize early, from any thread.
    static void WakeMainThread();
    // True while the calling thread runs a closure that CheckSynchronize
    // took from the queue (a hand-over from another thread); always false
    // off the UI thread. Code that must not wait for a worker uses it to
    // refuse, since that worker may be the one waiting for this closure.
    static bool InHandOver() noexcept;
    static bool IsMainThread() noexcept;
    // For a program whose UI thread is not the one that started it (a
    // benchmark runner's thread, say).
    static void SetMainThread(std::thread::id AThread) noexcept;

protected:
    // The thread body.
    virtual void Execute() = 0;

private:
    void Run() noexcept;

    std::thread FThread;   // started in AfterConstruction, joined under FJoinLock
    std::mutex FJoinLock;
    std::atomic<std::thread::id> FThreadID{};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    // Written by the body before FFinished is set; read after.
    std::exception_ptr FFatalException;
};

}  // namespace plat
