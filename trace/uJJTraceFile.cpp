#include "trace/uJJTraceFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

using nlohmann::json;

constexpr int CPid = 1;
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

json Event(const TJJSpan& ASpan)
{
    json E = {{"name", SpanName(ASpan)}, {"pid", CPid}, {"tid", ASpan.Lane}, {"ts", Micro(ASpan.Begin)}};
    json Args = {{"run", ASpan.Run}};
    if (ASpan.Unit >= 0)
        Args["unit"] = ASpan.Unit;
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
    E["args"] = std::move(Args);
    return E;
}

json ThreadMeta(const char* AName, std::int32_t ATid, const json& AValue)
{
    return {{"name", AName}, {"ph", "M"}, {"pid", CPid}, {"tid", ATid}, {"args", AValue}};
}

}  // namespace

std::string TJJTraceFile::EventLines(const TJJTrace& ATrace)
{
    // Parents before children: by start, then longest first.
    std::vector<const TJJSpan*> Order;
    Order.reserve(ATrace.Spans.size());
    for (const TJJSpan& S : ATrace.Spans)
        Order.push_back(&S);
    std::stable_sort(Order.begin(), Order.end(), [](const TJJSpan* A, const TJJSpan* B) {
        if (A->Begin != B->Begin)
            return A->Begin < B->Begin;
        return A->End > B->End;
    });
    std::string Text;
    for (const TJJSpan* S : Order) {
        if (!Text.empty())
            Text += ",\n";
        Text += Event(*S).dump();
    }
    return Text;
}

TJJTraceFile::TJJTraceFile(const std::string& APath, std::int32_t AWorkers) : FPath(APath)
{
    FFile = std::fopen(APath.c_str(), "w+b");
    if (FFile == nullptr)
        throw std::runtime_error("cannot write " + APath + ": " + std::strerror(errno));
    std::string Head = "{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n";
    Head += ThreadMeta("process_name", 0, {{"name", "jjdemo"}}).dump();
    Head += ",\n" + ThreadMeta("thread_name", 0, {{"name", LaneName(0)}}).dump();
    Head += ",\n" + ThreadMeta("thread_sort_index", 0, {{"sort_index", 0}}).dump();
    for (std::int32_t W = 1; W <= AWorkers; ++W) {
        Head += ",\n" + ThreadMeta("thread_name", W, {{"name", LaneName(W)}}).dump();
        Head += ",\n" + ThreadMeta("thread_sort_index", W, {{"sort_index", W}}).dump();
    }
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
    const std::string Lines = EventLines(ATrace);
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
