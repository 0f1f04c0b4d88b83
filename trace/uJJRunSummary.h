// TJJRunSummary: what one run's spans say about where its time went and how
// fast its knobs let it go. A run lasts from its start to its end, and a
// posted run until the UI thread has shown that end (TJJRunRecord::
// SummaryEnd), so the lines it shows after the coordinator raised the end
// count in the UI thread's time and in the rate. Per worker: the run's time
// spent working, waiting for the coordinator's lock, holding it, holding it
// while waiting for the UI thread, and pausing. For the lock: its time per
// finished unit (holds, and the hand-offs: the lock idle between a release
// and the next take, when the taker had been queued since the release; a
// worker that comes later and finds the lock free waited for nobody). The ceiling: one
// holder at a time lets at most 1 / (lock time per unit) units a second
// through, however many
// workers there are; W workers, each taking a cycle per unit (asking,
// working, reporting, pausing, its waits for the lock left out), make at
// most W / cycle. The smaller of the two names what bound the run.
//
// TJJRunSummary::Of is a pure function of the spans: any thread. The
// numbers are fields, so that a front end may word them its own way;
// Sentence says it in English, in one sentence.
//
// TJJSummaryFeed makes the same summary from the spans as a recorder's
// takes stream them in, with memory that does not grow with the run: per
// run it keeps only sums (each worker's times, the lock's, the means of a
// cycle's steps) and per worker its latest wait for the lock (to take a
// call's wait out of it, and to find a hold still open at the run's end).
// The hand-offs, which need the order of holds across workers, come from
// the recorder, which counts them under the coordinator's lock as each take
// happens (TJJRunRecord::HandOff); the recorder stamps a run's start and end
// (posted: the moment its end was shown, the record coming no earlier) so
// that a take holding a span past either holds it too, and each span is
// cut to the runs as they stay. Given the same spans, Summarize and Of agree.
// Memory: a few hundred bytes per worker. Threads: Add and Summarize from
// any thread, under the feed's own lock (FLock); misuse: batches added out
// of the order they were taken, or from a recorder with another clock,
// give wrong sums (the feed cannot tell).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "trace/uJJTrace.h"

// What bound a run: the workers' pauses, their work (the rest of their
// cycle), the lock, or the UI thread (the lock, most of whose time per unit
// went on waiting for the UI thread).
enum class TJJLimit : std::uint8_t { lmUnknown, lmPauses, lmWork, lmLock, lmUiThread };

// "pauses", "work", "lock", "UI thread"; "unknown".
const char* LimitName(TJJLimit ALimit) noexcept;

// One worker's time within the run, ns, each span cut to the run.
struct TJJWorkerTime {
    std::int64_t Working = 0;     // skWork
    std::int64_t LockWait = 0;    // skLockWait
    std::int64_t Holding = 0;     // skLockHeld, its waits for the UI thread left out
    std::int64_t HoldingUi = 0;   // skUiWait: the lock held, waiting for the UI thread
    std::int64_t Pausing = 0;     // skPause
    // The run's length less the above: before its first request, after it
    // stopped, the moments of a call outside the lock, and whatever it was
    // still doing when the spans were taken.
    std::int64_t Rest = 0;
};

struct TJJRunSummary {
    std::uint32_t Run = 0;
    // The run's start and end were among the spans and it finished units;
    // otherwise only Run, Workers, the counts and Measured (when the length
    // is known) are set.
    bool Known = false;
    std::int32_t Workers = 0;
    std::int32_t Finished = 0, Failures = 0, Requests = 0;   // the coordinator's counts
    // ns on the recorder's clock: run start, end of run (posted: its end
    // shown, when that came later), and where the coordinator raised the
    // end (End's instant; End itself for a blocking run).
    std::int64_t Begin = 0, End = 0, Raised = 0;
    std::int64_t Length() const noexcept { return End - Begin; }
    std::vector<TJJWorkerTime> PerWorker;   // by worker index
    // ANs as a share of the run's length; 0 for an empty run.
    double Share(std::int64_t ANs) const noexcept;

    // The lock, ns per finished unit.
    std::int64_t LockHeldPerUnit = 0;   // held, waits for the UI thread included
    std::int64_t LockUiPerUnit = 0;     // of which waiting for the UI thread
    std::int64_t HandOffPerUnit = 0;    // idle from a release to a take by a worker queued since it
    std::int64_t LockPerUnit() const noexcept { return LockHeldPerUnit + HandOffPerUnit; }
    // ns the UI thread spent running closures during the run (showing lines,
    // the run's end).
    std::int64_t UiBusy = 0;
    // ns of its own work between closures, by TJJUiWork (painting, input,
    // timers, other events): recorded by a window only, 0 elsewhere.
    std::array<std::int64_t, 4> UiOwn{};
    std::int64_t UiOwnTotal() const noexcept { return UiOwn[0] + UiOwn[1] + UiOwn[2] + UiOwn[3]; }

    // A worker's cycle per finished unit, ns, its waits for the lock left
    // out: the mean request, work, report and pause, times the cycles a
    // finished unit took (failures add some).
    std::int64_t CyclePause = 0;   // pausing
    std::int64_t CycleWork = 0;    // the rest: asking, working, reporting
    std::int64_t CyclePerUnit() const noexcept { return CyclePause + CycleWork; }

    // Units a second. A ceiling with nothing to divide by is infinite.
    double LockCeiling = 0;     // 1 / LockPerUnit
    double WorkerCeiling = 0;   // Workers / CyclePerUnit
    // 1 / UiPerUnit(): the UI thread shows a unit's lines one after another,
    // whoever waits for them. Blocking, the lock's ceiling (which holds the
    // waits for those lines) is always the lower; posted, the workers go on
    // without waiting, and this one may be.
    double UiCeiling = 0;
    double Ceiling = 0;         // the smallest
    // ns the UI thread spent on closures per finished unit.
    std::int64_t UiPerUnit() const noexcept { return Finished > 0 ? UiBusy / Finished : 0; }
    // The UI thread's own ceiling, not the lock's, is the smallest.
    bool UiLinesBound() const noexcept
    {
        return Limit == TJJLimit::lmUiThread && UiCeiling < LockCeiling && UiCeiling < WorkerCeiling;
    }
    double Measured = 0;        // Finished / Length
    TJJLimit Limit = TJJLimit::lmUnknown;

    // One sentence: the limit's numbers, the ceiling and the rate made.
    std::string Sentence() const;

    // The summary of the run ARecord ended, from spans that hold it (any
    // others are ignored: a span counts for the part of it between the
    // run's start and its end, the later of its end instant and
    // ARecord.Shown). AWorkers: the recorder's workers.
    static TJJRunSummary Of(const std::vector<TJJSpan>& ASpans, const TJJRunRecord& ARecord, std::int32_t AWorkers);
};

class TJJSummaryFeed {
public:
    TJJSummaryFeed();
    ~TJJSummaryFeed();
    TJJSummaryFeed(const TJJSummaryFeed&) = delete;
    TJJSummaryFeed& operator=(const TJJSummaryFeed&) = delete;

    // What a recorder's Take returned, in the order taken.
    void Add(const TJJTrace& ATrace);
    // The summary of run ARun from what was added so far, as Of would make
    // it from the same spans; nothing while its end has not been added.
    // That run and any before it are then forgotten.
    std::optional<TJJRunSummary> Summarize(std::uint32_t ARun);

private:
    struct TTally;
    // A worker's latest wait for the lock, and whether its hold has come.
    struct TLane {
        std::int64_t WaitBegin = -1, WaitEnd = -1;
        bool Held = true;
    };
    TTally& TallyOf(std::uint32_t ARun);   // under FLock

    std::mutex FLock;
    // Guarded by FLock.
    std::int32_t FWorkers = 0;
    std::vector<TLane> FLanes;     // by lane, 0 (the UI thread) unused
    std::vector<TTally> FTallies;  // runs started and not summarized: one or two
};
