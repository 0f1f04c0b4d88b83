#include "trace/uJJEventStream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string_view>
#include <utility>

#include "trace/uJJStory.h"

namespace {

constexpr int CPid = 1;
constexpr char CQueueCounter[] = "lock queue";
constexpr char CRetakeFlow[] = "re-take";
constexpr char CHandOffFlow[] = "lock hand-off";
constexpr char CSummaryName[] = "run summary";
constexpr std::int64_t CNever = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t CAlways = std::numeric_limits<std::int64_t>::max();
// The legacy viewer (chrome://tracing) nests by times rounded to the
// microsecond: a slice shorter than this may end in the same microsecond as
// the one before it and be folded into that one, where no flow can reach
// it. Longer ones never are.
constexpr std::int64_t CFindableNs = 2000;
// The legacy viewer's named colours ("cname") for the lock's holders, by
// worker; Perfetto ignores them and colours a slice by its name.
constexpr const char* CHolderColours[] = {"thread_state_running", "rail_response", "thread_state_iowait",
                                          "rail_animation",      "olive",         "thread_state_uninterruptible",
                                          "yellow",              "rail_load"};

// What an event of a kind says in its args besides its run. An arg is
// written on the outermost slice it describes: a lock wait or hold inside a
// request or report says only its run, the call around it says the rest; the
// Param is the unit's for good, so only the work on it and a failure of it
// say it.
enum TArg : unsigned {
    aUnit = 1u << 0,     // "unit": the unit's Index, where one is involved
    aParam = 1u << 1,    // "param": its Param
    aStatus = 1u << 2,   // "status": the outcome reported
    aFailed = 1u << 3,   // "failed": whether the work failed on purpose
    aLines = 1u << 4,    // "line" and "last line": the host lines it produced
    aServed = 1u << 5,   // "worker": the worker a UI closure served
};

// Each kind's event: its name, an instant or a slice, and its args. A new
// kind is one case here (and one in TopLevel and Linked when it nests).
struct TKindInfo {
    const char* Name;
    bool Instant;
    unsigned Args;
};

TKindInfo KindInfo(const TJJSpan& ASpan)
{
    switch (ASpan.Kind) {
    case TJJSpanKind::skRequest: return {"request", false, aUnit | aLines};
    case TJJSpanKind::skWork:
        return {ASpan.Failed ? "work (failed)" : "work", false, aUnit | aParam | aFailed | aLines};
    case TJJSpanKind::skReport: return {"report", false, aUnit | aStatus | aLines};
    case TJJSpanKind::skLockWait: return {"wait for lock", false, 0};
    case TJJSpanKind::skLockHeld: return {"hold lock", false, 0};
    case TJJSpanKind::skUiWait: return {"wait for UI", false, aUnit | aLines};
    case TJJSpanKind::skRoomWait: return {"wait for room", false, aUnit};
    case TJJSpanKind::skPause: return {"pause", false, 0};
    case TJJSpanKind::skFailure: return {"failure", true, aUnit | aParam | aLines};
    case TJJSpanKind::skRunEnd: return {ASpan.Failed ? "run ended (error)" : "end of run", true, aUnit | aLines};
    case TJJSpanKind::skFault: return {"worker fault", true, aUnit | aStatus};
    case TJJSpanKind::skRunStart: return {"run start", true, 0};
    case TJJSpanKind::skUiRun: return {"UI closure", false, aServed | aLines};
    case TJJSpanKind::skUiOwn: return {UiWorkName(ASpan.Work()), false, 0};
    }
    return {"?", false, 0};
}

const char* StatusName(TJJStatus AStatus)
{
    switch (AStatus) {
    case TJJStatus::jsGetData: return "get data";
    case TJJStatus::jsFinished: return "finished";
    case TJJStatus::jsErr: return "failed";
    case TJJStatus::jsNoData: return "no data";
    case TJJStatus::jsStoped: return "stopped";
    }
    return "?";
}

// One event as one line of JSON, without spaces, written by hand: the keys
// and the strings are this file's own (and the tracks' names), with nothing
// to escape. Keys come in the order they are added; the format needs name,
// ph, ts, pid, tid (a counter has none) and, for a slice, dur.
class TEventLine {
public:
    explicit TEventLine(std::string& AText) : FText(AText)
    {
        FText.clear();
        FText += '{';
    }

    // AValue is one of this program's own names, which need no escaping.
    TEventLine& Str(std::string_view AKey, std::string_view AValue)
    {
        Key(AKey);
        FText += '"';
        FText += AValue;
        FText += '"';
        return *this;
    }
    TEventLine& Int(std::string_view AKey, std::int64_t AValue)
    {
        Key(AKey);
        char Digits[24];
        const auto End = std::to_chars(Digits, Digits + sizeof Digits, AValue).ptr;
        FText.append(Digits, End);
        return *this;
    }
    TEventLine& Bool(std::string_view AKey, bool AValue)
    {
        Key(AKey);
        FText += AValue ? "true" : "false";
        return *this;
    }
    // Nanoseconds as microseconds, exactly: the recorder's nanoseconds are
    // the last of three decimals, and trailing zeros are left out.
    TEventLine& Micro(std::string_view AKey, std::int64_t ANanoseconds)
    {
        Key(AKey);
        std::uint64_t Ns = static_cast<std::uint64_t>(ANanoseconds);
        if (ANanoseconds < 0) {
            FText += '-';
            Ns = 0 - Ns;
        }
        char Digits[24];
        const auto End = std::to_chars(Digits, Digits + sizeof Digits, Ns / 1000).ptr;
        FText.append(Digits, End);
        if (auto Fraction = static_cast<unsigned>(Ns % 1000); Fraction != 0) {
            char Decimals[4] = {'.', static_cast<char>('0' + Fraction / 100), static_cast<char>('0' + Fraction / 10 % 10),
                                static_cast<char>('0' + Fraction % 10)};
            std::size_t N = 4;
            while (Decimals[N - 1] == '0')
                --N;
            FText.append(Decimals, N);
        }
        return *this;
    }
    // A finite number with three decimals.
    TEventLine& Num(std::string_view AKey, double AValue)
    {
        Key(AKey);
        char Digits[48];
        const int N = std::snprintf(Digits, sizeof Digits, "%.3f", AValue);
        FText.append(Digits, static_cast<std::size_t>(std::clamp(N, 0, static_cast<int>(sizeof Digits) - 1)));
        return *this;
    }
    // "key":{ ... } around what is added until Close.
    TEventLine& Open(std::string_view AKey)
    {
        Key(AKey);
        FText += '{';
        FFirst = true;
        return *this;
    }
    TEventLine& Close()
    {
        FText += '}';
        FFirst = false;
        return *this;
    }
    const std::string& Done()
    {
        FText += '}';
        return FText;
    }

private:
    void Key(std::string_view AKey)
    {
        if (!FFirst)
            FText += ',';
        FFirst = false;
        FText += '"';
        FText += AKey;
        FText += "\":";
    }

    std::string& FText;
    bool FFirst = true;
};

bool TopLevel(const TJJSpan& S)
{
    return S.Kind == TJJSpanKind::skRequest || S.Kind == TJJSpanKind::skWork || S.Kind == TJJSpanKind::skReport ||
           S.Kind == TJJSpanKind::skPause;
}

// The kinds a later span may still link to: it may nest in them, or count
// them in the queue behind a hold.
bool Linked(const TJJSpan& S)
{
    switch (S.Kind) {
    case TJJSpanKind::skRequest:
    case TJJSpanKind::skReport:
    case TJJSpanKind::skLockWait:
    case TJJSpanKind::skLockHeld:
    case TJJSpanKind::skUiWait:
    case TJJSpanKind::skRoomWait:
    case TJJSpanKind::skUiRun: return true;
    default: return false;
    }
}

// A metadata event of a track (or, with tid 0, of the process): its name or
// its sort index.
std::string ThreadMeta(const char* AName, std::int32_t ATid, const std::string& AValue)
{
    std::string Text;
    TEventLine E(Text);
    E.Str("name", AName).Str("ph", "M").Int("pid", CPid).Int("tid", ATid).Open("args").Str("name", AValue).Close();
    return E.Done();
}

std::string SortIndex(std::int32_t ATid)
{
    std::string Text;
    TEventLine E(Text);
    E.Str("name", "thread_sort_index").Str("ph", "M").Int("pid", CPid).Int("tid", ATid).Open("args").Int(
        "sort_index", ATid);
    E.Close();
    return E.Done();
}

std::int32_t Tid(std::int32_t ALane)
{
    return TJJEventStream::Tid(ALane);
}

// The host lines a span produced: "line", and "last line" when several.
void AddLines(TEventLine& AArgs, const TJJLineRange& ALines)
{
    if (ALines.Empty())
        return;
    AArgs.Int("line", ALines.First);
    if (ALines.Last != ALines.First)
        AArgs.Int("last line", ALines.Last);
}

// The unit's Index and, with AParam, its Param, where a unit is involved.
void AddUnit(TEventLine& AArgs, const TJJSpan& ASpan, const TJJTrace& AParams, bool AParam)
{
    if (ASpan.UnitIndex() < 0)
        return;
    AArgs.Int("unit", ASpan.UnitIndex());
    if (!AParam)
        return;
    if (const std::int32_t Param = ParamOf(AParams.Params, ASpan.UnitIndex()); Param >= 0)
        AArgs.Int("param", Param);
}

// A span on its thread's track. No "cat": the track says whose it is.
const std::string& Event(std::string& AText, const TJJSpan& ASpan, const TJJTrace& AParams, const TJJStory& AStory,
                         std::size_t AIndex)
{
    const TKindInfo Kind = KindInfo(ASpan);
    TEventLine E(AText);
    E.Str("name", Kind.Name);
    if (Kind.Instant) {
        // On the thread's own track: Perfetto draws a global or process
        // instant on a track of no thread's name.
        E.Str("ph", "i").Micro("ts", ASpan.Begin).Int("pid", CPid).Int("tid", Tid(ASpan.Lane)).Str("s", "t");
    } else {
        E.Str("ph", "X").Micro("ts", ASpan.Begin).Micro("dur", ASpan.End - ASpan.Begin).Int("pid", CPid).Int(
            "tid", Tid(ASpan.Lane));
    }
    E.Open("args").Int("run", ASpan.Run);
    if ((Kind.Args & aUnit) != 0)
        AddUnit(E, ASpan, AParams, (Kind.Args & aParam) != 0);
    if ((Kind.Args & aStatus) != 0)
        E.Str("status", StatusName(ASpan.Status));
    if ((Kind.Args & aFailed) != 0)
        E.Bool("failed", ASpan.Failed);
    if ((Kind.Args & aServed) != 0 && AStory.Served[AIndex] > 0)
        E.Int("worker", AStory.Served[AIndex]);
    if ((Kind.Args & aLines) != 0)
        AddLines(E, AStory.Lines[AIndex]);
    E.Close();
    return E.Done();
}

// The lock's own track: one slice per hold, named after its holder.
const std::string& HoldEvent(std::string& AText, const TJJHold& AHold, const TJJSpan& ASpan, const TJJStory& AStory,
                             std::int32_t ALockTid)
{
    constexpr auto Colours = static_cast<std::int32_t>(std::size(CHolderColours));
    const char* Colour = CHolderColours[static_cast<std::size_t>(((AHold.Lane - 1) % Colours + Colours) % Colours)];
    TEventLine E(AText);
    E.Str("name", LaneName(AHold.Lane))
        .Str("ph", "X")
        .Micro("ts", AHold.Begin)
        .Micro("dur", AHold.End - AHold.Begin)
        .Int("pid", CPid)
        .Int("tid", ALockTid)
        .Str("cat", "lock")
        .Str("cname", Colour)
        .Open("args")
        .Int("run", ASpan.Run);
    if (ASpan.UnitIndex() >= 0)
        E.Int("unit", ASpan.UnitIndex());
    E.Str("status", StatusName(ASpan.Status)).Int("worker", AHold.Lane).Int("waiting", AHold.MaxWaiting);
    AddLines(E, AStory.Lines[static_cast<std::size_t>(AHold.Span)]);
    E.Close();
    return E.Done();
}

// A flow's two ends, each inside the slice it binds to: viewers tie a flow
// end to the slice that encloses its time on its track.
void Flow(std::string& AText, const char* AName, const char* ACat, std::uint64_t AId, std::int32_t AFromTid,
          std::int64_t AFrom, std::int32_t AToTid, std::int64_t ATo, const TJJEventStream::TOnEvent& AOnEvent)
{
    const auto End = [&](bool AStart, std::int32_t ATid, std::int64_t AAt) -> const std::string& {
        TEventLine E(AText);
        E.Str("name", AName)
            .Str("ph", AStart ? "s" : "f")
            .Micro("ts", AAt)
            .Int("pid", CPid)
            .Int("tid", Tid(ATid))
            .Str("cat", ACat)
            .Int("id", static_cast<std::int64_t>(AId));
        if (!AStart)
            E.Str("bp", "e");
        return E.Done();
    };
    AOnEvent(End(true, AFromTid, AFrom));
    AOnEvent(End(false, AToTid, ATo));
}

std::int64_t Middle(const TJJSpan& S)
{
    return S.Begin + (S.End - S.Begin) / 2;
}

}  // namespace

TJJEventStream::TJJEventStream(std::int32_t AWorkers)
    : FWorkers(AWorkers), FLastTop(static_cast<std::size_t>(std::max(0, AWorkers)) + 1, CNever), FQueueTo(CNever)
{
}

std::vector<std::string> TJJEventStream::Head(std::int32_t AWorkers)
{
    std::vector<std::string> Lines;
    Lines.push_back(ThreadMeta("process_name", 0, "jjdemo"));
    // The lock's track on top, then the UI thread's and the workers': the
    // tids give that order (Perfetto) and so do the sort indexes (the
    // legacy viewer).
    Lines.push_back(ThreadMeta("thread_name", CLockTid, CLockTrackName));
    Lines.push_back(SortIndex(CLockTid));
    for (std::int32_t L = 0; L <= AWorkers; ++L) {
        Lines.push_back(ThreadMeta("thread_name", Tid(L), LaneName(L)));
        Lines.push_back(SortIndex(Tid(L)));
    }
    return Lines;
}

std::string TJJEventStream::SummaryEvent(const TJJRunSummary& ASummary)
{
    if (!ASummary.Known)
        return {};
    std::string Text;
    TEventLine E(Text);
    E.Str("name", CSummaryName)
        .Str("ph", "i")
        .Micro("ts", ASummary.Raised)
        .Int("pid", CPid)
        .Int("tid", CLockTid)
        .Str("s", "t")
        .Open("args")
        .Int("run", ASummary.Run)
        .Str("bound by", LimitName(ASummary.Limit))
        .Num("ceiling", ASummary.Ceiling)
        .Num("measured", ASummary.Measured);
    // A ceiling with nothing to divide by has no number.
    if (std::isfinite(ASummary.LockCeiling))
        E.Num("lock ceiling", ASummary.LockCeiling);
    if (std::isfinite(ASummary.WorkerCeiling))
        E.Num("workers ceiling", ASummary.WorkerCeiling);
    E.Int("workers", ASummary.Workers)
        .Int("finished", ASummary.Finished)
        .Micro("lock per unit", ASummary.LockPerUnit())
        .Micro("UI wait per unit", ASummary.LockUiPerUnit)
        .Micro("hand-off per unit", ASummary.HandOffPerUnit)
        .Micro("cycle per unit", ASummary.CyclePerUnit())
        .Micro("pause per unit", ASummary.CyclePause)
        .Num("UI thread busy", ASummary.Share(ASummary.UiBusy))
        .Close();
    return E.Done();
}

void TJJEventStream::Add(const TJJTrace& ATrace, const TOnEvent& AOnEvent)
{
    if (ATrace.Params)
        FParams = ATrace.Params;
    for (const TJJSpan& S : ATrace.Spans) {
        FPending.push_back(S);
        if (TopLevel(S) && S.Lane >= 1 && S.Lane <= FWorkers)
            FLastTop[static_cast<std::size_t>(S.Lane)] = std::max(FLastTop[static_cast<std::size_t>(S.Lane)], S.End);
    }
    // The UI thread's closures nest in the workers' waits.
    const std::int64_t Before = Known();
    Settle(Before, Before, AOnEvent);
}

std::int64_t TJJEventStream::Known() const
{
    std::int64_t Before = FWorkers > 0 ? CAlways : CNever;
    for (std::int32_t L = 1; L <= FWorkers; ++L)
        Before = std::min(Before, FLastTop[static_cast<std::size_t>(L)]);
    return Before;
}

void TJJEventStream::Finish(const TOnEvent& AOnEvent, bool AMoreMayCome)
{
    Settle(CAlways, AMoreMayCome ? Known() : CAlways, AOnEvent);
    FPending.clear();
    FContext.clear();
    std::fill(FLastTop.begin(), FLastTop.end(), CNever);
    FQueueTo = CNever;
    FQueueValue = 0;
    // The last hold stays: a hold of the same run that was still in its
    // worker's lane comes later, and the hand-offs go on from the last one.
    FOpenFailures.clear();
    FShortWork.clear();
}

void TJJEventStream::Settle(std::int64_t ABefore, std::int64_t AKnown, const TOnEvent& AOnEvent)
{
    if (FPending.empty())
        return;
    std::vector<TJJSpan> All = FContext;
    const std::size_t First = All.size();
    All.insert(All.end(), FPending.begin(), FPending.end());
    const TJJStory Story = TJJStory::Of(All);
    TJJTrace Params;
    Params.Params = FParams;
    // A span that ended before ABefore still waits while a span of its lane
    // that starts with it does not: the viewers keep file order for slices
    // that start together, so the longer one, the parent, must be written
    // first, in whichever batch it settles.
    std::set<std::pair<std::int32_t, std::int64_t>> OpenStarts;
    for (std::size_t I = First; I < All.size(); ++I)
        if (All[I].End >= ABefore)
            OpenStarts.emplace(All[I].Lane, All[I].Begin);
    const auto Settled = [&](std::size_t I) {
        return All[I].End < ABefore && OpenStarts.count({All[I].Lane, All[I].Begin}) == 0;
    };

    // The spans, parents before children.
    std::vector<std::size_t> Now;
    for (std::size_t I = First; I < All.size(); ++I)
        if (Settled(I))
            Now.push_back(I);
    std::stable_sort(Now.begin(), Now.end(), [&](std::size_t A, std::size_t B) {
        if (All[A].Begin != All[B].Begin)
            return All[A].Begin < All[B].Begin;
        return All[A].End > All[B].End;
    });
    std::string Text;   // each event's line, one after the other
    for (const std::size_t I : Now)
        AOnEvent(Event(Text, All[I], Params, Story, I));

    // The lock's track, and the hand-offs between its holds (IsHandOff). A
    // hold still open ends after every settled one begins (holds never
    // overlap), so the settled ones come in order.
    for (const TJJHold& H : Story.Holds) {
        const auto Span = static_cast<std::size_t>(H.Span);
        if (Span < First || !Settled(Span))
            continue;
        AOnEvent(HoldEvent(Text, H, All[Span], Story, CLockTid));
        // A hold that began before the last one written reached its batch
        // late: Finish had written what it had while this one was still in
        // its worker's lane. It gets its slice; the chain of hand-offs stays
        // in time order.
        if (FHasHold && All[Span].Begin < FLastHold.Begin)
            continue;
        // Only between calls (request or report) that both viewers find:
        // a shorter one may vanish into the slice before it in the legacy
        // viewer, which then drops the arrow. A call begins with its wait.
        const std::int64_t Call = H.Wait >= 0 ? All[static_cast<std::size_t>(H.Wait)].Begin : H.Begin;
        if (FHasHold && H.Wait >= 0 && H.Begin < AKnown && FLastHold.End - FLastHoldCall >= CFindableNs &&
            H.End - Call >= CFindableNs && IsHandOff(FLastHold, All[Span], All[static_cast<std::size_t>(H.Wait)]))
            Flow(Text, CHandOffFlow, "lock", FNextFlowId++, FLastHold.Lane, std::max(FLastHold.Begin, FLastHold.End - 1),
                 H.Lane, Middle(All[Span]), AOnEvent);
        FLastHold = All[Span];
        FLastHoldCall = Call;
        FHasHold = true;
    }

    // The queue, from where it was written up to the settled time.
    const auto Step = [&](std::int64_t AAt, std::int32_t AWaiting) {
        if (AWaiting == FQueueValue)
            return;
        TEventLine E(Text);
        E.Str("name", CQueueCounter).Str("ph", "C").Micro("ts", AAt).Int("pid", CPid).Open("args").Int(
            "workers", AWaiting);
        E.Close();
        AOnEvent(E.Done());
        FQueueValue = AWaiting;
    };
    if (FQueueTo != CNever)
        Step(FQueueTo, Story.WaitingAt(FQueueTo));
    for (const TJJQueueStep& Q : Story.Queue)
        if (Q.At >= FQueueTo && Q.At < ABefore)
            Step(Q.At, Q.Waiting);
    if (ABefore != CAlways)
        FQueueTo = std::max(FQueueTo, ABefore);

    // Re-takes: each failure to the first later work that finished its unit,
    // however many batches later. The arrow ends in the work, or, when the
    // work is too short for the legacy viewer to find, in the report that
    // follows it and shows the unit finished (settled no sooner).
    for (const std::size_t I : Now) {
        const TJJSpan& S = All[I];
        if (S.Kind == TJJSpanKind::skFailure && S.Unit >= 0)
            FOpenFailures[{S.Run, S.Unit}].emplace_back(S.Lane, S.Begin);
        const TJJSpan* Work = nullptr;
        if (S.Kind == TJJSpanKind::skWork && !S.Failed && S.Unit >= 0) {
            if (S.End - S.Begin < CFindableNs) {
                FShortWork[S.Lane] = S;
                continue;
            }
            Work = &S;
        } else if (S.Kind == TJJSpanKind::skReport && S.Status == TJJStatus::jsFinished) {
            const auto Short = FShortWork.find(S.Lane);
            if (Short == FShortWork.end())
                continue;
            const TJJSpan& W = Short->second;
            if (W.End == S.Begin && W.Unit == S.Unit && W.Run == S.Run)
                Work = &W;
        }
        if (Work == nullptr)
            continue;
        const auto Open = FOpenFailures.find({Work->Run, Work->Unit});
        if (Open != FOpenFailures.end()) {
            auto& Failures = Open->second;
            for (auto It = Failures.begin(); It != Failures.end();) {
                if (It->second >= Work->Begin) {
                    ++It;
                    continue;
                }
                Flow(Text, CRetakeFlow, "unit", FNextFlowId++, It->first, It->second, S.Lane, Middle(S), AOnEvent);
                It = Failures.erase(It);
            }
            if (Failures.empty())
                FOpenFailures.erase(Open);
        }
        if (Work != &S)
            FShortWork.erase(S.Lane);
    }

    // What stays: the unsettled spans, and the settled ones they (or the
    // queue still to be written) may link to.
    std::vector<TJJSpan> Pending;
    std::int64_t Keep = FQueueTo == CNever ? CAlways : FQueueTo;
    for (std::size_t I = First; I < All.size(); ++I)
        if (!Settled(I)) {
            Pending.push_back(All[I]);
            if (Linked(All[I]))
                Keep = std::min(Keep, All[I].Begin);
        }
    std::vector<TJJSpan> Context;
    for (std::size_t I = 0; I < All.size(); ++I)
        if ((I < First || Settled(I)) && Linked(All[I]) && All[I].End >= Keep)
            Context.push_back(All[I]);
    FPending = std::move(Pending);
    FContext = std::move(Context);
}
