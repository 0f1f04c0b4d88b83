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
// worker, with UiLine between them when the closure showed a line; a front
// end that queues its lines (the posted hand-over) says so with LinesPosted
// on the UI thread between runs, and calls RunEndShown in each run's end
// closure, after every line queued before it and the end itself. Misuse:
// calls under the lock hold up every worker, so an observer does little,
// never blocks on what a worker may hold, never throws.
// Lifetime: shared with the coordinator (SetObserver, before the first run),
// so it may outlive it.
//
// The scopes below make each announcement one line at the place it
// describes, as a trace macro does: the begin on construction, the end on
// destruction, on every way out, and nothing but a null check without an
// observer.
#pragma once

#include <cstdint>
#include <utility>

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

    // On AWorker's own thread, after its handler's lock was released: an
    // exception left the worker's cycle and was reported (OnDebugMsg); the
    // worker parks until it is started again. Raised by a front end that
    // watches the workers' reports (TJJFrontEnd::WatchFaults).
    virtual void WorkerFault(std::int32_t /*AWorker*/) noexcept {}

    // Under the lock, between HandOverBegin and HandOverEnd: a front end that
    // queues lines (front/uJJPostedLines) found its queue full, and AWorker
    // waits for the UI thread to make room.
    virtual void RoomWaitBegin(std::int32_t /*AWorker*/) noexcept {}
    virtual void RoomWaitEnd(std::int32_t /*AWorker*/) noexcept {}

    // On the UI thread, between runs (and when a front end starts watching
    // this observer): whether the front end queues its lines from the next
    // run on (the posted hand-over). While it does, the UI thread may still
    // be showing a run's lines after the coordinator raised its end, and the
    // front end calls RunEndShown once it has caught up.
    virtual void LinesPosted(bool /*APosted*/) noexcept {}
    // On the UI thread, inside the closure that shows the run's end, after
    // every line queued before the end and the end itself were shown: the
    // moment the run's end reached the user. Posted hand-over only.
    virtual void RunEndShown() noexcept {}
};

// A status callback of AWorker: StatusBegin now, StatusEnd when it ends.
// Made before the lock is waited for, so it ends after the release.
class TJJStatusScope {
public:
    TJJStatusScope(TJJObserver* AObserver, std::int32_t AWorker, TJJStatus AStatus) noexcept
        : FObserver(AObserver), FWorker(AWorker)
    {
        if (FObserver != nullptr)
            FObserver->StatusBegin(FWorker, AStatus);
    }
    ~TJJStatusScope()
    {
        if (FObserver != nullptr)
            FObserver->StatusEnd(FWorker);
    }
    TJJStatusScope(const TJJStatusScope&) = delete;
    TJJStatusScope& operator=(const TJJStatusScope&) = delete;

private:
    TJJObserver* const FObserver;
    const std::int32_t FWorker;
};

// What a worker leaves the lock with, for TJJObserver::Unlocking.
struct TJJUnlocking {
    const TJJApple* Unit = nullptr;
    bool Stopped = false;
    TJJRunStats Stats;
};

// Which coordinator holds its lock for which worker on this thread, so that
// the hand-overs it makes meanwhile are announced as that worker's. Set only
// while an observer listens; read only by the scopes.
struct TJJHolder {
    const void* Owner = nullptr;
    std::int32_t Worker = -1;
};
inline thread_local TJJHolder tJJHolder;

// AWorker holds AOwner's lock: Locked now; Unlocking, with what AState()
// gives at that moment, when the scope ends, which must be before the lock
// is released. Hand-overs AOwner makes meanwhile on this thread are
// AWorker's (TJJHandOverScope).
template <class TState>
class TJJHoldScope {
public:
    TJJHoldScope(TJJObserver* AObserver, const void* AOwner, std::int32_t AWorker, std::uint32_t ARun,
                 TState AState) noexcept
        : FObserver(AObserver), FWorker(AWorker), FState(std::move(AState))
    {
        if (FObserver == nullptr)
            return;
        FOuter = tJJHolder;
        FObserver->Locked(FWorker, ARun);
        tJJHolder = {AOwner, FWorker};
    }
    ~TJJHoldScope()
    {
        if (FObserver == nullptr)
            return;
        tJJHolder = FOuter;
        const TJJUnlocking State = FState();
        FObserver->Unlocking(FWorker, State.Unit, State.Stopped, State.Stats);
    }
    TJJHoldScope(const TJJHoldScope&) = delete;
    TJJHoldScope& operator=(const TJJHoldScope&) = delete;

private:
    TJJObserver* const FObserver;
    const std::int32_t FWorker;
    TState FState;
    TJJHolder FOuter;
};

// A line or an end signal that AOwner hands to its receiver: announced as
// the holding worker's hand-over when AOwner holds its lock on this thread
// (TJJHoldScope); otherwise nothing. It only reports: the receiver does the
// handing over (front/uJJFrontEnd).
class TJJHandOverScope {
public:
    TJJHandOverScope(TJJObserver* AObserver, const void* AOwner) noexcept
        : FObserver(AObserver != nullptr && tJJHolder.Owner == AOwner ? AObserver : nullptr),
          FWorker(tJJHolder.Worker)
    {
        if (FObserver != nullptr)
            FObserver->HandOverBegin(FWorker);
    }
    ~TJJHandOverScope()
    {
        if (FObserver != nullptr)
            FObserver->HandOverEnd(FWorker);
    }
    TJJHandOverScope(const TJJHandOverScope&) = delete;
    TJJHandOverScope& operator=(const TJJHandOverScope&) = delete;

private:
    TJJObserver* const FObserver;
    const std::int32_t FWorker;
};
