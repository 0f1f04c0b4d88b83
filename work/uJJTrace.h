// TJJRecorder: what the threads of one coordinator do over time (spans for a
// timeline or a trace file) and what each worker is doing right now (for a
// live view), recorded without any hand-over and without the coordinator's
// lock.
//
// Lanes: lane 0 is the UI thread, lane W + 1 the worker with Index W. Each
// lane's spans are written by its own thread only (workers through
// TJJStatusTrace and TJJHandOverTrace, the UI thread through TJJUiTrace and
// BeginRun), under the lane's own mutex, which only Take takes besides, so
// it is uncontended while a run goes on. Now, Finished and Failures are
// atomics that any thread may read at any time.
//
// Lifetime: a coordinator that records shares its recorder (std::shared_ptr)
// with the front end, so the spans of the last wind-down can be taken after
// the coordinator and its workers are gone. Memory grows with the spans
// recorded since the last Take: a dozen or so per request.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "work/uJJThread.h"

enum class TJJSpanKind : std::uint8_t {
    // Worker lanes.
    skRequest,    // asking for a unit: the wait for the lock and the time under it
    skWork,       // from getting a unit to reporting it; Failed for a forced failure
    skReport,     // reporting an outcome (Status): the wait for the lock and the time under it
    skLockWait,   // waiting for the coordinator's lock (inside a request or report)
    skLockHeld,   // holding it
    skUiWait,     // waiting for the UI thread to take a line (or the end signal), lock held
    skPause,      // the pause between cycles
    skFailure,    // instant: a forced failure put its unit back
    skRunEnd,     // instant: the coordinator raised the end of the run
    // UI lane.
    skRunStart,   // instant: StartWork
    skUiRun,      // a front end's closure running on the UI thread
};

struct TJJSpan {
    std::int64_t Begin = 0;   // ns since the recorder's origin
    std::int64_t End = 0;     // == Begin for an instant
    std::int32_t Lane = 0;    // 0: UI thread, W + 1: worker W
    std::int32_t Unit = -1;   // the unit's Index, where one is involved
    std::uint32_t Run = 0;    // the run it belongs to, counted from 1
    TJJSpanKind Kind = TJJSpanKind::skWork;
    // The status of the callback a request, report or lock span belongs to
    // (for skReport: the outcome reported).
    TJJStatus Status = TJJStatus::jsGetData;
    bool Failed = false;      // skWork: a forced failure
};

// Spans moved out of a recorder by Take, in no particular order.
struct TJJTrace {
    std::int32_t Workers = 0;
    std::vector<TJJSpan> Spans;
};

enum class TJJLaneState : std::uint8_t {
    lsIdle,       // has not asked for a unit yet
    lsWaitLock,   // waiting for the coordinator's lock
    lsHoldLock,   // under the lock, not waiting for anyone
    lsWorking,    // working on a unit
    lsWaitUi,     // waiting for the UI thread to take its line, lock held
    lsPausing,
    lsStopped,    // found no unit and stopped
};

struct TJJLaneNow {
    TJJLaneState State = TJJLaneState::lsIdle;
    std::int32_t Unit = -1;   // lsWorking, and the unit of a report in progress
};

class TJJRecorder {
public:
    explicit TJJRecorder(std::int32_t AWorkers);
    TJJRecorder(const TJJRecorder&) = delete;
    TJJRecorder& operator=(const TJJRecorder&) = delete;

    std::int32_t Workers() const noexcept { return FWorkers; }
    // UI thread, from StartWork under the coordinator's lock: counts the run,
    // zeroes the progress counters and marks the start on the UI lane.
    void BeginRun();
    std::uint32_t Run() const noexcept { return FRun.load(std::memory_order_acquire); }

    // Any thread, lock-free.
    TJJLaneNow Now(std::int32_t AWorker) const noexcept;
    std::int32_t Finished() const noexcept { return FFinished.load(std::memory_order_relaxed); }
    std::int32_t Failures() const noexcept { return FFailures.load(std::memory_order_relaxed); }
    // Spans lost to a failed allocation (never dropped otherwise).
    std::int64_t Dropped() const noexcept { return FDropped.load(std::memory_order_relaxed); }

    // Moves every span recorded so far out of the recorder. Any thread; it
    // waits for each lane's writer to finish the span it is adding.
    TJJTrace Take();

    // The worker that holds the coordinator's lock (inside OnJJStatusTing),
    // when it raises the end of the run; AStatusOk tells mtOK from mtErr.
    void RunEnded(bool AStatusOk) noexcept;

    std::int64_t Elapsed() const noexcept;   // ns since the origin

private:
    friend class TJJStatusTrace;
    friend class TJJHandOverTrace;
    friend class TJJUiTrace;

    struct TLane {
        std::mutex Lock;
        // Guarded by Lock. A deque grows without copying what it holds, so
        // adding a span under the coordinator's lock never stalls the others.
        std::deque<TJJSpan> Spans;
        // Packed TJJLaneNow, (state << 32) | unit: written by the lane's
        // thread, read by anyone.
        std::atomic<std::uint64_t> Now{0};
        // The lane's thread only.
        std::int64_t PauseFrom = -1;   // start of a pause not yet recorded
        std::int64_t WorkFrom = -1;    // start of the work on Unit
        std::int32_t Unit = -1;        // the unit held, from its request to its report
        std::uint32_t UnitRun = 0;     // the run of that request
    };

    void Add(TLane& ALane, const TJJSpan& ASpan) noexcept;
    void SetNow(TLane& ALane, TJJLaneState AState, std::int32_t AUnit) noexcept;
    TLane* WorkerLane(std::int32_t AWorker) noexcept;

    const std::chrono::steady_clock::time_point FOrigin = std::chrono::steady_clock::now();
    const std::int32_t FWorkers;
    std::unique_ptr<TLane[]> FLanes;        // FWorkers + 1, fixed at construction
    std::atomic<std::uint32_t> FRun{0};
    // Written by the worker that holds the coordinator's lock, zeroed by
    // BeginRun under it; read by anyone.
    std::atomic<std::int32_t> FFinished{0};
    std::atomic<std::int32_t> FFailures{0};
    std::atomic<std::int64_t> FDropped{0};
};

// One status callback of one worker (TJJMgt::OnJJStatusTing): construct it
// before taking the coordinator's lock, call Locked just after taking it and
// Unlocking just before releasing it; the destructor, after the release,
// records the request or report as a whole. The worker's own thread only.
// A null recorder makes every call do nothing.
class TJJStatusTrace {
public:
    TJJStatusTrace(TJJRecorder* ARecorder, std::int32_t AWorker, TJJStatus AStatus) noexcept;
    ~TJJStatusTrace();
    TJJStatusTrace(const TJJStatusTrace&) = delete;
    TJJStatusTrace& operator=(const TJJStatusTrace&) = delete;

    void Locked() noexcept;
    // AUnit: the unit the worker now holds (after jsGetData), or null;
    // AStopped: the worker was told to stop.
    void Unlocking(const TJJApple* AUnit, bool AStopped) noexcept;

private:
    // A span of this callback's lane, unit and run.
    TJJSpan Span(TJJSpanKind AKind, std::int64_t ABegin, std::int64_t AEnd) const noexcept;

    TJJRecorder* const FRecorder;
    TJJRecorder::TLane* const FLane;
    const TJJStatus FStatus;
    std::int64_t FBegin = 0, FLocked = -1;
    std::uint32_t FRun = 0;
    std::int32_t FUnit = -1;
    bool FStopped = false;
    // The status trace running on this thread, for TJJHandOverTrace.
    TJJStatusTrace* FOuter = nullptr;
    friend class TJJHandOverTrace;
    friend class TJJRecorder;
};

// A hand-over to the UI thread (a line, or the end signal) made by a worker
// inside a TJJStatusTrace of the given recorder: records the wait as an
// skUiWait span. Elsewhere (no status trace on this thread, or another
// recorder) it does nothing.
class TJJHandOverTrace {
public:
    explicit TJJHandOverTrace(TJJRecorder* ARecorder) noexcept;
    ~TJJHandOverTrace();
    TJJHandOverTrace(const TJJHandOverTrace&) = delete;
    TJJHandOverTrace& operator=(const TJJHandOverTrace&) = delete;

private:
    TJJStatusTrace* const FStatus;
    std::int64_t FBegin = 0;
};

// A front end's closure running on the UI thread: records it on lane 0.
// Off the UI thread, or with a null recorder, it does nothing.
class TJJUiTrace {
public:
    explicit TJJUiTrace(TJJRecorder* ARecorder) noexcept;
    ~TJJUiTrace();
    TJJUiTrace(const TJJUiTrace&) = delete;
    TJJUiTrace& operator=(const TJJUiTrace&) = delete;

private:
    TJJRecorder* const FRecorder;
    std::int64_t FBegin = 0;
};
