#include "console/uJJConsole.h"

#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/Method.h"
#include "platform/Thread.h"
#include "trace/uJJTraceFile.h"

TJJConsole::TJJConsole(std::FILE* AOut, std::FILE* AErr, const TJJMgtParams& AParams, bool AStats,
                       const std::string& ATracePath, std::chrono::milliseconds AUiDelay, bool ASummary,
                       TJJHandOverMode AHandOver, bool ACompare)
    : FOut(AOut),
      FErr(AErr),
      FStats(AStats),
      FSummary(ASummary),
      FCompare(ACompare),
      FFrontEnd([this](const std::string& AMsg) { WriteLine(AMsg); },
                [this](const TJJRunEnd& AEnd) { RunEnded(AEnd); },
                [this](std::int32_t AWorker, const std::string& AReport) { WorkerFaulted(AWorker, AReport); }),
      FJJMgt(plat::New<TJJMgt>(AParams))
{
    std::unique_ptr<TJJTraceFile> File;
    if (!ATracePath.empty())
        File = std::make_unique<TJJTraceFile>(ATracePath, AParams.Workers);
    if (File || ASummary || ACompare) {
        FRecorder = std::make_shared<TJJRecorder>(AParams.Workers);
        FJJMgt->SetObserver(FRecorder);
        FSummaries = std::make_shared<TJJSummaryFeed>();
    }
    if (File) {
        // A failed write is said on this thread, which it wakes.
        FTrace = std::make_unique<TJJTraceWriter>(FRecorder, std::move(File),
                                                  [] { plat::TThread::WakeMainThread(); },
                                                  TJJTraceWriter::CBacklogSpans, FSummaries);
    }
    FFrontEnd.Connect(*FJJMgt);
    FFrontEnd.SetUiDelay(AUiDelay);
    // Comparing, the blocking half comes first.
    FFrontEnd.SetHandOver(ACompare ? TJJHandOverMode::hmBlocking : AHandOver);
}

TJJConsole::~TJJConsole() = default;

TJJConsole::TEnd TJJConsole::Run(std::int32_t ARuns)
{
    TEnd End = TEnd::Completed;
    const std::int64_t Total = FCompare ? 2 * std::int64_t{ARuns} : ARuns;
    std::int64_t Done = 0;
    if (Total > 0)
        StartRun(false);
    while (Done < Total) {
        plat::TThread::CheckSynchronize(plat::INFINITE);
        if (FTrace) {
            SayTraceFailure();
            // Should the trace's thread fall behind, the hand-overs wait
            // for it here, so that a run's spans never pile up in memory.
            FTrace->WaitForRoom();
        } else if (FSummaries && FRecorder->Held() >= CSummarySpans) {
            // Without a trace this thread feeds the summary, a batch at a
            // time, so that the recorder never holds a run's spans.
            FSummaries->Add(FRecorder->Take());
        }
        if (FStopRequested.load(std::memory_order_acquire)) {
            End = TEnd::Stopped;
            break;
        }
        if (FOutputClosed) {
            End = FOutputError.empty() ? TEnd::OutputClosed : TEnd::OutputFailed;
            break;
        }
        if (!FFailure.empty()) {
            WriteError(FFailure);
            End = TEnd::RunFailed;
            break;
        }
        if (FRunEnded) {
            // Started here, not inside the end-of-run hand-over: the worker
            // that reported it still holds the unit list's lock until the
            // hand-over returns.
            FRunEnded = false;
            if (!WriteStats(++Done)) {
                End = TEnd::OutputFailed;
                break;
            }
            // A worker's fault was said when it came; the runs end with
            // this one.
            if (FWorkerFaulted) {
                End = TEnd::RunFailed;
                break;
            }
            if (Done < Total) {
                // Between runs, so no worker is handing a line over.
                if (FCompare && Done == ARuns)
                    FFrontEnd.SetHandOver(TJJHandOverMode::hmPosted);
                StartRun(true);
            }
            continue;
        }
    }
    // Stops and joins the workers; the join keeps serving their hand-overs.
    FFrontEnd.StopDelaying();
    FJJMgt.reset();
    // Posted lines the joins left queued are written, as the joins write
    // the lines handed over meanwhile in a blocking run.
    FFrontEnd.TakeQueued();
    if (FTrace) {
        // The workers' last requests are recorded: the file's last state.
        FTrace->Finish();
        SayTraceFailure();
    }
    if (FCompare && End == TEnd::Completed) {
        if (const auto Ratio = FComparison.RatioLine(); Ratio && !WriteErr(*Ratio + "\n"))
            End = TEnd::OutputFailed;
    }
    if (End == TEnd::OutputFailed)
        WriteError(FStatsError.empty() ? "cannot write standard output: " + FOutputError
                                       : "cannot write standard error: " + FStatsError);
    return End;
}

void TJJConsole::RequestStop()
{
    FStopRequested.store(true, std::memory_order_release);
    // A posted batch the main thread is showing goes on without the
    // what-if time, so the stop is noticed after the line being shown.
    FFrontEnd.StopDelaying();
    plat::TThread::WakeMainThread();
}

void TJJConsole::StartRun(bool AAfterRun)
{
    // The previous run's spans to a complete file at the path, cut here,
    // between runs, and written by the trace's thread. Its last wind-down
    // goes with the next batch.
    if (AAfterRun && FTrace)
        FTrace->RunEnded();
    FFrontEnd.StartRun(*FJJMgt);
}

void TJJConsole::SayTraceFailure()
{
    // The runs go on; only the trace stops, and the exit status says so.
    const std::string Why = FTrace->TakeFailure();
    if (Why.empty())
        return;
    WriteError(Why + "; trace stopped");
    FTraceFailed = true;
}

void TJJConsole::RunEnded(const TJJRunEnd& AEnd)
{
    // Only noted here: the next run starts in Run, after this hand-over,
    // whose worker still holds the unit list's lock.
    if (AEnd.Status == TMgtStatus::mtOK) {
        FRunEnd = AEnd;
        FRunEnded = true;
    } else {
        FFailure = AEnd.AbortLine();
    }
}

void TJJConsole::WorkerFaulted(std::int32_t AWorker, const std::string& AReport)
{
    FWorkerFaulted = true;
    WriteError("worker " + std::to_string(AWorker + 1) + ": " + AReport);
}

void TJJConsole::WriteLine(const std::string& AMsg)
{
    if (FOutputClosed || FOutputStalled)
        return;
    switch (WriteBounded(FOut, AMsg + '\n')) {
    case TWrite::Written:
        // The trace ties each span to the output line it produced.
        FFrontEnd.NoteLine(++FLinesWritten);
        break;
    case TWrite::Dropped: FOutputStalled = true; break;
    case TWrite::Closed: FOutputClosed = true; break;
    case TWrite::Failed:
        FOutputClosed = true;
        FOutputError = std::strerror(errno);
        break;
    }
}

void TJJConsole::WriteError(const std::string& ALine)
{
    WriteBounded(FErr, "jjdemo-console: " + ALine + "\n");
}

TJJConsole::TWrite TJJConsole::WriteBounded(std::FILE* AFile, const std::string& AText)
{
#ifdef _WIN32
    // Handed to the system in one piece (see uConsoleHost.h); a stalled
    // reader blocks it, as before.
    // Every failure counts as a closed stdout there, as it always has.
    if (std::fwrite(AText.data(), 1, AText.size(), AFile) != AText.size() || std::fflush(AFile) != 0)
        return TWrite::Closed;
    return TWrite::Written;
#else
    // Straight to the descriptor, never blocking for longer than a slice:
    // a write that poll finds room for (a pipe with a free page, a terminal
    // that is not full) takes a line without waiting.
    if (std::fflush(AFile) != 0)
        return errno == EPIPE ? TWrite::Closed : TWrite::Failed;
    const int Fd = fileno(AFile);
    using TClock = std::chrono::steady_clock;
    std::optional<TClock::time_point> GiveUp;
    std::size_t Done = 0;
    while (Done < AText.size()) {
        int Wait = CStopCheckMs;
        if (FStopRequested.load(std::memory_order_acquire)) {
            const auto Now = TClock::now();
            if (!GiveUp)
                GiveUp = Now + std::chrono::milliseconds(CStalledLineMs);
            if (Now >= *GiveUp)
                return TWrite::Dropped;
            Wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*GiveUp - Now).count());
        }
        pollfd P{Fd, POLLOUT, 0};
        const int Ready = poll(&P, 1, Wait);
        if (Ready < 0 && errno != EINTR)
            return TWrite::Failed;
        if (Ready <= 0)
            continue;
        // Whatever poll reports (room, an error, a hang-up), the write says
        // which. At most PIPE_BUF at once, which a pipe with room for
        // anything takes whole.
        const ssize_t N = write(Fd, AText.data() + Done, std::min<std::size_t>(AText.size() - Done, 512));
        if (N < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return errno == EPIPE ? TWrite::Closed : TWrite::Failed;
        }
        Done += static_cast<std::size_t>(N);
    }
    return TWrite::Written;
#endif
}

std::optional<TJJRunSummary> TJJConsole::Summarize()
{
    if (!FSummaries)
        return std::nullopt;
    // The run's end was recorded before its hand-over reached this thread
    // (posted: its record as this thread had shown it, in the hand-over's
    // closure); whatever its workers record later is past the end.
    if (FTrace)
        FTrace->TakeNow();
    else
        FSummaries->Add(FRecorder->Take());
    auto Summary = FSummaries->Summarize(FRecorder->Run());
    if (Summary && FTrace)
        FTrace->AddSummary(*Summary);
    return Summary;
}

bool TJJConsole::WriteStats(std::int64_t ARun)
{
    // Made with or without --summary, so that a trace gets it too.
    const std::optional<TJJRunSummary> Summary = Summarize();
    const TJJRunStats& Stats = FRunEnd.Stats;
    TJJRunFigures Figures;
    Figures.Run = ARun;
    Figures.Seconds = FRunEnd.Seconds;
    Figures.Finished = Stats.Finished;
    if (Summary && Summary->Known)
        Figures.Ceiling = Summary->Ceiling;
    if (Summary)
        Figures.Limit = Summary->Limit;
    if (FStats) {
        char Line[160];
        std::snprintf(Line, sizeof Line,
                      "run %" PRId64 ": %.3f s, %" PRId32 " requests, %" PRId32 " failures, %.1f units/s\n", ARun,
                      Figures.Seconds, Stats.Requests, Stats.Failures, Figures.UnitsPerSecond());
        if (!WriteErr(Line))
            return false;
    }
    if (FSummary && !WriteSummary(Summary))
        return false;
    if (!FCompare)
        return true;
    // The hand-over the run was made with: the switch to posted comes after.
    const TJJHandOverMode Mode = FFrontEnd.HandOverMode();
    FComparison.Add(Mode, Figures);
    return WriteErr(TJJHandOverComparison::RunLine(Mode, Figures) + "\n");
}

bool TJJConsole::WriteSummary(const std::optional<TJJRunSummary>& ASummary)
{
    char Line[160];
    if (ASummary && ASummary->Known)
        std::snprintf(Line, sizeof Line, "ceiling: %.1f units/s (measured %.1f units/s)\n", ASummary->Ceiling,
                      ASummary->Measured);
    else
        std::snprintf(Line, sizeof Line, "ceiling: unknown (measured %.1f units/s)\n",
                      ASummary ? ASummary->Measured : 0.0);
    std::string Text = Line;
    Text += std::string("bound by: ") + LimitName(ASummary ? ASummary->Limit : TJJLimit::lmUnknown) + ": " +
            (ASummary ? ASummary->Sentence() : std::string("the run's spans were not recorded.")) + "\n";
    return WriteErr(Text);
}

bool TJJConsole::WriteErr(const std::string& AText)
{
    switch (WriteBounded(FErr, AText)) {
    case TWrite::Written: return true;
    case TWrite::Dropped: FStatsError = "nobody reads it"; break;
    case TWrite::Closed: FStatsError = std::strerror(EPIPE); break;
    case TWrite::Failed: FStatsError = std::strerror(errno); break;
    }
    return false;
}
