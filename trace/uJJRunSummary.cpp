#include "trace/uJJRunSummary.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <tuple>
#include <utility>

#include "trace/uJJStory.h"

namespace {

constexpr double CNsPerSecond = 1e9;
constexpr double CInfinite = std::numeric_limits<double>::infinity();

// Sum and count of complete spans, for a mean.
struct TMean {
    std::int64_t Sum = 0;
    std::int64_t Count = 0;
    void Add(std::int64_t ANs) noexcept
    {
        Sum += ANs;
        ++Count;
    }
    std::int64_t Value() const noexcept { return Count > 0 ? Sum / Count : 0; }
};

double PerSecond(double AUnits, std::int64_t ANs) noexcept
{
    return ANs > 0 ? AUnits * CNsPerSecond / static_cast<double>(ANs) : CInfinite;
}

// A time per unit: in microseconds below a millisecond, where a tenth of a
// millisecond would say too little.
std::string Ms(std::int64_t ANs)
{
    char Text[32];
    if (ANs < 1'000'000)
        std::snprintf(Text, sizeof Text, "%.0f \u00b5s", static_cast<double>(ANs) / 1e3);
    else
        std::snprintf(Text, sizeof Text, "%.1f ms", static_cast<double>(ANs) / 1e6);
    return Text;
}

std::string Rate(double AUnitsPerSecond)
{
    if (AUnitsPerSecond == CInfinite)
        return "no limit";
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.0f units/s", AUnitsPerSecond);
    return Text;
}

}  // namespace

const char* LimitName(TJJLimit ALimit) noexcept
{
    switch (ALimit) {
    case TJJLimit::lmPauses: return "pauses";
    case TJJLimit::lmWork: return "work";
    case TJJLimit::lmLock: return "lock";
    case TJJLimit::lmUiThread: return "UI thread";
    case TJJLimit::lmUnknown: break;
    }
    return "unknown";
}

double TJJRunSummary::Share(std::int64_t ANs) const noexcept
{
    return Length() > 0 ? static_cast<double>(ANs) / static_cast<double>(Length()) : 0.0;
}

TJJRunSummary TJJRunSummary::Of(const std::vector<TJJSpan>& ASpans, const TJJRunRecord& ARecord,
                                std::int32_t AWorkers)
{
    TJJRunSummary R;
    R.Run = ARecord.Run;
    R.Workers = AWorkers;
    R.Finished = ARecord.Stats.Finished;
    R.Failures = ARecord.Stats.Failures;
    R.Requests = ARecord.Stats.Requests;
    R.PerWorker.assign(static_cast<std::size_t>(std::max(0, AWorkers)), {});

    bool HasStart = false, HasEnd = false;
    for (const TJJSpan& S : ASpans) {
        if (S.Run != ARecord.Run)
            continue;
        if (S.Kind == TJJSpanKind::skRunStart && !HasStart) {
            R.Begin = S.Begin;
            HasStart = true;
        } else if (S.Kind == TJJSpanKind::skRunEnd && !HasEnd) {
            R.End = S.Begin;
            HasEnd = true;
        }
    }
    if (!HasStart || !HasEnd || R.End < R.Begin) {
        R.Begin = R.End = 0;
        return R;
    }
    R.Measured = PerSecond(R.Finished, R.Length());
    if (R.Finished <= 0 || AWorkers < 1)
        return R;

    const std::int64_t From = R.Begin, To = R.End;
    const auto Within = [&](std::int64_t ABegin, std::int64_t AEnd) {
        return std::max<std::int64_t>(0, std::min(AEnd, To) - std::max(ABegin, From));
    };
    const auto Complete = [&](const TJJSpan& S) { return S.Begin >= From && S.End <= To; };

    // Each call's wait for the lock, by lane and start: a call and its wait
    // begin together.
    using TWait = std::tuple<std::int32_t, std::int64_t, std::int64_t>;   // lane, start, length
    std::vector<TWait> CallWaits;
    for (const TJJSpan& S : ASpans)
        if (S.Kind == TJJSpanKind::skLockWait && Complete(S))
            CallWaits.emplace_back(S.Lane, S.Begin, S.End - S.Begin);
    std::sort(CallWaits.begin(), CallWaits.end());
    const auto Outside = [&](const TJJSpan& ACall) {
        const auto Wait = std::lower_bound(CallWaits.begin(), CallWaits.end(), TWait{ACall.Lane, ACall.Begin, 0});
        const bool Found = Wait != CallWaits.end() && std::get<0>(*Wait) == ACall.Lane &&
                           std::get<1>(*Wait) == ACall.Begin;
        return ACall.End - ACall.Begin - (Found ? std::get<2>(*Wait) : 0);
    };

    std::int64_t Held = 0, HeldUi = 0;
    TMean Request, Work, Report, Pause;
    std::int64_t FinishedWork = 0;
    for (const TJJSpan& S : ASpans) {
        const std::int64_t In = Within(S.Begin, S.End);
        if (S.Lane == 0) {
            if (S.Kind == TJJSpanKind::skUiRun)
                R.UiBusy += In;
            continue;
        }
        if (S.Lane > AWorkers)
            continue;
        TJJWorkerTime& W = R.PerWorker[static_cast<std::size_t>(S.Lane - 1)];
        switch (S.Kind) {
        case TJJSpanKind::skWork:
            W.Working += In;
            if (Complete(S)) {
                Work.Add(S.End - S.Begin);
                FinishedWork += S.Failed ? 0 : 1;
            }
            break;
        case TJJSpanKind::skLockWait: W.LockWait += In; break;
        case TJJSpanKind::skLockHeld:
            W.Holding += In;
            Held += In;
            break;
        case TJJSpanKind::skUiWait:
            // Inside a hold: moved from its holding.
            W.Holding -= In;
            W.HoldingUi += In;
            HeldUi += In;
            break;
        case TJJSpanKind::skPause:
            W.Pausing += In;
            if (Complete(S))
                Pause.Add(S.End - S.Begin);
            break;
        case TJJSpanKind::skRequest:
            // Only requests that got a unit make a cycle; the rest end a worker's run.
            if (Complete(S) && S.Unit >= 0)
                Request.Add(Outside(S));
            break;
        case TJJSpanKind::skReport:
            if (Complete(S) && (S.Status == TJJStatus::jsFinished || S.Status == TJJStatus::jsErr))
                Report.Add(Outside(S));
            break;
        default: break;
        }
    }
    // A hold still open when the spans were taken (the one that ended the
    // run is recorded as its worker lets the lock go, after the run's end
    // has reached the UI thread): its wait is in, and it lasts at least to
    // the run's end. The waits for the UI thread inside it are in too.
    std::vector<std::pair<std::int32_t, std::int64_t>> HoldStarts;
    for (const TJJSpan& S : ASpans)
        if (S.Kind == TJJSpanKind::skLockHeld)
            HoldStarts.emplace_back(S.Lane, S.Begin);
    std::sort(HoldStarts.begin(), HoldStarts.end());
    for (const TJJSpan& S : ASpans)
        if (S.Kind == TJJSpanKind::skLockWait && S.Lane >= 1 && S.Lane <= AWorkers && S.End < To &&
            !std::binary_search(HoldStarts.begin(), HoldStarts.end(), std::make_pair(S.Lane, S.End))) {
            const std::int64_t Open = Within(S.End, To);
            R.PerWorker[static_cast<std::size_t>(S.Lane - 1)].Holding += Open;
            Held += Open;
        }
    for (TJJWorkerTime& W : R.PerWorker)
        W.Rest = R.Length() - W.Working - W.LockWait - W.Holding - W.HoldingUi - W.Pausing;

    // Hand-offs: the lock idle from a release in the run to the next take,
    // while a worker was queued for it.
    const TJJStory Story = TJJStory::Of(ASpans);
    std::int64_t HandOff = 0;
    for (std::size_t I = 0; I + 1 < Story.Holds.size(); ++I) {
        const std::int64_t Release = Story.Holds[I].End;
        if (Release >= From && Release < To && Story.WaitingAt(Release) > 0)
            HandOff += Within(Release, Story.Holds[I + 1].Begin);
    }

    R.LockHeldPerUnit = Held / R.Finished;
    R.LockUiPerUnit = HeldUi / R.Finished;
    R.HandOffPerUnit = HandOff / R.Finished;

    // Cycles per finished unit, as the complete work spans had them.
    const std::int64_t Cycles = Work.Count, Done = FinishedWork;
    const auto PerUnit = [&](std::int64_t ANs) { return Done > 0 ? ANs * Cycles / Done : 0; };
    R.CyclePause = PerUnit(Pause.Value());
    R.CycleWork = PerUnit(Request.Value() + Work.Value() + Report.Value());

    R.LockCeiling = PerSecond(1, R.LockPerUnit());
    R.WorkerCeiling = PerSecond(AWorkers, R.CyclePerUnit());
    R.Ceiling = std::min(R.LockCeiling, R.WorkerCeiling);
    if (R.Ceiling == CInfinite)
        return R;
    R.Known = true;
    if (R.LockCeiling <= R.WorkerCeiling)
        R.Limit = 2 * R.LockUiPerUnit > R.LockPerUnit() ? TJJLimit::lmUiThread : TJJLimit::lmLock;
    else
        R.Limit = R.CyclePause >= R.CycleWork ? TJJLimit::lmPauses : TJJLimit::lmWork;
    return R;
}

std::string TJJRunSummary::Sentence() const
{
    const std::string Made = "this run made " + Rate(Measured) + ".";
    switch (Limit) {
    case TJJLimit::lmLock:
    case TJJLimit::lmUiThread:
        return "the lock was held " + Ms(LockPerUnit()) + " per unit, hand-offs included, " + Ms(LockUiPerUnit) +
               " of it waiting for the UI thread: at most " + Rate(LockCeiling) +
               " whatever the number of workers; " + Made;
    case TJJLimit::lmPauses:
    case TJJLimit::lmWork: {
        const std::string Who =
            Workers == 1 ? std::string("the worker") : "each of the " + std::to_string(Workers) + " workers";
        return Who + " took " + Ms(CyclePerUnit()) + " per unit besides waiting for the lock, " + Ms(CyclePause) +
               " of it pausing and " + Ms(CycleWork) + " asking, working and reporting: at most " +
               Rate(WorkerCeiling) + " with " + std::to_string(Workers) + (Workers == 1 ? " worker; " : " workers; ") +
               Made;
    }
    case TJJLimit::lmUnknown: break;
    }
    return "the run's spans do not tell its ceiling; " + Made;
}

void TJJSummaryFeed::Add(const TJJTrace& ATrace)
{
    std::lock_guard Guard(FLock);
    FWorkers = ATrace.Workers;
    FSpans.insert(FSpans.end(), ATrace.Spans.begin(), ATrace.Spans.end());
    FRuns.insert(FRuns.end(), ATrace.Runs.begin(), ATrace.Runs.end());
}

void TJJSummaryFeed::Add(TJJTrace&& ATrace)
{
    std::lock_guard Guard(FLock);
    if (!FSpans.empty())
        FSpans.insert(FSpans.end(), ATrace.Spans.begin(), ATrace.Spans.end());
    else
        FSpans = std::move(ATrace.Spans);
    FWorkers = ATrace.Workers;
    FRuns.insert(FRuns.end(), ATrace.Runs.begin(), ATrace.Runs.end());
}

std::optional<TJJRunSummary> TJJSummaryFeed::Summarize(std::uint32_t ARun)
{
    // The spans are worked on outside the lock, so that a taker's Add
    // meanwhile waits only for the swaps.
    std::vector<TJJSpan> Spans;
    TJJRunRecord Record;
    std::int32_t Workers = 0;
    {
        std::lock_guard Guard(FLock);
        const auto Found = std::find_if(FRuns.begin(), FRuns.end(),
                                        [&](const TJJRunRecord& ARecord) { return ARecord.Run == ARun; });
        if (Found == FRuns.end())
            return std::nullopt;
        Record = *Found;
        FRuns.erase(FRuns.begin(), Found + 1);
        Spans.swap(FSpans);
        Workers = FWorkers;
    }
    TJJRunSummary Result = TJJRunSummary::Of(Spans, Record, Workers);
    // What the next run may still need: spans that reach past this one's
    // end (a hold released after it, a worker's last pause).
    if (Result.End > 0)
        std::erase_if(Spans, [&](const TJJSpan& S) { return S.End < Result.End; });
    else
        std::erase_if(Spans, [&](const TJJSpan& S) { return S.Run <= ARun; });
    std::lock_guard Guard(FLock);
    Spans.insert(Spans.end(), FSpans.begin(), FSpans.end());
    FSpans.swap(Spans);
    return Result;
}
