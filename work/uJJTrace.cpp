/*
 * Turns the callbacks of a run into timed spans, kept in one lane per worker plus lane 0 for the
 * UI thread and run starts. A TJJStatusTrace spans one status callback and must hear Locked, then
 * Unlocking, before it is destroyed. Hand-over traces and RunEnded find it through a thread-local
 * pointer, so they record only on the thread that opened it. Start times left in the lane link one
 * callback to the next, which is how work and pauses are measured. Take empties the lanes into one
 * trace.
 */
#include "work/uJJTrace.h"

#include <new>
#include <stdexcept>

#include "platform/Thread.h"

namespace {

// The status trace open on this thread: set for the length of one status
// callback, so that the hand-overs made inside it know their lane.
thread_local TJJStatusTrace* tStatusTrace = nullptr;

// State in the upper 32 bits, unit in the lower, so one atomic store changes both and a reader
// never sees a mixed pair. The unit passes through uint32_t first: -1 becomes 0xFFFFFFFF and
// leaves the state bits alone, where direct widening would set them all.
std::uint64_t Pack(TJJLaneState AState, std::int32_t AUnit) noexcept
{
    return (std::uint64_t{static_cast<std::uint8_t>(AState)} << 32) | static_cast<std::uint32_t>(AUnit);
}

}  // namespace

TJJRecorder::TJJRecorder(std::int32_t AWorkers)
    : FWorkers(AWorkers), FLanes(std::make_unique<TLane[]>(static_cast<std::size_t>(AWorkers) + 1))
{
    if (AWorkers < 1)
        throw std::invalid_argument("TJJRecorder: needs at least one worker");
    for (std::int32_t L = 0; L <= FWorkers; ++L)
        SetNow(FLanes[L], TJJLaneState::lsIdle, -1);
}

// The steady clock never runs backwards, so a span cannot end before it began when the system time
// is changed.
std::int64_t TJJRecorder::Elapsed() const noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - FOrigin)
        .count();
}

void TJJRecorder::Add(TLane& ALane, const TJJSpan& ASpan) noexcept
{
    try {
        // The lane's lock is needed because Take may swap the deque out from another thread.
        std::lock_guard Guard(ALane.Lock);
        ALane.Spans.push_back(ASpan);
    } catch (const std::bad_alloc&) {
        // A run must not fail because its picture could not grow.
        FDropped.fetch_add(1, std::memory_order_relaxed);
    }
}

void TJJRecorder::SetNow(TLane& ALane, TJJLaneState AState, std::int32_t AUnit) noexcept
{
    ALane.Now.store(Pack(AState, AUnit), std::memory_order_relaxed);
}

// Worker 0 has lane 1, since lane 0 is the UI's. An index out of range gives null, which turns the
// whole status trace into a no-op.
TJJRecorder::TLane* TJJRecorder::WorkerLane(std::int32_t AWorker) noexcept
{
    return AWorker >= 0 && AWorker < FWorkers ? &FLanes[AWorker + 1] : nullptr;
}

TJJLaneNow TJJRecorder::Now(std::int32_t AWorker) const noexcept
{
    if (AWorker < 0 || AWorker >= FWorkers)
        return {};
    const std::uint64_t V = FLanes[AWorker + 1].Now.load(std::memory_order_relaxed);
    return {static_cast<TJJLaneState>(V >> 32), static_cast<std::int32_t>(static_cast<std::uint32_t>(V))};
}

void TJJRecorder::BeginRun()
{
    // fetch_add returns the old count, hence the + 1: the marker carries the number that Run()
    // gives from now on.
    const std::uint32_t Run = FRun.fetch_add(1, std::memory_order_acq_rel) + 1;
    FFinished.store(0, std::memory_order_relaxed);
    FFailures.store(0, std::memory_order_relaxed);
    const std::int64_t T = Elapsed();
    TJJSpan Span;
    Span.Begin = Span.End = T;
    Span.Lane = 0;
    Span.Run = Run;
    Span.Kind = TJJSpanKind::skRunStart;
    Add(FLanes[0], Span);
}

// Has an effect only inside a status callback of this recorder on the calling thread, whose lane
// and run the zero-length marker takes.
void TJJRecorder::RunEnded(bool AStatusOk) noexcept
{
    TJJStatusTrace* const Status = tStatusTrace;
    if (Status == nullptr || Status->FRecorder != this)
        return;
    TJJSpan Span;
    Span.Begin = Span.End = Elapsed();
    Span.Lane = static_cast<std::int32_t>(Status->FLane - FLanes.get());
    Span.Run = Status->FRun;
    Span.Kind = TJJSpanKind::skRunEnd;
    Span.Failed = !AStatusOk;
    Add(*Status->FLane, Span);
}

// Each lane is locked just for the swap, so recording workers hardly wait for the copying. The
// result is grouped by lane, not sorted by time. Spans still open are missing and turn up in a
// later Take.
TJJTrace TJJRecorder::Take()
{
    TJJTrace Result;
    Result.Workers = FWorkers;
    for (std::int32_t L = 0; L <= FWorkers; ++L) {
        std::deque<TJJSpan> Spans;
        {
            std::lock_guard Guard(FLanes[L].Lock);
            Spans.swap(FLanes[L].Spans);
        }
        Result.Spans.insert(Result.Spans.end(), Spans.begin(), Spans.end());
    }
    return Result;
}

// ---- TJJStatusTrace --------------------------------------------------------

TJJStatusTrace::TJJStatusTrace(TJJRecorder* ARecorder, std::int32_t AWorker, TJJStatus AStatus) noexcept
    : FRecorder(ARecorder),
      FLane(ARecorder != nullptr ? ARecorder->WorkerLane(AWorker) : nullptr),
      FStatus(AStatus)
{
    if (FLane == nullptr)
        return;
    FBegin = FRecorder->Elapsed();
    // Unit, UnitRun, WorkFrom and PauseFrom are used without the lane's lock; this relies on a
    // worker's callbacks following one another.
    TJJRecorder::TLane& L = *FLane;
    const std::int32_t Lane = AWorker + 1;
    // What ends here: the pause before a request, the work before a report.
    if (AStatus == TJJStatus::jsGetData && L.PauseFrom >= 0) {
        TJJSpan Pause;
        Pause.Begin = L.PauseFrom;
        Pause.End = FBegin;
        Pause.Lane = Lane;
        Pause.Run = L.UnitRun;
        Pause.Kind = TJJSpanKind::skPause;
        FRecorder->Add(L, Pause);
    }
    // A start time is used once; -1 means none is pending, as for a request after a stop.
    L.PauseFrom = -1;
    if ((AStatus == TJJStatus::jsFinished || AStatus == TJJStatus::jsErr) && L.WorkFrom >= 0) {
        TJJSpan Work;
        Work.Begin = L.WorkFrom;
        Work.End = FBegin;
        Work.Lane = Lane;
        Work.Unit = L.Unit;
        Work.Run = L.UnitRun;
        Work.Kind = TJJSpanKind::skWork;
        Work.Failed = AStatus == TJJStatus::jsErr;
        FRecorder->Add(L, Work);
    }
    L.WorkFrom = -1;
    // A request knows neither its unit nor its run yet: Unlocking and Locked fill them in.
    FUnit = AStatus == TJJStatus::jsGetData ? -1 : L.Unit;
    FRun = AStatus == TJJStatus::jsGetData ? 0 : L.UnitRun;
    FRecorder->SetNow(L, TJJLaneState::lsWaitLock, FUnit);
    FOuter = tStatusTrace;
    tStatusTrace = this;
}

void TJJStatusTrace::Locked() noexcept
{
    if (FLane == nullptr)
        return;
    FLocked = FRecorder->Elapsed();
    // A request belongs to the run current when it got the lock: StartWork
    // counts runs under the same lock.
    if (FStatus == TJJStatus::jsGetData)
        FRun = FRecorder->Run();
    FRecorder->SetNow(*FLane, TJJLaneState::lsHoldLock, FUnit);
    // Added after FRun is set, so that a request's wait is filed under the run it was served in.
    FRecorder->Add(*FLane, Span(TJJSpanKind::skLockWait, FBegin, FLocked));
}

TJJSpan TJJStatusTrace::Span(TJJSpanKind AKind, std::int64_t ABegin, std::int64_t AEnd) const noexcept
{
    TJJSpan Result;
    Result.Begin = ABegin;
    Result.End = AEnd;
    Result.Lane = static_cast<std::int32_t>(FLane - FRecorder->FLanes.get());
    Result.Unit = FUnit;
    Result.Run = FRun;
    Result.Kind = AKind;
    Result.Status = FStatus;
    return Result;
}

void TJJStatusTrace::Unlocking(const TJJApple* AUnit, bool AStopped) noexcept
{
    if (FLane == nullptr || FLocked < 0)
        return;
    const std::int64_t T = FRecorder->Elapsed();
    // Set before the span below is built, so the time a request held the lock already names the
    // unit it got.
    if (FStatus == TJJStatus::jsGetData && AUnit != nullptr)
        FUnit = AUnit->Index;
    FRecorder->Add(*FLane, Span(TJJSpanKind::skLockHeld, FLocked, T));
    // The counters move under the lock, so that they step with the lines.
    if (FStatus == TJJStatus::jsFinished)
        FRecorder->FFinished.fetch_add(1, std::memory_order_relaxed);
    else if (FStatus == TJJStatus::jsErr)
        FRecorder->FFailures.fetch_add(1, std::memory_order_relaxed);
    FStopped = AStopped;
}

// Runs after the lock is released, so the whole span covers wait, hold and release. With begin
// 100, locked 130, unlocking 180 and end 185, the wait is 100 to 130, the hold 130 to 180 and the
// whole 100 to 185; a failure is marked at 130.
TJJStatusTrace::~TJJStatusTrace()
{
    if (FLane == nullptr)
        return;
    tStatusTrace = FOuter;
    TJJRecorder::TLane& L = *FLane;
    const std::int64_t T = FRecorder->Elapsed();
    const TJJSpan Whole =
        Span(FStatus == TJJStatus::jsGetData ? TJJSpanKind::skRequest : TJJSpanKind::skReport, FBegin, T);
    FRecorder->Add(L, Whole);
    if (FStatus == TJJStatus::jsErr) {
        TJJSpan Failure = Whole;
        Failure.Begin = FLocked >= 0 ? FLocked : FBegin;
        Failure.End = Failure.Begin;
        Failure.Kind = TJJSpanKind::skFailure;
        FRecorder->Add(L, Failure);
    }
    if (FStatus == TJJStatus::jsGetData && FUnit >= 0) {
        L.Unit = FUnit;
        L.UnitRun = FRun;
        // Work is counted from here until the next callback, jsFinished or jsErr, begins.
        L.WorkFrom = T;
        FRecorder->SetNow(L, TJJLaneState::lsWorking, FUnit);
        return;
    }
    if (FStatus == TJJStatus::jsGetData) {
        // No unit: the jsNoData report follows at once.
        L.UnitRun = FRun;
        FRecorder->SetNow(L, TJJLaneState::lsWaitLock, -1);
        return;
    }
    L.Unit = -1;
    // A stopped worker starts no pause, or the time it sits parked until a restart would be
    // recorded as one.
    L.PauseFrom = FStopped ? -1 : T;
    FRecorder->SetNow(L, FStopped ? TJJLaneState::lsStopped : TJJLaneState::lsPausing, -1);
}

// ---- TJJHandOverTrace ------------------------------------------------------

TJJHandOverTrace::TJJHandOverTrace(TJJRecorder* ARecorder) noexcept
    : FStatus(ARecorder != nullptr && tStatusTrace != nullptr && tStatusTrace->FRecorder == ARecorder
                  ? tStatusTrace
                  : nullptr)
{
    if (FStatus == nullptr)
        return;
    FBegin = FStatus->FRecorder->Elapsed();
    FStatus->FRecorder->SetNow(*FStatus->FLane, TJJLaneState::lsWaitUi, FStatus->FUnit);
}

TJJHandOverTrace::~TJJHandOverTrace()
{
    if (FStatus == nullptr)
        return;
    TJJRecorder& R = *FStatus->FRecorder;
    R.Add(*FStatus->FLane, FStatus->Span(TJJSpanKind::skUiWait, FBegin, R.Elapsed()));
    // Lines are handed over with the lock held, so the worker goes back to holding it, not to
    // working.
    R.SetNow(*FStatus->FLane, TJJLaneState::lsHoldLock, FStatus->FUnit);
}

// ---- TJJUiTrace ------------------------------------------------------------

TJJUiTrace::TJJUiTrace(TJJRecorder* ARecorder) noexcept
    : FRecorder(ARecorder != nullptr && plat::TThread::IsMainThread() ? ARecorder : nullptr)
{
    if (FRecorder != nullptr)
        FBegin = FRecorder->Elapsed();
}

TJJUiTrace::~TJJUiTrace()
{
    if (FRecorder == nullptr)
        return;
    TJJSpan Run;
    Run.Begin = FBegin;
    Run.End = FRecorder->Elapsed();
    Run.Lane = 0;
    // Read when the closure ends, so the span counts for the run current at that moment.
    Run.Run = FRecorder->Run();
    Run.Kind = TJJSpanKind::skUiRun;
    FRecorder->Add(FRecorder->FLanes[0], Run);
}
