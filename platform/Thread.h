// TThread: a thread object whose body (Execute) runs on its own std::thread,
// and the hand-over of closures to the UI (main) thread.
//
// Lifetime: create with plat::New and free with plat::Free. The body starts in
// AfterConstruction, after the most-derived constructor has finished; it must
// have returned before the most-derived destructor starts, so a subclass
// whose body waits for something stops it in BeforeDestruction (this base
// calls Terminate and WaitFor there as a default). Destroying a TThread whose
// body still runs aborts the process with a message: that is always a bug.
//
// Whatever escapes Execute is caught and kept as FatalException; nothing
// reaches std::terminate.
//
// The UI thread is the thread that started the program (the one that ran
// static initialisation), unless SetMainThread names another.
// Synchronize(closure) from any other thread queues the closure, wakes the
// UI thread through the hook installed with SetWakeMainThreadHook, and blocks
// until the UI thread has run it in CheckSynchronize; an exception the
// closure throws is thrown again in the caller. On the UI thread it runs the
// closure at once. WaitFor on the UI thread keeps running queued closures
// while it waits, so a worker blocked in Synchronize cannot deadlock a join.
// Everything the caller wrote before Synchronize is visible to the closure,
// and everything the closure wrote is visible to the caller once
// Synchronize returns.
//
// The wake hook should not throw. If it does, Synchronize takes its request
// back out of the queue and throws the hook's exception, the closure never
// having run; if the UI thread had already taken the request, Synchronize
// waits for the closure as usual and the hook's exception is dropped.
#pragma once

#include <atomic>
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
    // Runs every queued closure; UI thread only (std::logic_error elsewhere).
    // With ATimeOut > 0 it first waits up to ATimeOut ms (INFINITE: without
    // limit) for a closure to arrive or for WakeMainThread. Returns whether
    // any closure ran.
    static bool CheckSynchronize(std::uint32_t ATimeOut = 0);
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
