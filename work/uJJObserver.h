// TJJObserver: what a coordinator (TJJMgt) announces about its runs to
// whoever watches them (the recorder in trace/, a live view). Without an
// observer each announcement costs the coordinator one null check.
//
// Threads and order: on the reporting worker, StatusBegin (before it waits
// for the lock), Locked, then under the lock UnitFailed, HandOverBegin/End
// around each line, RunEnded before the end signal's HandOverBegin/End, and
// Unlocking; StatusEnd after the release. RunStarted comes from StartWork on
// the UI thread, under the lock; UiBegin/UiEnd from a front end
// (front/uJJFrontEnd) on the UI thread around each closure it runs for a
// worker, with UiLine between them when the closure showed a line. Misuse:
// calls under the lock hold up every worker, so an observer does little,
// never blocks on what a worker may hold, never throws.
// Lifetime: shared with the coordinator (SetObserver, before the first run),
// so it may outlive it.
#pragma once

#include <cstdint>

#include "work/uJJThread.h"

enum class TMgtStatus : std::uint8_t { mtOK, mtErr };

// The counters of one run, as the coordinator keeps them.
struct TJJRunStats {
    std::int32_t Requests = 0;   // unit requests, served or not
    std::int32_t Finished = 0;   // units finished
    std::int32_t Failures = 0;   // forced failures
};

class TJJObserver {
public:
    virtual ~TJJObserver() = default;

    // AWorker is the reporting worker's Index.
    virtual void StatusBegin(std::int32_t AWorker, TJJStatus AStatus) noexcept = 0;
    // ARun: the run current when the lock was taken, counted from 1.
    virtual void Locked(std::int32_t AWorker, std::uint32_t ARun) noexcept = 0;
    // A forced failure has put AUnit back.
    virtual void UnitFailed(std::int32_t AWorker, const TJJApple& AUnit) noexcept = 0;
    virtual void HandOverBegin(std::int32_t AWorker) noexcept = 0;
    virtual void HandOverEnd(std::int32_t AWorker) noexcept = 0;
    // The run ended; AStats are its final counters.
    virtual void RunEnded(std::int32_t AWorker, std::uint32_t ARun, TMgtStatus AStatus,
                          const TJJRunStats& AStats) noexcept = 0;
    // About to release the lock. AUnit: the unit the worker holds now (after
    // jsGetData), or null; AStopped: the worker was told to stop; AStats: the
    // current run's counters.
    virtual void Unlocking(std::int32_t AWorker, const TJJApple* AUnit, bool AStopped,
                           const TJJRunStats& AStats) noexcept = 0;
    virtual void StatusEnd(std::int32_t AWorker) noexcept = 0;

    // AUnits: the coordinator's units, reset and shuffled for the run.
    virtual void RunStarted(std::uint32_t ARun, const TJJAppleList& AUnits) noexcept = 0;
    virtual void UiBegin() noexcept = 0;
    // The closure in progress on the UI thread showed the host's line ALine
    // (the console's output line, the window's log line); ignored outside a
    // closure.
    virtual void UiLine(std::int64_t ALine) noexcept = 0;
    virtual void UiEnd() noexcept = 0;
};
