// TJJRunSummary: what one run's spans say about where its time went and how
// fast its knobs let it go. Per worker: the run's time spent working,
// waiting for the coordinator's lock, holding it, holding it while waiting
// for the UI thread, and pausing. For the lock: its time per finished unit
// (holds, and the hand-offs: the lock idle between a release and the next
// take while a worker was queued). The ceiling: one holder at a time lets at
// most 1 / (lock time per unit) units a second through, however many
// workers there are; W workers, each taking a cycle per unit (asking,
// working, reporting, pausing, its waits for the lock left out), make at
// most W / cycle. The smaller of the two names what bound the run.
//
// TJJRunSummary::Of is a pure function of the spans: any thread. The
// numbers are fields, so that a front end may word them its own way;
// Sentence says it in English, in one sentence.
//
// TJJSummaryFeed gathers the spans of the run in progress for it, from
// whichever thread takes them from the recorder (the console's, or a trace
// writer's): Add from any thread, under the feed's own lock; Summarize from
// one thread at a time (the one that learns of the runs' ends), which
// works on the spans outside that lock: a second one at once would find
// them gone and summarize its run from less. The feed holds the spans
// since the last run summarized: a dozen or so (32 bytes each) per
// request.
#pragma once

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
    std::int64_t Begin = 0, End = 0;   // ns on the recorder's clock: run start, end of run
    std::int64_t Length() const noexcept { return End - Begin; }
    std::vector<TJJWorkerTime> PerWorker;   // by worker index
    // ANs as a share of the run's length; 0 for an empty run.
    double Share(std::int64_t ANs) const noexcept;

    // The lock, ns per finished unit.
    std::int64_t LockHeldPerUnit = 0;   // held, waits for the UI thread included
    std::int64_t LockUiPerUnit = 0;     // of which waiting for the UI thread
    std::int64_t HandOffPerUnit = 0;    // idle between a release and the next take, a worker queued
    std::int64_t LockPerUnit() const noexcept { return LockHeldPerUnit + HandOffPerUnit; }
    // ns the UI thread spent running closures during the run.
    std::int64_t UiBusy = 0;

    // A worker's cycle per finished unit, ns, its waits for the lock left
    // out: the mean request, work, report and pause, times the cycles a
    // finished unit took (failures add some).
    std::int64_t CyclePause = 0;   // pausing
    std::int64_t CycleWork = 0;    // the rest: asking, working, reporting
    std::int64_t CyclePerUnit() const noexcept { return CyclePause + CycleWork; }

    // Units a second. A ceiling with nothing to divide by is infinite.
    double LockCeiling = 0;     // 1 / LockPerUnit
    double WorkerCeiling = 0;   // Workers / CyclePerUnit
    double Ceiling = 0;         // the smaller
    double Measured = 0;        // Finished / Length
    TJJLimit Limit = TJJLimit::lmUnknown;

    // One sentence: the limit's numbers, the ceiling and the rate made.
    std::string Sentence() const;

    // The summary of the run ARecord ended, from spans that hold it (any
    // others are ignored: a span counts for the part of it between the
    // run's start and its end). AWorkers: the recorder's workers.
    static TJJRunSummary Of(const std::vector<TJJSpan>& ASpans, const TJJRunRecord& ARecord, std::int32_t AWorkers);
};

class TJJSummaryFeed {
public:
    // What a recorder's Take returned, in the order taken; a batch given
    // whole is moved in rather than copied while the feed holds nothing.
    void Add(const TJJTrace& ATrace);
    void Add(TJJTrace&& ATrace);
    // The summary of run ARun from what was added so far; nothing while its
    // end has not been added. The spans that end before its end go.
    std::optional<TJJRunSummary> Summarize(std::uint32_t ARun);

private:
    std::mutex FLock;
    // Guarded by FLock.
    std::int32_t FWorkers = 0;
    std::vector<TJJSpan> FSpans;
    std::vector<TJJRunRecord> FRuns;
};
