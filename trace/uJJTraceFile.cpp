#include "trace/uJJTraceFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "trace/uJJStory.h"

namespace {

using nlohmann::json;

constexpr int CPid = 1;
constexpr char CQueueCounter[] = "waiting for the lock";
constexpr char CRetakeFlow[] = "re-take";
constexpr char CHandOffFlow[] = "lock hand-off";
// Written after the last event; Append overwrites it and writes it again.
constexpr char CTail[] = "\n]}\n";
constexpr long CTailSize = sizeof(CTail) - 1;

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
void AddUnit(json& AArgs, const TJJSpan& ASpan, const TJJTrace& ATrace)
{
    if (ASpan.UnitIndex() < 0)
        return;
    AArgs["unit"] = ASpan.UnitIndex();
    if (const std::int32_t Param = ATrace.ParamOf(ASpan.UnitIndex()); Param >= 0)
        AArgs["param"] = Param;
}

json Event(const TJJSpan& ASpan, const TJJTrace& ATrace, const TJJStory& AStory, std::size_t AIndex)
{
    json E = {{"name", SpanName(ASpan)}, {"pid", CPid}, {"tid", ASpan.Lane}, {"ts", Micro(ASpan.Begin)}};
    json Args = {{"run", ASpan.Run}};
    AddUnit(Args, ASpan, ATrace);
    switch (ASpan.Kind) {
    case TJJSpanKind::skFailure:
        E["ph"] = "i";
        E["s"] = "t";
        break;
    case TJJSpanKind::skRunStart:
    case TJJSpanKind::skRunEnd:
        // Global instants: viewers draw them across every track.
        E["ph"] = "i";
        E["s"] = "g";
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

// The lock's own track: one slice per hold, named after the holder.
json HoldEvent(const TJJHold& AHold, const TJJSpan& ASpan, const TJJTrace& ATrace, const TJJStory& AStory,
               std::int32_t ALockTid)
{
    json Args = {{"run", ASpan.Run}, {"worker", AHold.Lane}, {"waiting", AHold.MaxWaiting}};
    AddUnit(Args, ASpan, ATrace);
    Args["status"] = StatusName(ASpan.Status);
    AddLines(Args, AStory.Lines[static_cast<std::size_t>(AHold.Span)]);
    return {{"name", LaneName(AHold.Lane)}, {"cat", "lock"},         {"ph", "X"},
            {"pid", CPid},                  {"tid", ALockTid},       {"ts", Micro(AHold.Begin)},
            {"dur", Micro(AHold.End - AHold.Begin)}, {"args", std::move(Args)}};
}

json QueueEvent(const TJJQueueStep& AStep)
{
    return {{"name", CQueueCounter}, {"ph", "C"}, {"pid", CPid}, {"ts", Micro(AStep.At)},
            {"args", {{"workers", AStep.Waiting}}}};
}

// A flow's two ends, each inside the slice it binds to: viewers tie a flow
// end to the slice that encloses its time on its track.
std::pair<json, json> Flow(const TJJArrow& AArrow, const std::vector<TJJSpan>& ASpans, std::uint64_t AId)
{
    const TJJSpan& From = ASpans[static_cast<std::size_t>(AArrow.From)];
    const TJJSpan& To = ASpans[static_cast<std::size_t>(AArrow.To)];
    const bool Retake = AArrow.Kind == TJJArrow::akRetake;
    // A failure is an instant inside its report; a release is the end of a
    // hold, which its call outlasts, so the flow leaves just before it.
    const std::int64_t Out = Retake ? From.Begin : std::max(From.Begin, From.End - 1);
    const std::int64_t In = To.Begin + (To.End - To.Begin) / 2;
    const char* Name = Retake ? CRetakeFlow : CHandOffFlow;
    const char* Cat = Retake ? "unit" : "lock";
    json Start = {{"name", Name}, {"cat", Cat}, {"ph", "s"}, {"id", AId},
                  {"pid", CPid},  {"tid", From.Lane}, {"ts", Micro(Out)}};
    json Finish = {{"name", Name}, {"cat", Cat}, {"ph", "f"}, {"bp", "e"}, {"id", AId},
                   {"pid", CPid},  {"tid", To.Lane}, {"ts", Micro(In)}};
    return {std::move(Start), std::move(Finish)};
}

json ThreadMeta(const char* AName, std::int32_t ATid, const json& AValue)
{
    return {{"name", AName}, {"ph", "M"}, {"pid", CPid}, {"tid", ATid}, {"args", AValue}};
}

}  // namespace

std::string TJJTraceFile::EventLines(const TJJTrace& ATrace)
{
    std::uint64_t NextFlowId = 1;
    return EventLines(ATrace, NextFlowId);
}

std::string TJJTraceFile::EventLines(const TJJTrace& ATrace, std::uint64_t& ANextFlowId)
{
    const TJJStory Story = TJJStory::Of(ATrace.Spans);
    // Parents before children: by start, then longest first.
    std::vector<std::size_t> Order(ATrace.Spans.size());
    for (std::size_t I = 0; I < Order.size(); ++I)
        Order[I] = I;
    std::stable_sort(Order.begin(), Order.end(), [&](std::size_t A, std::size_t B) {
        const TJJSpan& SA = ATrace.Spans[A];
        const TJJSpan& SB = ATrace.Spans[B];
        if (SA.Begin != SB.Begin)
            return SA.Begin < SB.Begin;
        return SA.End > SB.End;
    });
    std::string Text;
    const auto Add = [&Text](const json& AEvent) {
        if (!Text.empty())
            Text += ",\n";
        Text += AEvent.dump();
    };
    for (const std::size_t I : Order)
        Add(Event(ATrace.Spans[I], ATrace, Story, I));
    const std::int32_t LockTid = LockTrack(ATrace.Workers);
    for (const TJJHold& H : Story.Holds)
        Add(HoldEvent(H, ATrace.Spans[static_cast<std::size_t>(H.Span)], ATrace, Story, LockTid));
    for (const TJJQueueStep& Q : Story.Queue)
        Add(QueueEvent(Q));
    for (const auto* Arrows : {&Story.Retakes, &Story.HandOffs})
        for (const TJJArrow& A : *Arrows) {
            const auto [Start, Finish] = Flow(A, ATrace.Spans, ANextFlowId++);
            Add(Start);
            Add(Finish);
        }
    return Text;
}

TJJTraceFile::TJJTraceFile(const std::string& APath, std::int32_t AWorkers) : FPath(APath)
{
    FFile = std::fopen(APath.c_str(), "w+b");
    if (FFile == nullptr)
        throw std::runtime_error("cannot write " + APath + ": " + std::strerror(errno));
    // Only "traceEvents" at the top: a viewer that reads the optional
    // "displayTimeUnit" as the unit of ts draws a run a thousand times long.
    std::string Head = "{\"traceEvents\":[\n";
    Head += ThreadMeta("process_name", 0, {{"name", "jjdemo"}}).dump();
    Head += ",\n" + ThreadMeta("thread_name", 0, {{"name", LaneName(0)}}).dump();
    Head += ",\n" + ThreadMeta("thread_sort_index", 0, {{"sort_index", 0}}).dump();
    for (std::int32_t W = 1; W <= AWorkers; ++W) {
        Head += ",\n" + ThreadMeta("thread_name", W, {{"name", LaneName(W)}}).dump();
        Head += ",\n" + ThreadMeta("thread_sort_index", W, {{"sort_index", W}}).dump();
    }
    // The lock's track goes on top, above the UI thread's.
    const std::int32_t Lock = LockTrack(AWorkers);
    Head += ",\n" + ThreadMeta("thread_name", Lock, {{"name", CLockTrackName}}).dump();
    Head += ",\n" + ThreadMeta("thread_sort_index", Lock, {{"sort_index", -1}}).dump();
    try {
        Write(Head + CTail);
    } catch (...) {
        std::fclose(FFile);
        throw;
    }
}

TJJTraceFile::~TJJTraceFile()
{
    std::fclose(FFile);
}

void TJJTraceFile::Append(const TJJTrace& ATrace)
{
    const std::string Lines = EventLines(ATrace, FNextFlowId);
    if (Lines.empty())
        return;
    if (std::fseek(FFile, -CTailSize, SEEK_END) != 0)
        throw std::runtime_error("cannot write " + FPath + ": " + std::strerror(errno));
    // The metadata events always come first, so a comma is always due.
    Write(",\n" + Lines + CTail);
}

void TJJTraceFile::Write(const std::string& AText)
{
    if (std::fwrite(AText.data(), 1, AText.size(), FFile) != AText.size() || std::fflush(FFile) != 0)
        throw std::runtime_error("cannot write " + FPath + ": " + std::strerror(errno));
}
