// TJJRecorder: an observer of one coordinator that keeps what its threads do
// over time (spans, for a timeline or a trace file) and what each worker is
// doing right now (for a live view). It adds no hand-over, and the only lock
// it takes is each lane's own, which a worker shares with Take alone (for
// the moment Take swaps the lane's spans out).
//
// Lanes: lane 0 is the UI thread, lane W + 1 the worker with Index W. A lane's
// spans are written by its own thread only, under the lane's own mutex (the
// UI thread's: its closures and, when a window reports them, its own work
// between them, see UiWorkBegin). Now, Progress and Run are atomics any thread may
// read at any time; the counts are the coordinator's own, as it announced them.
// The recorder also counts each run's hand-offs of the lock (TJJRunRecord::
// HandOff) as they happen, in Locked and Unlocking, under the coordinator's
// lock, so that a summary needs no span of another lane for them.
// A run's start and end are stamped under the lock Take swaps them out with
// (lane 0's, FRunsLock), so a batch that holds a span ending after either
// holds that start or end too. Posted (TJJObserver::LinesPosted), the run's
// record waits until the UI thread has shown the run's end (RunEndShown,
// which stamps TJJRunRecord::Shown under FRunsLock and hands the record to
// Take): the record comes with the first batch that may hold a span ending
// after that moment, never before.
// Lifetime: shared (std::shared_ptr) by the coordinator and its front end, so
// the last wind-down can be taken after the coordinator is gone. Memory grows
// with the spans recorded since the last Take: a dozen or so per request.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "work/uJJObserver.h"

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
    skFault,      // instant: an exception left the worker's cycle, which parks it
                  // until the next run; Unit, Run and Status are the failed call's
    // UI lane.
    skRunStart,   // instant: StartWork
    skUiRun,      // a front end's closure running on the UI thread
    skUiOwn,      // the UI thread's own work between closures (TJJUiWork in Unit)
    // Worker lanes again (added last, so the kinds above keep their values).
    skRoomWait,   // inside a skUiWait: the posted queue was full, the worker
                  // waits for the UI thread to make room, lock held
};

// What the UI thread was busy with when it ran no closure: what a window
// reports through TJJRecorder::UiWorkBegin.
enum class TJJUiWork : std::uint8_t {
    uwPaint,   // painting the window
    uwInput,   // the user's input: keys, mouse, focus
    uwTimer,   // timers
    uwOther,   // any other event
};
inline constexpr std::int32_t CUiWorkKinds = 4;

// 32 bytes, a dozen of them per unit: every byte more is paid on the
// workers' path, under the coordinator's lock.
struct TJJSpan {
    std::int64_t Begin = 0;   // ns since the recorder's origin
    std::int64_t End = 0;     // == Begin for an instant
    std::int32_t Lane = 0;    // 0: UI thread, W + 1: worker W
    // The unit's Index, where one is involved. A skUiRun involves none and
    // keeps here the host's number of the line it showed (see Line()); a
    // skUiOwn keeps what it was (see Work()).
    std::int32_t Unit = -1;
    std::uint32_t Run = 0;    // the run it belongs to, counted from 1
    TJJSpanKind Kind = TJJSpanKind::skWork;
    // The status of the callback a request, report or lock span belongs to
    // (for skReport: the outcome reported).
    TJJStatus Status = TJJStatus::jsGetData;
    bool Failed = false;      // skWork: a forced failure; skRunEnd: ended with mtErr

    // The unit's Index, -1 for none; a skUiRun's line is not a unit.
    std::int32_t UnitIndex() const noexcept
    {
        return Kind == TJJSpanKind::skUiRun || Kind == TJJSpanKind::skUiOwn ? -1 : Unit;
    }
    // skUiRun: the host's number of the line the closure showed (UiLine),
    // -1 when it showed none (or a number past 2^31 - 1); -1 otherwise.
    std::int32_t Line() const noexcept { return Kind == TJJSpanKind::skUiRun ? Unit : -1; }
    // skUiOwn: what the UI thread was busy with; uwOther for any other kind.
    TJJUiWork Work() const noexcept
    {
        return Kind == TJJSpanKind::skUiOwn && Unit >= 0 && Unit < CUiWorkKinds ? static_cast<TJJUiWork>(Unit)
                                                                                : TJJUiWork::uwOther;
    }
};

// "paint", "input", "timer", "other events": a skUiOwn's name in a trace.
const char* UiWorkName(TJJUiWork AWork) noexcept;

// Merges the UI thread's pieces of own work into skUiOwn spans: a piece
// that begins less than CMergeNs after the span being merged ends extends
// it; the span is named for the kind that took most of its time, and one
// whose pieces took less than CMinNs together is dropped. Pieces come in
// time order. A plain value, one thread at a time.
class TJJUiWorkMerger {
public:
    static constexpr std::int64_t CMergeNs = 200'000;   // 0.2 ms
    static constexpr std::int64_t CMinNs = 20'000;      // 20 µs

    // A piece from AFrom to ATo during run ARun; true with AOut set when it
    // finished the span before it.
    bool Piece(TJJUiWork AWork, std::int64_t AFrom, std::int64_t ATo, std::uint32_t ARun, TJJSpan& AOut) noexcept;
    // The span being merged, ended now: true with AOut set when it is kept.
    bool Flush(TJJSpan& AOut) noexcept;

private:
    std::int64_t FFrom = -1, FTo = -1;   // FFrom < 0: none
    std::int64_t FBusy[CUiWorkKinds] = {};
    std::uint32_t FRun = 0;
};

// How a run ended, with the coordinator's final counts.
struct TJJRunRecord {
    std::uint32_t Run = 0;
    TMgtStatus Status = TMgtStatus::mtOK;
    TJJRunStats Stats;
    // ns on the recorder's clock: the run's end (its skRunEnd instant's
    // time), -1 when not known.
    std::int64_t End = -1;
    // ns the lock lay idle in the run between a release and the next take,
    // where the taker had been waiting since the release or before: counted
    // by the recorder under the coordinator's lock as each take happens.
    std::int64_t HandOff = 0;
    // ns on the recorder's clock: posted, when the UI thread had shown the
    // run's end, every line queued before it first; -1 for a blocking run,
    // whose lines were all shown before the coordinator could raise its end.
    std::int64_t Shown = -1;

    // Where the run's summary ends: the later of End and Shown, so that a
    // posted run's summary holds the UI thread's catching up.
    std::int64_t SummaryEnd() const noexcept { return Shown > End ? Shown : End; }
};

// Each unit's Param by Index, shared and never changed once made.
using TJJParams = std::shared_ptr<const std::vector<std::int32_t>>;

// The Param of the unit with Index AUnit in AParams, -1 when unknown.
inline std::int32_t ParamOf(const TJJParams& AParams, std::int32_t AUnit) noexcept
{
    return AParams && AUnit >= 0 && static_cast<std::size_t>(AUnit) < AParams->size()
               ? (*AParams)[static_cast<std::size_t>(AUnit)]
               : -1;
}

// What Take moves out of a recorder: spans in no particular order, the runs
// that ended meanwhile, and each unit's Param as the coordinator had them at
// its latest run start.
struct TJJTrace {
    std::int32_t Workers = 0;
    std::vector<TJJSpan> Spans;
    std::vector<TJJRunRecord> Runs;
    TJJParams Params;
};

// "UI thread" for lane 0, "worker N" for lane N.
std::string LaneName(std::int32_t ALane);

enum class TJJLaneState : std::uint8_t {
    lsIdle,       // has not asked for a unit yet
    lsWaitLock,   // waiting for the coordinator's lock
    lsHoldLock,   // under the lock, not waiting for anyone
    lsWorking,    // working on a unit
    lsWaitUi,     // waiting for the UI thread to take its line, lock held
    lsPausing,
    lsStopped,    // found no unit and stopped, or parked after a fault
    lsWaitRoom,   // its line found the posted queue full: waits for room, lock held
};

struct TJJLaneNow {
    TJJLaneState State = TJJLaneState::lsIdle;
    std::int32_t Unit = -1;   // lsWorking, and the unit of a report in progress
};

class TJJRecorder final : public TJJObserver {
public:
    explicit TJJRecorder(std::int32_t AWorkers);
    TJJRecorder(const TJJRecorder&) = delete;
    TJJRecorder& operator=(const TJJRecorder&) = delete;

    std::int32_t Workers() const noexcept { return FWorkers; }
    // The latest run started, 0 before the first.
    std::uint32_t Run() const noexcept { return FRun.load(std::memory_order_acquire); }
    TJJLaneNow Now(std::int32_t AWorker) const noexcept;
    // The current run's counts as of the last release of the lock.
    TJJRunStats Progress() const noexcept;
    // Spans lost to a failed allocation (never dropped otherwise).
    std::int64_t Dropped() const noexcept { return FDropped.load(std::memory_order_relaxed); }
    // Spans recorded and not taken yet, all lanes together: what Take would
    // move out now, give or take the spans being added meanwhile. Any thread.
    std::size_t Held() const noexcept;

    // Moves everything recorded so far out of the recorder, the workers'
    // lanes first. Any thread; it waits for each lane's writer to finish the
    // span it is adding.
    TJJTrace Take();

    std::int64_t Elapsed() const noexcept;   // ns since the origin

    // TJJObserver.
    void StatusBegin(std::int32_t AWorker, TJJStatus AStatus) noexcept override;
    void Locked(std::int32_t AWorker, std::uint32_t ARun) noexcept override;
    void UnitFailed(std::int32_t AWorker, const TJJApple& AUnit) noexcept override;
    void HandOverBegin(std::int32_t AWorker) noexcept override;
    void HandOverEnd(std::int32_t AWorker) noexcept override;
    void RunEnded(std::int32_t AWorker, std::uint32_t ARun, TMgtStatus AStatus,
                  const TJJRunStats& AStats) noexcept override;
    void Unlocking(std::int32_t AWorker, const TJJApple* AUnit, bool AStopped,
                   const TJJRunStats& AStats) noexcept override;
    void StatusEnd(std::int32_t AWorker) noexcept override;
    // Keeps the units' Params (once: Index and Param never change).
    void RunStarted(std::uint32_t ARun, const TJJAppleList& AUnits) noexcept override;
    // Recorded only on the UI thread; nested closures count once, with the
    // first line shown inside them.
    void UiBegin() noexcept override;
    void UiLine(std::int64_t ALine) noexcept override;
    void UiEnd() noexcept override;
    // On the worker: the fault's instant, and the lane stops (it parks).
    void WorkerFault(std::int32_t AWorker) noexcept override;
    // A skRoomWait inside the hand-over in progress.
    void RoomWaitBegin(std::int32_t AWorker) noexcept override;
    void RoomWaitEnd(std::int32_t AWorker) noexcept override;
    // UI thread: whether the runs from the next one on are posted, so that
    // their records wait for RunEndShown.
    void LinesPosted(bool APosted) noexcept override;
    // UI thread: stamps the posted run's Shown and hands its record to Take.
    // A front end that never says so leaves it to the end's hand-over, as
    // its worker gets the lock's use back (HandOverEnd).
    void RunEndShown() noexcept override;

    // The UI thread's own work: a window calls UiWorkBegin as it starts to
    // deliver an event and UiWorkEnd when done (nested events count once,
    // as the outermost one's AWork). Recorded only on the UI thread, as
    // skUiOwn spans on lane 0 that leave out the closures run inside
    // (those are skUiRun already), merged by TJJUiWorkMerger's rule. A span
    // is written when the next piece comes too late to join it, when a
    // closure begins, or at Take on the UI thread (which also cuts the
    // event in progress there).
    void UiWorkBegin(TJJUiWork AWork) noexcept;
    void UiWorkEnd() noexcept;

private:
    struct TLane {
        std::mutex Lock;
        // Guarded by Lock. A deque grows without copying what it holds, so
        // adding a span under the coordinator's lock never stalls the others.
        std::deque<TJJSpan> Spans;
        // Spans.size(), for Held without the lock: written under Lock.
        std::atomic<std::size_t> Count{0};
        // Packed TJJLaneNow, (state << 32) | unit: written by the lane's
        // thread, read by anyone.
        std::atomic<std::uint64_t> Now{0};

        // The rest is the lane's own thread's only.
        std::int64_t PauseFrom = -1;   // start of a pause not yet recorded
        std::int64_t WorkFrom = -1;    // start of the work on Unit
        std::int32_t Unit = -1;        // the unit held, from its request to its report
        std::uint32_t UnitRun = 0;     // the run of that request
        // The status callback in progress.
        TJJStatus Status = TJJStatus::jsGetData;
        std::int64_t CallFrom = 0, LockedAt = -1, HandOverFrom = 0, RoomFrom = 0;
        std::uint32_t CallRun = 0;
        std::int32_t CallUnit = -1;
        bool Stopped = false;
        // Lane 0: the outermost UI closure in progress, and its line.
        std::int32_t UiDepth = 0;
        std::int64_t UiFrom = 0;
        std::int32_t UiLine = -1;
        // Lane 0: the outermost event in progress (-1: its piece is cut by
        // a closure running), and the own-work span being merged.
        std::int32_t WorkDepth = 0;
        TJJUiWork WorkKind = TJJUiWork::uwOther;
        std::int64_t WorkPieceFrom = -1;
        TJJUiWorkMerger Merger;
    };

    void Add(TLane& ALane, const TJJSpan& ASpan) noexcept;
    // Stamps the time under ALane's lock and adds the span AMake makes of
    // it; returns the time.
    template <class TMake>
    std::int64_t AddNow(TLane& ALane, TMake AMake) noexcept;
    void SetNow(TLane& ALane, TJJLaneState AState, std::int32_t AUnit) noexcept;
    TLane* WorkerLane(std::int32_t AWorker) noexcept;
    // A span of the status callback in progress on ALane.
    TJJSpan CallSpan(const TLane& ALane, TJJSpanKind AKind, std::int64_t ABegin, std::int64_t AEnd) const noexcept;
    void SetProgress(const TJJRunStats& AStats) noexcept;
    // The posted run's record, waiting for its end to be shown, stamped
    // Shown now and handed to Take; nothing when none waits.
    void ShowRun() noexcept;
    // Lane 0, UI thread: a piece of own work from AFrom to ATo, merged into
    // the pending span or starting a new one; and the pending span written.
    void UiWorkPiece(std::int64_t AFrom, std::int64_t ATo) noexcept;
    void UiWorkFlush() noexcept;

    const std::chrono::steady_clock::time_point FOrigin = std::chrono::steady_clock::now();
    const std::int32_t FWorkers;
    std::unique_ptr<TLane[]> FLanes;   // FWorkers + 1, fixed at construction
    std::atomic<std::uint32_t> FRun{0};
    // Written under the coordinator's lock, read by anyone.
    std::atomic<std::int32_t> FRequests{0}, FFinished{0}, FFailures{0};
    std::atomic<std::int64_t> FDropped{0};
    // Guarded by the coordinator's lock (written and read only in the calls
    // it makes under it: RunStarted, Locked, RunEnded, Unlocking): the last
    // release not yet followed by a take (-1 after a take), the current
    // run's start and end (-1 before it), and its hand-offs so far.
    std::int64_t FReleasedAt = -1, FRunFrom = 0, FRunTo = -1, FHandOff = 0;
    // Guarded by the coordinator's lock too: the current run is posted (as
    // LinesPosted said when it started), and the worker whose hand-over of
    // that run's end is in progress (-1: none).
    bool FRunPosted = false;
    std::int32_t FEndWorker = -1;
    // UI thread only: what LinesPosted said last.
    bool FLinesPosted = false;
    std::mutex FRunsLock;
    std::vector<TJJRunRecord> FRuns;   // guarded by FRunsLock
    // Guarded by FRunsLock: a posted run's record until its end was shown.
    std::optional<TJJRunRecord> FUnshown;
    std::shared_ptr<const std::vector<std::int32_t>> FParams;   // guarded by FRunsLock
};
