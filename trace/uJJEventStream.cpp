#include "trace/uJJEventStream.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "trace/uJJStory.h"

namespace {

using nlohmann::json;

constexpr int CPid = 1;
constexpr char CQueueCounter[] = "waiting for the lock";
constexpr char CRetakeFlow[] = "re-take";
constexpr char CHandOffFlow[] = "lock hand-off";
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

const char* SpanName(const TJJSpan& ASpan)
{
    switch (ASpan.Kind) {
    case TJJSpanKind::skRequest: return "request";
    case TJJSpanKind::skWork: return ASpan.Failed ? "work (failed)" : "work";
    case TJJSpanKind::skReport: return "report";
    case TJJSpanKind::skLockWait: return "wait for lock";
    case TJJSpanKind::skLockHeld: return "hold lock";
    case TJJSpanKind::skUiWait: return "wait for UI thread";
    case TJJSpanKind::skPause: return "pause";
    case TJJSpanKind::skFailure: return "failure";
    case TJJSpanKind::skRunEnd: return ASpan.Failed ? "run ended (error)" : "end of run";
    case TJJSpanKind::skRunStart: return "run start";
    case TJJSpanKind::skUiRun: return "UI closure";
    }
    return "?";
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

double Micro(std::int64_t ANanoseconds)
{
    return static_cast<double>(ANanoseconds) / 1000.0;
}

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
    case TJJSpanKind::skUiRun: return true;
    default: return false;
    }
}

json ThreadMeta(const char* AName, std::int32_t ATid, const json& AValue)
{
    return {{"name", AName}, {"ph", "M"}, {"pid", CPid}, {"tid", ATid}, {"args", AValue}};
}

std::int32_t Tid(std::int32_t ALane)
{
    return TJJEventStream::Tid(ALane);
}

// The host lines a span produced: "line", and "last line" when several.
void AddLines(json& AArgs, const TJJLineRange& ALines)
{
    if (ALines.Empty())
        return;
    AArgs["line"] = ALines.First;
    if (ALines.Last != ALines.First)
        AArgs["last line"] = ALines.Last;
}

// The unit's Index and Param, where a unit is involved.
void AddUnit(json& AArgs, const TJJSpan& ASpan, const TJJTrace& AParams)
{
    if (ASpan.UnitIndex() < 0)
        return;
    AArgs["unit"] = ASpan.UnitIndex();
    if (const std::int32_t Param = AParams.ParamOf(ASpan.UnitIndex()); Param >= 0)
        AArgs["param"] = Param;
}

json Event(const TJJSpan& ASpan, const TJJTrace& AParams, const TJJStory& AStory, std::size_t AIndex)
{
    json E = {{"name", SpanName(ASpan)}, {"pid", CPid}, {"tid", Tid(ASpan.Lane)}, {"ts", Micro(ASpan.Begin)}};
    json Args = {{"run", ASpan.Run}};
    AddUnit(Args, ASpan, AParams);
    switch (ASpan.Kind) {
    case TJJSpanKind::skFailure:
    case TJJSpanKind::skRunStart:
    case TJJSpanKind::skRunEnd:
        // On the thread's own track: Perfetto draws a global or process
        // instant on a track of no thread's name.
        E["ph"] = "i";
        E["s"] = "t";
        break;
    default:
        E["ph"] = "X";
        E["dur"] = Micro(ASpan.End - ASpan.Begin);
        break;
    }
    E["cat"] = ASpan.Lane == 0 ? "ui" : "worker";
    if (ASpan.Kind == TJJSpanKind::skReport)
        Args["status"] = StatusName(ASpan.Status);
    if (ASpan.Kind == TJJSpanKind::skWork)
        Args["failed"] = ASpan.Failed;
    if (ASpan.Kind == TJJSpanKind::skUiRun && AStory.Served[AIndex] > 0)
        Args["worker"] = AStory.Served[AIndex];
    AddLines(Args, AStory.Lines[AIndex]);
    E["args"] = std::move(Args);
    return E;
}

// The lock's own track: one slice per hold, named after its holder.
json HoldEvent(const TJJHold& AHold, const TJJSpan& ASpan, const TJJTrace& AParams, const TJJStory& AStory,
               std::int32_t ALockTid)
{
    json Args = {{"run", ASpan.Run}, {"worker", AHold.Lane}, {"waiting", AHold.MaxWaiting}};
    AddUnit(Args, ASpan, AParams);
    Args["status"] = StatusName(ASpan.Status);
    AddLines(Args, AStory.Lines[static_cast<std::size_t>(AHold.Span)]);
    constexpr auto Colours = static_cast<std::int32_t>(std::size(CHolderColours));
    const char* Colour = CHolderColours[static_cast<std::size_t>(((AHold.Lane - 1) % Colours + Colours) % Colours)];
    return {{"name", LaneName(AHold.Lane)},
            {"cat", "lock"},
            {"ph", "X"},
            {"pid", CPid},
            {"tid", ALockTid},
            {"ts", Micro(AHold.Begin)},
            {"dur", Micro(AHold.End - AHold.Begin)},
            {"cname", Colour},
            {"args", std::move(Args)}};
}

// A flow's two ends, each inside the slice it binds to: viewers tie a flow
// end to the slice that encloses its time on its track.
void Flow(const char* AName, const char* ACat, std::uint64_t AId, std::int32_t AFromTid, std::int64_t AFrom,
          std::int32_t AToTid, std::int64_t ATo, const TJJEventStream::TOnEvent& AOnEvent)
{
    AOnEvent(json{{"name", AName},
                  {"cat", ACat},
                  {"ph", "s"},
                  {"id", AId},
                  {"pid", CPid},
                  {"tid", Tid(AFromTid)},
                  {"ts", Micro(AFrom)}}
                 .dump());
    AOnEvent(json{{"name", AName},
                  {"cat", ACat},
                  {"ph", "f"},
                  {"bp", "e"},
                  {"id", AId},
                  {"pid", CPid},
                  {"tid", Tid(AToTid)},
                  {"ts", Micro(ATo)}}
                 .dump());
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
    Lines.push_back(ThreadMeta("process_name", 0, {{"name", "jjdemo"}}).dump());
    // The lock's track on top, then the UI thread's and the workers': the
    // tids give that order (Perfetto) and so do the sort indexes (the
    // legacy viewer).
    Lines.push_back(ThreadMeta("thread_name", CLockTid, {{"name", CLockTrackName}}).dump());
    Lines.push_back(ThreadMeta("thread_sort_index", CLockTid, {{"sort_index", CLockTid}}).dump());
    for (std::int32_t L = 0; L <= AWorkers; ++L) {
        Lines.push_back(ThreadMeta("thread_name", Tid(L), {{"name", LaneName(L)}}).dump());
        Lines.push_back(ThreadMeta("thread_sort_index", Tid(L), {{"sort_index", Tid(L)}}).dump());
    }
    return Lines;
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
    for (const std::size_t I : Now)
        AOnEvent(Event(All[I], Params, Story, I).dump());

    // The lock's track, and the hand-offs between its holds (IsHandOff). A
    // hold still open ends after every settled one begins (holds never
    // overlap), so the settled ones come in order.
    for (const TJJHold& H : Story.Holds) {
        const auto Span = static_cast<std::size_t>(H.Span);
        if (Span < First || !Settled(Span))
            continue;
        AOnEvent(HoldEvent(H, All[Span], Params, Story, CLockTid).dump());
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
            Flow(CHandOffFlow, "lock", FNextFlowId++, FLastHold.Lane, std::max(FLastHold.Begin, FLastHold.End - 1),
                 H.Lane, Middle(All[Span]), AOnEvent);
        FLastHold = All[Span];
        FLastHoldCall = Call;
        FHasHold = true;
    }

    // The queue, from where it was written up to the settled time.
    const auto Step = [&](std::int64_t AAt, std::int32_t AWaiting) {
        if (AWaiting == FQueueValue)
            return;
        AOnEvent(json{{"name", CQueueCounter}, {"ph", "C"}, {"pid", CPid}, {"ts", Micro(AAt)},
                      {"args", {{"workers", AWaiting}}}}
                     .dump());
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
                Flow(CRetakeFlow, "unit", FNextFlowId++, It->first, It->second, S.Lane, Middle(S), AOnEvent);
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
