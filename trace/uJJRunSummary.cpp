#include "trace/uJJRunSummary.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>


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

// What a run's spans add up to besides each worker's times.
struct TSums {
    std::int64_t Held = 0, HeldUi = 0, HandOff = 0;
    TMean Request, Work, Report, Pause;
    std::int64_t FinishedWork = 0;   // complete work spans that finished their unit
};

// ns of [ABegin, AEnd] inside [AFrom, ATo].
std::int64_t Within(std::int64_t ABegin, std::int64_t AEnd, std::int64_t AFrom, std::int64_t ATo) noexcept
{
    return std::max<std::int64_t>(0, std::min(AEnd, ATo) - std::max(ABegin, AFrom));
}

// What span AS adds to the run [AFrom, ATo] of AR (its PerWorker sized to
// the workers). AOutside(call): a complete call's time outside its wait for
// the lock.
template <class TOutside>
void AddSpan(TJJRunSummary& AR, TSums& ASums, const TJJSpan& S, std::int64_t AFrom, std::int64_t ATo,
             TOutside AOutside)
{
    const std::int64_t In = Within(S.Begin, S.End, AFrom, ATo);
    const bool Complete = S.Begin >= AFrom && S.End <= ATo;
    if (S.Lane == 0) {
        if (S.Kind == TJJSpanKind::skUiRun) {
            AR.UiBusy += In;
        } else if (S.Kind == TJJSpanKind::skUiOwn) {
            const auto Work = static_cast<std::size_t>(S.Work());
            if (Work < AR.UiOwn.size())
                AR.UiOwn[Work] += In;
        }
        return;
    }
    if (S.Lane < 0 || S.Lane > AR.Workers)
        return;
    TJJWorkerTime& W = AR.PerWorker[static_cast<std::size_t>(S.Lane - 1)];
    switch (S.Kind) {
    case TJJSpanKind::skWork:
        W.Working += In;
        if (Complete) {
            ASums.Work.Add(S.End - S.Begin);
            ASums.FinishedWork += S.Failed ? 0 : 1;
        }
        break;
    case TJJSpanKind::skLockWait: W.LockWait += In; break;
    case TJJSpanKind::skLockHeld:
        W.Holding += In;
        ASums.Held += In;
        break;
    case TJJSpanKind::skUiWait:
        // Inside a hold: moved from its holding.
        W.Holding -= In;
        W.HoldingUi += In;
        ASums.HeldUi += In;
        break;
    case TJJSpanKind::skPause:
        W.Pausing += In;
        if (Complete)
            ASums.Pause.Add(S.End - S.Begin);
        break;
    case TJJSpanKind::skRequest:
        // Only requests that got a unit make a cycle; the rest end a worker's run.
        if (Complete && S.Unit >= 0)
            ASums.Request.Add(AOutside(S));
        break;
    case TJJSpanKind::skReport:
        if (Complete && (S.Status == TJJStatus::jsFinished || S.Status == TJJStatus::jsErr))
            ASums.Report.Add(AOutside(S));
        break;
    default: break;
    }
}

// A hold still open when the spans were taken (the one that ended the run
// is recorded as its worker lets the lock go, after the run's end has
// reached the UI thread): its wait ended at AWaitEnd on ALane, and it lasts
// at least to the run's end.
void AddOpenHold(TJJRunSummary& AR, TSums& ASums, std::int32_t ALane, std::int64_t AWaitEnd)
{
    const std::int64_t Open = Within(AWaitEnd, AR.End, AR.Begin, AR.End);
    AR.PerWorker[static_cast<std::size_t>(ALane - 1)].Holding += Open;
    ASums.Held += Open;
}

// The rest of AR from its per-worker times and ASums.
void Conclude(TJJRunSummary& R, const TSums& ASums)
{
    for (TJJWorkerTime& W : R.PerWorker)
        W.Rest = R.Length() - W.Working - W.LockWait - W.Holding - W.HoldingUi - W.Pausing;
    R.LockHeldPerUnit = ASums.Held / R.Finished;
    R.LockUiPerUnit = ASums.HeldUi / R.Finished;
    R.HandOffPerUnit = ASums.HandOff / R.Finished;

    // Cycles per finished unit, as the complete work spans had them.
    const std::int64_t Cycles = ASums.Work.Count, Done = ASums.FinishedWork;
    const auto PerUnit = [&](std::int64_t ANs) { return Done > 0 ? ANs * Cycles / Done : 0; };
    R.CyclePause = PerUnit(ASums.Pause.Value());
    R.CycleWork = PerUnit(ASums.Request.Value() + ASums.Work.Value() + ASums.Report.Value());

    R.LockCeiling = PerSecond(1, R.LockPerUnit());
    R.WorkerCeiling = PerSecond(R.Workers, R.CyclePerUnit());
    R.UiCeiling = PerSecond(1, R.UiPerUnit());
    R.Ceiling = std::min({R.LockCeiling, R.WorkerCeiling, R.UiCeiling});
    if (R.Ceiling == CInfinite)
        return;
    R.Known = true;
    if (R.UiCeiling < R.LockCeiling && R.UiCeiling < R.WorkerCeiling)
        R.Limit = TJJLimit::lmUiThread;
    else if (R.LockCeiling <= R.WorkerCeiling)
        R.Limit = 2 * R.LockUiPerUnit > R.LockPerUnit() ? TJJLimit::lmUiThread : TJJLimit::lmLock;
    else
        R.Limit = R.CyclePause >= R.CycleWork ? TJJLimit::lmPauses : TJJLimit::lmWork;
}

// A summary with the record's numbers and no times yet.
TJJRunSummary Begun(const TJJRunRecord& ARecord, std::int32_t AWorkers)
{
    TJJRunSummary R;
    R.Run = ARecord.Run;
    R.Workers = AWorkers;
    R.Finished = ARecord.Stats.Finished;
    R.Failures = ARecord.Stats.Failures;
    R.Requests = ARecord.Stats.Requests;
    R.PerWorker.assign(static_cast<std::size_t>(std::max(0, AWorkers)), {});
    return R;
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
    TJJRunSummary R = Begun(ARecord, AWorkers);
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
    // Posted, the run goes on until the UI thread has shown its end.
    R.Raised = R.End;
    if (HasEnd)
        R.End = std::max(R.End, ARecord.Shown);
    if (!HasStart || !HasEnd || R.End < R.Begin) {
        R.Begin = R.End = R.Raised = 0;
        return R;
    }
    R.Measured = PerSecond(R.Finished, R.Length());
    if (R.Finished <= 0 || AWorkers < 1)
        return R;
    const std::int64_t From = R.Begin, To = R.End;

    // Each wait for the lock by lane and end (the start of the hold it
    // led to), with its start: a call and its wait begin together.
    using TWait = std::tuple<std::int32_t, std::int64_t, std::int64_t>;   // lane, end, start
    std::vector<TWait> Waits;
    for (const TJJSpan& S : ASpans)
        if (S.Kind == TJJSpanKind::skLockWait)
            Waits.emplace_back(S.Lane, S.End, S.Begin);
    std::sort(Waits.begin(), Waits.end());
    // The waits within the run by lane and start, with their lengths; of
    // two with one start (which a lane does not record) the later ending
    // counts. A sorted vector: a map's node per wait cost a quarter of
    // building a timeline.
    using TStart = std::tuple<std::int32_t, std::int64_t, std::int64_t>;   // lane, start, length
    std::vector<TStart> WaitLength;
    WaitLength.reserve(Waits.size());
    for (const auto& [Lane, End, Begin] : Waits)
        if (Begin >= From && End <= To)
            WaitLength.emplace_back(Lane, Begin, End - Begin);
    const auto ByStart = [](const TStart& A, const TStart& B) {
        return std::tie(std::get<0>(A), std::get<1>(A)) < std::tie(std::get<0>(B), std::get<1>(B));
    };
    std::stable_sort(WaitLength.begin(), WaitLength.end(), ByStart);
    const auto Outside = [&](const TJJSpan& ACall) {
        // The last of the waits that start with the call.
        const auto After = std::upper_bound(WaitLength.begin(), WaitLength.end(), TStart{ACall.Lane, ACall.Begin, 0}, ByStart);
        const bool Found = After != WaitLength.begin() && std::get<0>(*std::prev(After)) == ACall.Lane &&
                           std::get<1>(*std::prev(After)) == ACall.Begin;
        return ACall.End - ACall.Begin - (Found ? std::get<2>(*std::prev(After)) : 0);
    };

    TSums Sums;
    for (const TJJSpan& S : ASpans)
        AddSpan(R, Sums, S, From, To, Outside);

    // The holds by start, and the waits whose hold was not among the spans
    // (still held when they were taken) as holds from the wait's end on.
    struct THold {
        std::int64_t Begin, End;
        std::int32_t Lane;
    };
    std::vector<THold> Holds;
    std::vector<std::pair<std::int32_t, std::int64_t>> HoldStarts;
    for (const TJJSpan& S : ASpans)
        if (S.Kind == TJJSpanKind::skLockHeld) {
            Holds.push_back({S.Begin, S.End, S.Lane});
            HoldStarts.emplace_back(S.Lane, S.Begin);
        }
    std::sort(HoldStarts.begin(), HoldStarts.end());
    for (const auto& [Lane, End, Begin] : Waits)
        if (Lane >= 1 && Lane <= AWorkers &&
            !std::binary_search(HoldStarts.begin(), HoldStarts.end(), std::make_pair(Lane, End))) {
            Holds.push_back({End, std::numeric_limits<std::int64_t>::max(), Lane});
            if (End < To)
                AddOpenHold(R, Sums, Lane, End);
        }
    std::stable_sort(Holds.begin(), Holds.end(), [](const THold& A, const THold& B) { return A.Begin < B.Begin; });

    // Hand-offs: the lock idle from a release in the run to the next take,
    // where the taker had been waiting since the release or before.
    for (std::size_t I = 0; I + 1 < Holds.size(); ++I) {
        const std::int64_t Release = Holds[I].End;
        const THold& Next = Holds[I + 1];
        if (Release < From || Release >= To)
            continue;
        const auto Wait = std::lower_bound(Waits.begin(), Waits.end(),
                                           TWait{Next.Lane, Next.Begin, std::numeric_limits<std::int64_t>::min()});
        if (Wait != Waits.end() && std::get<0>(*Wait) == Next.Lane && std::get<1>(*Wait) == Next.Begin &&
            std::get<2>(*Wait) <= Release)
            Sums.HandOff += Within(Release, Next.Begin, From, To);
    }
    Conclude(R, Sums);
    return R;
}

std::string TJJRunSummary::Sentence() const
{
    const std::string Made = "this run made " + Rate(Measured) + ".";
    switch (Limit) {
    case TJJLimit::lmLock:
    case TJJLimit::lmUiThread:
        if (UiLinesBound())
            return "the UI thread spent " + Ms(UiPerUnit()) + " per unit showing lines: at most " + Rate(UiCeiling) +
                   " whatever the number of workers; " + Made;
        return "the lock was held " + Ms(LockPerUnit()) + " per unit, hand-offs included, " + Ms(LockUiPerUnit) +
               " of it waiting for the UI thread: at most " + Rate(LockCeiling) +
               " whatever the number of workers; " + Made;
    case TJJLimit::lmPauses:
    case TJJLimit::lmWork: {
        const std::string Who =
            Workers == 1 ? std::string("the worker") : "each of the " + std::to_string(Workers) + " workers";
        return Who + " took " + Ms(CyclePerUnit()) + " per unit besides waiting for the lock, " + Ms(CyclePause) +
               " of it pausing and " + Ms(CycleWork) + " asking, working and reporting: about " +
               Rate(WorkerCeiling) + " with " + std::to_string(Workers) + (Workers == 1 ? " worker; " : " workers; ") +
               Made;
    }
    case TJJLimit::lmUnknown: break;
    }
    return "the run's spans do not tell its ceiling; " + Made;
}

// One run the feed has seen start and not summarized yet.
struct TJJSummaryFeed::TTally {
    TJJRunSummary Summary;   // Run, Workers, Begin and PerWorker so far
    TSums Sums;
    bool HasStart = false;
    std::optional<TJJRunRecord> Record;   // with End, once the run has ended
    std::int64_t To() const noexcept
    {
        return Record && Record->End >= 0 ? Record->SummaryEnd() : std::numeric_limits<std::int64_t>::max();
    }
};

TJJSummaryFeed::TJJSummaryFeed() = default;
TJJSummaryFeed::~TJJSummaryFeed() = default;

TJJSummaryFeed::TTally& TJJSummaryFeed::TallyOf(std::uint32_t ARun)
{
    for (TTally& T : FTallies)
        if (T.Summary.Run == ARun)
            return T;
    // Runs are summarized in order, each at its end: one older than the
    // run before this one will not be asked for any more.
    std::erase_if(FTallies, [&](const TTally& T) { return T.Summary.Run + 1 < ARun; });
    TTally& T = FTallies.emplace_back();
    T.Summary.Run = ARun;
    return T;
}

void TJJSummaryFeed::Add(const TJJTrace& ATrace)
{
    std::lock_guard Guard(FLock);
    if (ATrace.Workers != FWorkers) {
        FWorkers = ATrace.Workers;
        FLanes.assign(static_cast<std::size_t>(std::max(0, FWorkers)) + 1, {});
    }
    // The starts and ends first: a span of this batch that ends after one
    // comes with it (see TJJRecorder), so each span is cut to the runs as
    // they will stay.
    for (const TJJSpan& S : ATrace.Spans)
        if (S.Kind == TJJSpanKind::skRunStart) {
            TTally& T = TallyOf(S.Run);
            if (!T.HasStart) {
                T.HasStart = true;
                T.Summary.Begin = S.Begin;
            }
        }
    for (const TJJRunRecord& Record : ATrace.Runs)
        TallyOf(Record.Run).Record = Record;
    for (TTally& T : FTallies)
        if (T.Summary.PerWorker.size() != static_cast<std::size_t>(std::max(0, FWorkers))) {
            T.Summary.Workers = FWorkers;
            T.Summary.PerWorker.assign(static_cast<std::size_t>(std::max(0, FWorkers)), {});
        }

    for (const TJJSpan& S : ATrace.Spans) {
        const bool WorkerLane = S.Lane >= 1 && S.Lane <= FWorkers;
        TLane* const Lane = WorkerLane ? &FLanes[static_cast<std::size_t>(S.Lane)] : nullptr;
        // A lane's spans come in the order its thread added them: a call
        // after its wait, a hold after the wait it ended.
        if (Lane != nullptr && S.Kind == TJJSpanKind::skLockWait) {
            Lane->WaitBegin = S.Begin;
            Lane->WaitEnd = S.End;
            Lane->Held = false;
        } else if (Lane != nullptr && S.Kind == TJJSpanKind::skLockHeld && S.Begin == Lane->WaitEnd) {
            Lane->Held = true;
        }
        for (TTally& T : FTallies) {
            if (!T.HasStart)
                continue;
            const std::int64_t From = T.Summary.Begin, To = T.To();
            AddSpan(T.Summary, T.Sums, S, From, To, [&](const TJJSpan& ACall) {
                const bool Own = Lane != nullptr && Lane->WaitBegin == ACall.Begin && Lane->WaitBegin >= From &&
                                 Lane->WaitEnd <= To;
                return ACall.End - ACall.Begin - (Own ? Lane->WaitEnd - Lane->WaitBegin : 0);
            });
        }
    }
}

std::optional<TJJRunSummary> TJJSummaryFeed::Summarize(std::uint32_t ARun)
{
    std::lock_guard Guard(FLock);
    const auto Found = std::find_if(FTallies.begin(), FTallies.end(),
                                    [&](const TTally& T) { return T.Summary.Run == ARun && T.Record; });
    if (Found == FTallies.end())
        return std::nullopt;
    TTally T = std::move(*Found);
    std::erase_if(FTallies, [&](const TTally& AT) { return AT.Summary.Run <= ARun; });

    TJJRunSummary R = Begun(*T.Record, FWorkers);
    if (!T.HasStart || T.Record->End < 0 || T.Record->SummaryEnd() < T.Summary.Begin)
        return R;
    R.Begin = T.Summary.Begin;
    R.End = T.Record->SummaryEnd();
    R.Raised = T.Record->End;
    R.Measured = PerSecond(R.Finished, R.Length());
    if (R.Finished <= 0 || FWorkers < 1)
        return R;
    R.PerWorker = std::move(T.Summary.PerWorker);
    R.UiBusy = T.Summary.UiBusy;
    R.UiOwn = T.Summary.UiOwn;
    for (std::size_t L = 1; L < FLanes.size(); ++L)
        if (!FLanes[L].Held && FLanes[L].WaitEnd >= 0 && FLanes[L].WaitEnd < R.End)
            AddOpenHold(R, T.Sums, static_cast<std::int32_t>(L), FLanes[L].WaitEnd);
    T.Sums.HandOff = T.Record->HandOff;
    Conclude(R, T.Sums);
    return R;
}
