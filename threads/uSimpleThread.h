// TSimpleThread: a long-lived worker thread that parks on an event and, each
// time a procedure is posted to it (ExeProcInThread), runs the procedure in
// its slot once on its own thread and parks again. docs/design.md, "Worker
// threads", has the design.
//
// Threads: ExeProcInThread, StartThread and StopThread from any thread, the
// worker included; SleepExceptStopped on the worker. Posts coalesce: the last
// procedure posted runs, and a post during a run makes it run once more. What
// the poster wrote before posting is visible to that run.
// Ownership: create with plat::New, free with plat::Free, which stops, wakes
// and joins the thread. Assign OnStatusMsg and OnDebugMsg before use.
// Failures: a std::exception from a procedure goes to OnDebugMsg and
// OnThreadProcErr and the thread carries on; anything else ends the body
// (FatalException). AllowedActiveX makes the body a COM apartment on Windows
// (an Execute override calls this class's Execute) and does nothing on Linux.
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
