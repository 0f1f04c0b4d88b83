// TJJMgt, the coordinator: owns a pool of workers and a pool of units (five and
// one hundred unless TJJMgtParams says otherwise), runs one batch (a run) at a
// time, hands units out on request, fails every 18th request on purpose, takes
// failed units back, writes progress lines through OnMsg and raises mtOK once
// per run when every unit is finished.
//
// Threads: create, StartWork and free on the UI thread; OnJJStatusTing runs on
// the workers. The unit list's lock guards the counters, the unit flags, the
// run number and the order of lines; a worker keeps it while OnMsg shows its
// lines. StartWork may wait for that lock on the UI thread (the wait keeps
// serving hand-overs) but not inside a hand-over closure: there it throws
// std::logic_error, since the worker that handed the closure over may hold
// the lock until it returns.
//
// Failures: a line that throws leaves the handler and parks its worker until
// the next run, but never loses a unit; a run that cannot finish (its last
// lines failed, or every worker has left it) ends with mtErr, once, with
// ErrorReason() saying why. Misuse: StartWork during a run throws
// std::logic_error. Create with plat::New, free with plat::Free: freeing stops
// and joins every worker before anything else goes away.
//
// Stopping: once freeing begins, no request gets a unit and every worker's
// stop flag is set (last to first) before the joins (last to first), so a
// worker finishes at most the report it is in and leaves its pause or work
// within one sleep slice; a stop is no failure and raises nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/Method.h"
#include "work/uJJApple.h"
#include "work/uJJObserver.h"
#include "work/uJJThread.h"
#include "work/uSimpleBase.h"

// The coordinator's own lines, and the one the front ends add for a run
// ended by mtErr (the reason, ErrorReason, follows it).
inline constexpr const char* CFailedLine = "模拟线程出错!";
inline constexpr const char* CPutBackLine = "出错数据已放回List";
inline constexpr const char* CAllDoneLine = "全部工作完成!";
inline const std::string CFailureRule(40, '*');
inline const std::string CSeparatorLine(60, '-');
inline constexpr const char* CRunAbortedPrefix = "运行出错中止:";
// "总工作量:100,已完成工作量:12,总执行次数:16"
std::string CountLine(std::int32_t AUnits, std::int32_t AFinished, std::int32_t ARequests);

class TJJMgt;
using TOnMgtStatus = plat::TMethod<void(TJJMgt* Sender, TMgtStatus AStatus)>;

// The numbers a run is made of. The defaults are the designed ones, which the
// window always uses; the terminal program lets a reader change them.
struct TJJMgtParams {
    std::int32_t Workers = 5;
    std::int32_t Units = 100;
    std::int32_t FailEvery = 18;   // a request that gets a unit fails when the count is a multiple; 0: never
    std::uint32_t PauseMs = CJJPauseMs;   // each worker's pause between cycles
    std::uint32_t WorkMs = 0;             // blocking time of the work on each unit, after the sum

    // Bounds that keep a run finite and its memory modest.
    static constexpr std::int32_t CMaxWorkers = 256;
    static constexpr std::int32_t CMaxUnits = 1'000'000;
    static constexpr std::uint32_t CMaxPauseMs = 60'000;
    static constexpr std::uint32_t CMaxWorkMs = 60'000;

    // Why these numbers cannot make a run, or nothing when they can.
    std::optional<std::string> Problem() const;
    // A period of 1 would fail every request that gets a unit, so no run
    // would end: 0 (never) or at least 2.
    static constexpr bool FailEveryAllowed(std::int32_t AFailEvery) noexcept
    {
        return AFailEvery == 0 || AFailEvery >= 2;
    }

    bool operator==(const TJJMgtParams&) const = default;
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

    // Who hears what the run does (see uJJObserver.h); null: nobody. UI
    // thread, before the first StartWork (std::logic_error after it).
    void SetObserver(std::shared_ptr<TJJObserver> AObserver);
    const std::shared_ptr<TJJObserver>& Observer() const noexcept { return FObserver; }

    // The handler plugged into every worker's OnJJStatus.
    void OnJJStatusTing(TJJThread* Sender, TJJStatus AStatus);
    void DispSpliteLine();

    TOnMgtStatus OnMgtStatus;

    // The pools, for a front end that plugs into each worker (TJJFrontEnd
    // watches their fault reports) and for inspection between runs; lock the
    // unit list to read it while workers may still be winding down.
    TJJAppleList& JJAppleList() noexcept { return *FJJAppleList; }
    TJJThreadList& JJThreadList() noexcept { return *FJJThreadList; }

protected:
    void DoOnMgtStatus(TMgtStatus AStatus);
    // Every line goes to OnMsg's receiver, announced to the observer as the
    // holding worker's hand-over.
    void DoOnMsg(const std::string& AMsg) override;

private:
    // All of these run with the unit list's lock held.
    void HandleStatus(TJJThread* Sender, TJJStatus AStatus);
    void ShowFinished(const TJJApple* AApple);
    TJJRunStats CurrentStats() const noexcept { return {FWorkTimes, FWorkOKCount, FFailures}; }
    void HandlerFailed(TJJThread* Sender, TJJStatus AStatus);
    void WorkerLeft(const TJJThread* Sender, const std::string& ACause);
    // No unit while stopping; otherwise the first free one, now selected.
    TJJApple* HandOutUnit();
    void EndRun(const TJJThread* Sender, TMgtStatus AStatus, const std::string& AReason);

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

    std::unique_ptr<TJJThreadList> FJJThreadList;
    std::unique_ptr<TJJAppleList> FJJAppleList;
    std::atomic<bool> FRunActive{false};   // from StartWork until mtOK or mtErr
    std::atomic<bool> FStopping{false};    // set once, when freeing begins
    // Set before the first run, then only read (by the workers too).
    std::shared_ptr<TJJObserver> FObserver;
};
