// TJJMgt, the coordinator: owns a pool of workers and a pool of units (five and
// one hundred unless TJJMgtParams says otherwise), runs one batch (a run) at a
// time, hands units out on request, fails every 18th request on purpose, takes
// failed units back, writes progress lines through OnMsg and raises mtOK once
// per run when every unit is finished.
//
// Threads: create, StartWork and free on the UI thread; OnJJStatusTing runs on
// the workers. The unit list's lock guards the counters, the unit flags, the
// run number and the order of lines; a worker keeps it while OnMsg shows its
// lines, so the thread that serves OnMsg (the UI thread) waits for that lock
// only through plat::TMonitor's UI-thread enter, which keeps serving
// hand-overs. StartWork from UI-thread code that is not inside a hand-over
// closure (a click, a timer, a loop that saw RunActive() turn false while the
// end-of-run hand-over is still pending) therefore completes. StartWork from
// inside a hand-over closure (the end-of-run one, or any line's) cannot: the
// worker that handed the closure over may hold the lock until the closure
// returns, so it throws std::logic_error instead of deadlocking.
//
// Failures: a line that throws (OnMsg or anything behind it) leaves the
// handler and reaches the worker's exception report; that worker parks until
// the next StartWork. The unit's state and the counters change before the
// first line of a status, so a failed line never loses a unit. A run never
// hangs silently: if the last unit's lines fail, or if every worker has left
// the run (stopped for want of a unit, or parked by an exception) while units
// are unfinished, the run ends with mtErr instead of mtOK: RunActive() turns
// false, ErrorReason() says why, and OnMgtStatus is raised with mtErr, on the
// worker, under the lock, once. With nothing throwing, mtErr never comes.
//
// Misuse: StartWork while a run is active throws std::logic_error. OnMsg and
// OnMgtStatus are assigned before the first StartWork and not changed while
// a run is active. Create with plat::New, free with plat::Free: freeing stops
// and joins every worker (a UI-thread join keeps serving their hand-overs)
// before anything else goes away.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Method.h"
#include "work/uJJApple.h"
#include "work/uJJThread.h"
#include "work/uJJTrace.h"
#include "work/uSimpleBase.h"

enum class TMgtStatus : std::uint8_t { mtOK, mtErr };

// How the front ends begin the line that reports a run ended by mtErr; the
// reason (ErrorReason) follows.
inline constexpr const char* CRunAbortedPrefix = "运行出错中止:";

class TJJMgt;
using TOnMgtStatus = plat::TMethod<void(TJJMgt* Sender, TMgtStatus AStatus)>;

// The numbers a run is made of. The defaults are the designed ones, which the
// window always uses; the terminal program lets a reader change them.
struct TJJMgtParams {
    std::int32_t Workers = 5;
    std::int32_t Units = 100;
    std::int32_t FailEvery = 18;   // a request that gets a unit fails when the count is a multiple; 0: never
    std::uint32_t PauseMs = 100;   // each worker's pause between cycles

    // Bounds that keep a run finite and its memory modest.
    static constexpr std::int32_t CMaxWorkers = 256;
    static constexpr std::int32_t CMaxUnits = 1'000'000;
    static constexpr std::uint32_t CMaxPauseMs = 60'000;

    // Why these numbers cannot make a run, or nothing when they can.
    std::optional<std::string> Problem() const;
};

// The counters of the current (or last) run.
struct TJJRunStats {
    std::int32_t Requests = 0;   // unit requests, served or not
    std::int32_t Finished = 0;   // units finished
    std::int32_t Failures = 0;   // forced failures
};

class TJJMgt : public TSimpleBase {
public:
    // Throws std::invalid_argument with AParams.Problem() when the numbers
    // cannot make a run.
    explicit TJJMgt(const TJJMgtParams& AParams = {});
    ~TJJMgt() override;

    void BeforeDestruction() override;

    // Starts a run: counters to zero, every unit reset and the order shuffled,
    // every worker restarted. UI thread, between runs only, never inside a
    // hand-over closure (std::logic_error). Throws std::runtime_error, with
    // no run started, when every worker's thread has ended (a handler
    // exception that is not a std::exception ends a worker's thread).
    void StartWork();
    bool RunActive() const noexcept { return FRunActive.load(std::memory_order_acquire); }
    const TJJMgtParams& Params() const noexcept { return FParams; }
    // Take the unit list's lock (re-entrant), so they may be called from the
    // OnMgtStatus handler, which runs with that lock held, and between runs.
    TJJRunStats Stats() const;
    // Why the current or last run ended with mtErr, on one line; empty
    // otherwise.
    std::string ErrorReason() const;

    // Starts recording what the workers do (see uJJTrace.h) and returns the
    // recorder, which the caller may keep past this object. UI thread,
    // before the first StartWork (std::logic_error after it); a second call
    // returns the same recorder. Not recording costs one null check per
    // callback.
    std::shared_ptr<TJJRecorder> Record();
    TJJRecorder* Recorder() const noexcept { return FRecorder.get(); }

    // The handler plugged into every worker's OnJJStatus.
    void OnJJStatusTing(TJJThread* Sender, TJJStatus AStatus);
    void DispSpliteLine();

    TOnMgtStatus OnMgtStatus;

    // For inspection between runs. Lock the unit list to read it while
    // workers may still be winding down.
    TJJAppleList& JJAppleList() noexcept { return *FJJAppleList; }
    TJJThreadList& JJThreadList() noexcept { return *FJJThreadList; }

protected:
    void DoOnMgtStatus(TMgtStatus AStatus);
    // Every line is a hand-over to the UI thread; the recorder times it.
    void DoOnMsg(const std::string& AMsg) override;

private:
    // All of these run with the unit list's lock held.
    void HandleStatus(TJJThread* Sender, TJJStatus AStatus);
    void ShowFinished(const TJJApple* AApple);
    void HandlerFailed(TJJThread* Sender, TJJStatus AStatus);
    void WorkerLeft(TJJThread* Sender, const std::string& ACause);
    void EndRun(TMgtStatus AStatus, const std::string& AReason);

    const TJJMgtParams FParams;
    // Guarded by FJJAppleList's lock.
    std::int32_t FWorkTimes = 0;     // unit requests this run, served or not
    std::int32_t FWorkOKCount = 0;   // units finished this run
    std::int32_t FFailures = 0;      // forced failures this run
    std::uint32_t FRunID = 0;        // counts runs; tags requests with their run (written by the UI thread only)
    std::map<const TJJThread*, std::uint32_t> FRequestRun;   // run of each worker's last request
    std::set<const TJJThread*> FCycling;        // workers still cycling in this run
    std::set<const TJJThread*> FEndedWorkers;   // workers whose thread a handler exception ended
    std::string FErrReason;                     // why this run ended with mtErr
    // Every unit before this position in the list is selected: the scan for
    // a free unit starts here. Lowered when a failed unit goes back.
    std::int32_t FFirstFree = 0;
    std::vector<std::int32_t> FHandedAt;   // list position of each worker's unit, by Index

    std::unique_ptr<TJJThreadList> FJJThreadList;
    std::unique_ptr<TJJAppleList> FJJAppleList;
    std::atomic<bool> FRunActive{false};   // from StartWork until mtOK or mtErr
    // Set before the first run, then only read (by the workers too).
    std::shared_ptr<TJJRecorder> FRecorder;
};
