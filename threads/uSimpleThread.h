// TSimpleThread: a long-lived worker thread that parks on an event and, each
// time a procedure is posted to it, runs that procedure once on its own
// thread and parks again.
//
// Threads: ExeProcInThread, StartThread and StopThread may be called from any
// thread, the worker itself included; SleepExceptStopped is meant for code
// running on the worker. Posts coalesce: posting twice before the worker
// wakes runs the last procedure once; a post that lands while a procedure
// runs makes the worker run the slot once more afterwards. The slot is kept
// after a run: every wake-up runs whatever the slot holds. Everything the
// poster wrote before ExeProcInThread is visible to the procedure when it
// runs for that post.
//
// Lifetime: create with plat::New, free with plat::Free. Freeing sets the
// stop flag, terminates, wakes and joins the thread (a running procedure may
// finish first). Events (OnStatusMsg, OnDebugMsg) are assigned before the
// thread is used and must not change while it may raise them.
//
// Failures: a std::exception thrown by a posted procedure is reported through
// OnDebugMsg and OnThreadProcErr and the thread carries on. Anything else
// thrown by a procedure, and any exception from the hooks, ends the body; it
// is kept as the thread's FatalException.
//
// AllowedActiveX: on Windows the thread initialises COM for itself
// (CoInitialize) before its body and uninitialises it on every way out, so
// the procedures posted to it may use COM objects. Subclasses that override
// Execute must call this class's Execute to keep that.
// On Linux there is no COM: the flag does nothing there.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Event.h"
#include "platform/Method.h"
#include "platform/Thread.h"

using TOnStatusMsg = plat::TMethod<void(const std::string& AMsg)>;

class TSimpleThread : public plat::TThread {
public:
    using TSimpleProc = void (*)();
    using TObjectProc = plat::TMethod<void()>;
    using TAnonymousProc = std::function<void()>;
    enum class TProcKind : std::uint8_t { pkSimple = 0, pkObject = 1, pkAnonymous = 2 };

    explicit TSimpleThread(bool AAllowedActiveX = false);
    ~TSimpleThread() override;

    void BeforeDestruction() override;

    void ExeProcInThread(TSimpleProc AProc);
    void ExeProcInThread(TObjectProc AProc);
    void ExeProcInThread(TAnonymousProc AProc);

    // Sleeps up to ATimeOut ms in slices of at most 50 ms, returning early
    // once WaitStop is set. The time left is a signed 32-bit value, so a
    // time-out of 2^31 ms or more returns at once.
    void SleepExceptStopped(std::uint32_t ATimeOut);

    virtual void StartThread();
    virtual void StopThread();
    bool WaitStop() const noexcept { return FWaitStop.load(std::memory_order_acquire); }
    bool AllowedActiveX() const noexcept { return FAllowedActiveX; }

    std::int32_t TagID = 0;
    TOnStatusMsg OnStatusMsg;   // offered to users; this class never raises it
    TOnStatusMsg OnDebugMsg;    // raised with the exception report

protected:
    virtual void OnThreadProcErr(const std::exception& E);
    virtual void BeforeExecute();
    virtual void PauseExecute();
    virtual void ProcessExecute();
    virtual void AfterExecute();

    void Execute() override;

private:
    void SelfStart();
    void DoExecute();
    void RunPostedProc();
    void DoOnException(const std::exception& E);
    void DoOnDebugMsg(const std::string& AMsg);
    void WaitThreadStop();

    std::mutex FProcLock;   // guards the four slot fields below
    TSimpleProc FGeneralProc = nullptr;
    TObjectProc FObjProc;
    std::shared_ptr<const TAnonymousProc> FAnoProc;   // the closure, shared with a running copy
    TProcKind FProcKind = TProcKind::pkSimple;

    const bool FAllowedActiveX;
    plat::TEvent FEvent{false};
    std::atomic<bool> FWaitStop{false};
};
