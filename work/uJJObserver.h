// TJJObserver: what a coordinator (TJJMgt) announces about its runs, for
// whoever watches them: a recorder, a live view, a trace. The coordinator
// knows nothing of who listens; without an observer each announcement costs
// it one null check.
//
// Threads and order: a worker's status callback announces, on that worker,
// StatusBegin (before it waits for the lock), Locked, then under the lock
// UnitFailed, HandOverBegin/HandOverEnd around every line or end signal it
// hands to the UI thread, RunEnded, and Unlocking, and after the release
// StatusEnd. RunStarted comes on the UI thread from StartWork, under the
// lock. UiBegin/UiEnd come from a front end (front/uJJFrontEnd) on the UI
// thread around each closure it runs there for a worker, and UiLine between
// them when the closure has shown a line: the number its host gave it.
//
// Announcements made under the lock hold up every worker: an observer does
// little, never blocks on anything a worker may hold and never throws.
// Lifetime: shared with the coordinator (TJJMgt::SetObserver, before the first
// run), so it may outlive it.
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
