#include "trace/uJJTrace.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/Thread.h"

namespace {

std::uint64_t Pack(TJJLaneState AState, std::int32_t AUnit) noexcept
{
    return (std::uint64_t{static_cast<std::uint8_t>(AState)} << 32) | static_cast<std::uint32_t>(AUnit);
}

}  // namespace

const char* UiWorkName(TJJUiWork AWork) noexcept
{
    switch (AWork) {
    case TJJUiWork::uwPaint: return "paint";
    case TJJUiWork::uwInput: return "input";
    case TJJUiWork::uwTimer: return "timer";
    case TJJUiWork::uwOther: return "other events";
    }
    return "other events";
}

std::string LaneName(std::int32_t ALane)
{
    return ALane == 0 ? std::string("UI thread") : "worker " + std::to_string(ALane);
}

TJJRecorder::TJJRecorder(std::int32_t AWorkers)
    : FWorkers(AWorkers),
      FLanes(std::make_unique<TLane[]>(static_cast<std::size_t>(AWorkers < 1 ? 0 : AWorkers) + 1))
{
    if (AWorkers < 1)
        throw std::invalid_argument("TJJRecorder: needs at least one worker");
    for (std::int32_t L = 0; L <= FWorkers; ++L)
        SetNow(FLanes[L], TJJLaneState::lsIdle, -1);
}

std::int64_t TJJRecorder::Elapsed() const noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - FOrigin)
        .count();
}

void TJJRecorder::Add(TLane& ALane, const TJJSpan& ASpan) noexcept
{
    try {
        std::lock_guard Guard(ALane.Lock);
        ALane.Spans.push_back(ASpan);
        ALane.Count.store(ALane.Spans.size(), std::memory_order_relaxed);
    } catch (const std::bad_alloc&) {
        // A run must not fail because its picture could not grow.
        FDropped.fetch_add(1, std::memory_order_relaxed);
    }
}

template <class TMake>
std::int64_t TJJRecorder::AddNow(TLane& ALane, TMake AMake) noexcept
{
    std::int64_t T = 0;
    try {
        std::lock_guard Guard(ALane.Lock);
        T = Elapsed();
        ALane.Spans.push_back(AMake(T));
        ALane.Count.store(ALane.Spans.size(), std::memory_order_relaxed);
    } catch (const std::bad_alloc&) {
        FDropped.fetch_add(1, std::memory_order_relaxed);
    }
    return T;
}

void TJJRecorder::SetNow(TLane& ALane, TJJLaneState AState, std::int32_t AUnit) noexcept
{
    ALane.Now.store(Pack(AState, AUnit), std::memory_order_relaxed);
}

void TJJRecorder::SetProgress(const TJJRunStats& AStats) noexcept
{
    FRequests.store(AStats.Requests, std::memory_order_relaxed);
    FFinished.store(AStats.Finished, std::memory_order_relaxed);
    FFailures.store(AStats.Failures, std::memory_order_relaxed);
}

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

TJJRunStats TJJRecorder::Progress() const noexcept
{
    return {FRequests.load(std::memory_order_relaxed), FFinished.load(std::memory_order_relaxed),
            FFailures.load(std::memory_order_relaxed)};
}

std::size_t TJJRecorder::Held() const noexcept
{
    std::size_t Spans = 0;
    for (std::int32_t L = 0; L <= FWorkers; ++L)
        Spans += FLanes[L].Count.load(std::memory_order_relaxed);
    return Spans;
}

TJJTrace TJJRecorder::Take()
{
    TJJTrace Result;
    Result.Workers = FWorkers;
    // On the UI thread, its own work so far goes too: the event in progress
    // (the one taking, most likely) is cut here and goes on as a new piece.
    if (plat::TThread::IsMainThread()) {
        TLane& Ui = FLanes[0];
        if (Ui.WorkDepth > 0 && Ui.WorkPieceFrom >= 0) {
            const std::int64_t T = Elapsed();
            UiWorkPiece(Ui.WorkPieceFrom, T);
            Ui.WorkPieceFrom = T;
        }
        UiWorkFlush();
    }
    // The UI thread's lane last: a closure is recorded before the wait it
    // served ends, so whoever takes a worker's wait has its closure too.
    for (std::int32_t I = 1; I <= FWorkers + 1; ++I) {
        const std::int32_t L = I % (FWorkers + 1);
        std::deque<TJJSpan> Spans;
        {
            std::lock_guard Guard(FLanes[L].Lock);
            Spans.swap(FLanes[L].Spans);
            FLanes[L].Count.store(0, std::memory_order_relaxed);
        }
        Result.Spans.insert(Result.Spans.end(), Spans.begin(), Spans.end());
    }
    std::lock_guard Guard(FRunsLock);
    Result.Runs.swap(FRuns);
    Result.Params = FParams;
    return Result;
}

TJJSpan TJJRecorder::CallSpan(const TLane& ALane, TJJSpanKind AKind, std::int64_t ABegin,
                              std::int64_t AEnd) const noexcept
{
    TJJSpan Result;
    Result.Begin = ABegin;
    Result.End = AEnd;
    Result.Lane = static_cast<std::int32_t>(&ALane - FLanes.get());
    Result.Unit = ALane.CallUnit;
    Result.Run = ALane.CallRun;
    Result.Kind = AKind;
    Result.Status = ALane.Status;
    return Result;
}

// ---- A worker's status callback -------------------------------------------

void TJJRecorder::StatusBegin(std::int32_t AWorker, TJJStatus AStatus) noexcept
{
    TLane* const L = WorkerLane(AWorker);
    if (L == nullptr)
        return;
    const std::int64_t T = Elapsed();
    const std::int32_t Lane = AWorker + 1;
    // What ends here: the pause before a request, the work before a report.
    if (AStatus == TJJStatus::jsGetData && L->PauseFrom >= 0) {
        TJJSpan Pause;
        Pause.Begin = L->PauseFrom;
        Pause.End = T;
        Pause.Lane = Lane;
        Pause.Run = L->UnitRun;
        Pause.Kind = TJJSpanKind::skPause;
        Add(*L, Pause);
    }
    L->PauseFrom = -1;
    if ((AStatus == TJJStatus::jsFinished || AStatus == TJJStatus::jsErr) && L->WorkFrom >= 0) {
        TJJSpan Work;
        Work.Begin = L->WorkFrom;
        Work.End = T;
        Work.Lane = Lane;
        Work.Unit = L->Unit;
        Work.Run = L->UnitRun;
        Work.Kind = TJJSpanKind::skWork;
        Work.Failed = AStatus == TJJStatus::jsErr;
        Add(*L, Work);
    }
    L->WorkFrom = -1;
    L->Status = AStatus;
    L->CallFrom = T;
    L->LockedAt = -1;
    L->CallUnit = AStatus == TJJStatus::jsGetData ? -1 : L->Unit;
    L->CallRun = AStatus == TJJStatus::jsGetData ? 0 : L->UnitRun;
    L->Stopped = false;
    SetNow(*L, TJJLaneState::lsWaitLock, L->CallUnit);
}

void TJJRecorder::Locked(std::int32_t AWorker, std::uint32_t ARun) noexcept
{
    TLane* const L = WorkerLane(AWorker);
    if (L == nullptr)
        return;
    L->LockedAt = Elapsed();
    // A request belongs to the run current when it got the lock.
    if (L->Status == TJJStatus::jsGetData)
        L->CallRun = ARun;
    // A hand-off: the lock idle from the run's last release to this take,
    // this worker queued since the release or before. Only a release inside
    // the run counts (the run's end is inside a hold, so the take after a
    // release before it comes before it too).
    if (FReleasedAt >= 0 && FReleasedAt >= FRunFrom && (FRunTo < 0 || FReleasedAt < FRunTo) &&
        L->CallFrom <= FReleasedAt)
        FHandOff += L->LockedAt - FReleasedAt;
    FReleasedAt = -1;
    SetNow(*L, TJJLaneState::lsHoldLock, L->CallUnit);
    Add(*L, CallSpan(*L, TJJSpanKind::skLockWait, L->CallFrom, L->LockedAt));
}

void TJJRecorder::UnitFailed(std::int32_t AWorker, const TJJApple&) noexcept
{
    TLane* const L = WorkerLane(AWorker);
    if (L == nullptr)
        return;
    const std::int64_t T = Elapsed();
    Add(*L, CallSpan(*L, TJJSpanKind::skFailure, T, T));
}

void TJJRecorder::HandOverBegin(std::int32_t AWorker) noexcept
{
    TLane* const L = WorkerLane(AWorker);
    if (L == nullptr)
        return;
    L->HandOverFrom = Elapsed();
    SetNow(*L, TJJLaneState::lsWaitUi, L->CallUnit);
}

void TJJRecorder::HandOverEnd(std::int32_t AWorker) noexcept
{
    TLane* const L = WorkerLane(AWorker);
    if (L == nullptr)
        return;
    Add(*L, CallSpan(*L, TJJSpanKind::skUiWait, L->HandOverFrom, Elapsed()));
    SetNow(*L, TJJLaneState::lsHoldLock, L->CallUnit);
    // The end's hand-over returned, so the UI thread has shown it: a front
    // end that said nothing of it meanwhile leaves its record to here.
    if (AWorker == FEndWorker) {
        FEndWorker = -1;
        ShowRun();
    }
}

void TJJRecorder::RoomWaitBegin(std::int32_t AWorker) noexcept
{
    TLane* const L = WorkerLane(AWorker);
    if (L == nullptr)
        return;
    L->RoomFrom = Elapsed();
    SetNow(*L, TJJLaneState::lsWaitRoom, L->CallUnit);
}

void TJJRecorder::RoomWaitEnd(std::int32_t AWorker) noexcept
{
    TLane* const L = WorkerLane(AWorker);
    if (L == nullptr)
        return;
    Add(*L, CallSpan(*L, TJJSpanKind::skRoomWait, L->RoomFrom, Elapsed()));
    SetNow(*L, TJJLaneState::lsWaitUi, L->CallUnit);
}

void TJJRecorder::RunEnded(std::int32_t AWorker, std::uint32_t ARun, TMgtStatus AStatus,
                           const TJJRunStats& AStats) noexcept
{
    SetProgress(AStats);
    std::int64_t T = 0;
    try {
        std::lock_guard Guard(FRunsLock);
        T = Elapsed();
        const TJJRunRecord Record{ARun, AStatus, AStats, T, FHandOff};
        // Posted, the UI thread has lines of the run still to show: the
        // record waits for them (RunEndShown).
        if (FRunPosted)
            FUnshown = Record;
        else
            FRuns.push_back(Record);
    } catch (const std::bad_alloc&) {
        FDropped.fetch_add(1, std::memory_order_relaxed);
        T = Elapsed();
    }
    FRunTo = T;
    FEndWorker = FRunPosted ? AWorker : -1;
    TLane* const L = WorkerLane(AWorker);
    if (L == nullptr)
        return;
    TJJSpan End = CallSpan(*L, TJJSpanKind::skRunEnd, T, 0);
    End.End = End.Begin;
    End.Run = ARun;
    End.Failed = AStatus != TMgtStatus::mtOK;
    Add(*L, End);
}

void TJJRecorder::ShowRun() noexcept
{
    try {
        std::lock_guard Guard(FRunsLock);
        if (!FUnshown)
            return;
        // Stamped under the lock Take swaps the records out with, as the
        // end is: a batch holding a span that ends after this moment holds
        // the record too, and one without the record holds no span past it.
        FUnshown->Shown = Elapsed();
        FRuns.push_back(*FUnshown);
        FUnshown.reset();
    } catch (const std::bad_alloc&) {
        FDropped.fetch_add(1, std::memory_order_relaxed);
    }
}

void TJJRecorder::LinesPosted(bool APosted) noexcept
{
    if (plat::TThread::IsMainThread())
        FLinesPosted = APosted;
}

void TJJRecorder::RunEndShown() noexcept
{
    if (plat::TThread::IsMainThread())
        ShowRun();
}

void TJJRecorder::Unlocking(std::int32_t AWorker, const TJJApple* AUnit, bool AStopped,
                            const TJJRunStats& AStats) noexcept
{
    TLane* const L = WorkerLane(AWorker);
    if (L == nullptr || L->LockedAt < 0)
        return;
    if (L->Status == TJJStatus::jsGetData && AUnit != nullptr)
        L->CallUnit = AUnit->Index;
    FReleasedAt = Elapsed();
    Add(*L, CallSpan(*L, TJJSpanKind::skLockHeld, L->LockedAt, FReleasedAt));
    L->Stopped = AStopped;
    // Under the lock, so that the counts step with the lines.
    SetProgress(AStats);
}

void TJJRecorder::StatusEnd(std::int32_t AWorker) noexcept
{
    TLane* const L = WorkerLane(AWorker);
    if (L == nullptr)
        return;
    const std::int64_t T = Elapsed();
    const bool Request = L->Status == TJJStatus::jsGetData;
    Add(*L, CallSpan(*L, Request ? TJJSpanKind::skRequest : TJJSpanKind::skReport, L->CallFrom, T));
    if (Request && L->CallUnit >= 0) {
        L->Unit = L->CallUnit;
        L->UnitRun = L->CallRun;
        L->WorkFrom = T;
        SetNow(*L, TJJLaneState::lsWorking, L->CallUnit);
        return;
    }
    if (Request) {
        // No unit: the jsNoData report follows at once.
        L->UnitRun = L->CallRun;
        SetNow(*L, TJJLaneState::lsWaitLock, -1);
        return;
    }
    L->Unit = -1;
    L->PauseFrom = L->Stopped ? -1 : T;
    SetNow(*L, L->Stopped ? TJJLaneState::lsStopped : TJJLaneState::lsPausing, -1);
}

void TJJRecorder::WorkerFault(std::int32_t AWorker) noexcept
{
    TLane* const L = WorkerLane(AWorker);
    if (L == nullptr)
        return;
    const std::int64_t T = Elapsed();
    Add(*L, CallSpan(*L, TJJSpanKind::skFault, T, T));
    // The cycle was cut short: no work or pause of it is going on, and the
    // worker waits to be started again.
    L->WorkFrom = -1;
    L->PauseFrom = -1;
    L->Unit = -1;
    SetNow(*L, TJJLaneState::lsStopped, -1);
}

// ---- The UI thread ---------------------------------------------------------

void TJJRecorder::RunStarted(std::uint32_t ARun, const TJJAppleList& AUnits) noexcept
{
    // Made once per coordinator, on the UI thread between runs, so that the
    // spans need not carry the Param.
    bool Known = false;
    try {
        std::lock_guard Guard(FRunsLock);
        Known = FParams && static_cast<std::int32_t>(FParams->size()) == AUnits.Count();
        // A posted run whose end was never said to be shown (a front end
        // that stopped watching): its record goes as it was, without Shown.
        if (FUnshown) {
            FRuns.push_back(*FUnshown);
            FUnshown.reset();
        }
    } catch (const std::bad_alloc&) {
        FDropped.fetch_add(1, std::memory_order_relaxed);
    }
    FRunPosted = FLinesPosted;
    FEndWorker = -1;
    if (!Known) {
        try {
            auto Params = std::make_shared<std::vector<std::int32_t>>(static_cast<std::size_t>(AUnits.Count()), -1);
            for (const TJJApple* Unit : AUnits)
                if (Unit->Index >= 0 && Unit->Index < AUnits.Count())
                    (*Params)[static_cast<std::size_t>(Unit->Index)] = Unit->Param;
            std::lock_guard Guard(FRunsLock);
            FParams = std::move(Params);
        } catch (const std::bad_alloc&) {
            // Without them the picture lacks the Params, nothing else.
        }
    }
    FRun.store(ARun, std::memory_order_release);
    SetProgress({});
    FRunFrom = AddNow(FLanes[0], [&](std::int64_t AT) {
        TJJSpan Start;
        Start.Begin = Start.End = AT;
        Start.Lane = 0;
        Start.Run = ARun;
        Start.Kind = TJJSpanKind::skRunStart;
        return Start;
    });
    FRunTo = -1;
    FHandOff = 0;
}

void TJJRecorder::UiBegin() noexcept
{
    if (!plat::TThread::IsMainThread())
        return;
    TLane& L = FLanes[0];
    if (L.UiDepth++ == 0) {
        L.UiFrom = Elapsed();
        L.UiLine = -1;
        // The event running the closure counts up to here; its closure is
        // a span of its own.
        if (L.WorkDepth > 0 && L.WorkPieceFrom >= 0) {
            UiWorkPiece(L.WorkPieceFrom, L.UiFrom);
            L.WorkPieceFrom = -1;
        }
        UiWorkFlush();
    }
}

void TJJRecorder::UiLine(std::int64_t ALine) noexcept
{
    if (!plat::TThread::IsMainThread())
        return;
    TLane& L = FLanes[0];
    if (L.UiDepth > 0 && L.UiLine < 0 && ALine >= 0 && ALine <= std::numeric_limits<std::int32_t>::max())
        L.UiLine = static_cast<std::int32_t>(ALine);
}

void TJJRecorder::UiEnd() noexcept
{
    if (!plat::TThread::IsMainThread())
        return;
    TLane& L = FLanes[0];
    if (L.UiDepth == 0 || --L.UiDepth > 0)
        return;
    TJJSpan Run;
    Run.Begin = L.UiFrom;
    Run.End = Elapsed();
    Run.Lane = 0;
    Run.Run = this->Run();
    Run.Kind = TJJSpanKind::skUiRun;
    Run.Unit = L.UiLine;   // a closure's line, see TJJSpan::Line
    Add(L, Run);
    if (L.WorkDepth > 0)
        L.WorkPieceFrom = Run.End;
}

void TJJRecorder::UiWorkBegin(TJJUiWork AWork) noexcept
{
    if (!plat::TThread::IsMainThread())
        return;
    TLane& L = FLanes[0];
    if (L.WorkDepth++ > 0)
        return;
    L.WorkKind = AWork;
    // Inside a closure (an event loop run from one) the closure's time is
    // already recorded.
    L.WorkPieceFrom = L.UiDepth > 0 ? -1 : Elapsed();
}

void TJJRecorder::UiWorkEnd() noexcept
{
    if (!plat::TThread::IsMainThread())
        return;
    TLane& L = FLanes[0];
    if (L.WorkDepth == 0 || --L.WorkDepth > 0)
        return;
    if (L.WorkPieceFrom >= 0)
        UiWorkPiece(L.WorkPieceFrom, Elapsed());
    L.WorkPieceFrom = -1;
}

void TJJRecorder::UiWorkPiece(std::int64_t AFrom, std::int64_t ATo) noexcept
{
    TLane& L = FLanes[0];
    TJJSpan Done;
    if (L.Merger.Piece(L.WorkKind, AFrom, ATo, Run(), Done))
        Add(L, Done);
}

void TJJRecorder::UiWorkFlush() noexcept
{
    TLane& L = FLanes[0];
    TJJSpan Done;
    if (L.Merger.Flush(Done))
        Add(L, Done);
}

// ---- The UI thread's own work, merged ----------------------------------------

bool TJJUiWorkMerger::Piece(TJJUiWork AWork, std::int64_t AFrom, std::int64_t ATo, std::uint32_t ARun,
                            TJJSpan& AOut) noexcept
{
    bool Done = false;
    if (FFrom >= 0 && AFrom - FTo >= CMergeNs)
        Done = Flush(AOut);
    if (FFrom < 0) {
        FFrom = AFrom;
        FRun = ARun;
    }
    FTo = std::max(FTo, ATo);
    FBusy[static_cast<std::size_t>(AWork)] += ATo - AFrom;
    return Done;
}

bool TJJUiWorkMerger::Flush(TJJSpan& AOut) noexcept
{
    if (FFrom < 0)
        return false;
    std::int64_t Busy = 0;
    std::size_t Most = 0;
    for (std::size_t K = 0; K < std::size(FBusy); ++K) {
        Busy += FBusy[K];
        if (FBusy[K] > FBusy[Most])
            Most = K;
    }
    const bool Kept = Busy >= CMinNs;
    if (Kept) {
        AOut = {};
        AOut.Begin = FFrom;
        AOut.End = FTo;
        AOut.Lane = 0;
        AOut.Run = FRun;
        AOut.Kind = TJJSpanKind::skUiOwn;
        AOut.Unit = static_cast<std::int32_t>(Most);   // see TJJSpan::Work
    }
    *this = {};
    return Kept;
}
