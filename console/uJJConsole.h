// TJJConsole: the terminal front end over the coordinator. Its main thread
// plays the UI thread: it serves the hand-overs and writes each line to
// stdout, flushed, exactly as the window appends it to its log.
//
// Threads: construct, Run and destroy on the platform's UI thread. Run blocks
// until the runs are done, RequestStop is called (any thread), stdout closes
// or fails, a run ends with mtErr (one line on the error stream) or a run in
// which a worker reported a fault ends (a line for each fault); it then
// frees the coordinator, serving the workers' last lines while they are
// joined. After a stop a line waits at most CStalledLineMs for a reader and
// is then dropped with every later one (POSIX), so a stop is honoured while
// nobody reads stdout (docs/usage.md).
//
// Compare (ACompare): Run(N) makes N runs with the blocking hand-over, then
// N with the posted one, on the same coordinator, numbered on (1 to 2N, in
// --stats and the trace alike); each run's figures and, once all are done,
// the two halves' medians go to the error stream (TJJHandOverComparison).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "console/uJJCompare.h"
#include "front/uJJFrontEnd.h"
#include "platform/Object.h"
#include "trace/uJJRunSummary.h"
#include "trace/uJJTrace.h"
#include "trace/uJJTraceWriter.h"
#include "work/uJJMgt.h"

class TJJConsole {
public:
    // OutputClosed: stdout's reader went away (EPIPE); OutputFailed: any
    // other write error on stdout (EBADF for a closed one, ENOSPC, EIO), or
    // any on the statistics' error stream, reported in one line there.
    enum class TEnd { Completed, Stopped, OutputClosed, OutputFailed, RunFailed };

    // While output is stalled, how often the main thread looks for a stop.
    static constexpr int CStopCheckMs = 50;
    // After a stop, how long a line may wait for a reader before it is dropped.
    static constexpr int CStalledLineMs = 100;
    // With a trace, how often the trace's own thread takes the recorder's
    // spans to the file during a run: the trace holds in memory what the
    // workers record in that time (and while it writes the batch before)
    // and the spans whose events have not settled yet.
    static constexpr int CTraceDrainMs = TJJTraceWriter::CDrainMs;
    // With ASummary and no trace: the spans the recorder may hold before
    // this thread feeds them to the summary (32 bytes each).
    static constexpr std::size_t CSummarySpans = 16384;

    // Lines go to AOut; AErr gets the line of a run that ended with an
    // error and, with AStats, one line per finished run: its duration,
    // requests, failures and units per second. With ASummary, each run's
    // summary (TJJRunSummary) follows on AErr in two lines: the ceiling its
    // knobs allow beside the rate it made, and what bound it; a recorder is
    // then attached even without a trace, and this thread feeds its spans
    // to a TJJSummaryFeed every CSummarySpans, so memory does not grow with
    // the run. ATracePath, when not empty,
    // gets every run's trace (Chrome trace-event JSON, gzip-compressed when
    // it ends in ".gz"; see TJJTraceFile), written on a thread of its own
    // (TJJTraceWriter): the events stream into a file beside it every
    // CTraceDrainMs, the path is replaced by a complete copy at each run's
    // end (skipped while the copies would take over a tenth of the time)
    // and for the last time once the workers are joined; the trace's thread
    // feeds the summary, and each run's summary goes in the trace at its end.
    // Throws std::runtime_error when it cannot be created; a later failure stops
    // the trace with one line on AErr and TraceFailed() true, and the runs
    // go on. AUiDelay: the main thread's what-if time on each line
    // (TJJFrontEnd::SetUiDelay). AHandOver: how the lines reach the main
    // thread (TJJFrontEnd::SetHandOver). ACompare: each run of Run's is made
    // once with each hand-over, blocking first, whatever AHandOver says (see
    // above); a recorder is attached for the ceilings, as with ASummary, and
    // after each run, after its --stats and --summary lines, one line
    // (TJJHandOverComparison::RunLine) goes to AErr, and once every run has
    // completed the ratio's line.
    explicit TJJConsole(std::FILE* AOut, std::FILE* AErr = stderr, const TJJMgtParams& AParams = {},
                        bool AStats = false, const std::string& ATracePath = {},
                        std::chrono::milliseconds AUiDelay = {}, bool ASummary = false,
                        TJJHandOverMode AHandOver = TJJHandOverMode::hmBlocking, bool ACompare = false);
    ~TJJConsole();
    TJJConsole(const TJJConsole&) = delete;
    TJJConsole& operator=(const TJJConsole&) = delete;

    // ARuns runs, or, comparing, ARuns with each hand-over.
    TEnd Run(std::int32_t ARuns);
    // Ends Run as closing the window would. Any thread; async-signal-unsafe.
    void RequestStop();
    // Whether the trace file could not be written; after Run.
    bool TraceFailed() const noexcept { return FTraceFailed; }

protected:
    // For a subclass that puts its own sink between the coordinator and the
    // front end (a line that fails, a slow one); Run keeps the wiring it finds.
    TJJMgt& Mgt() noexcept { return *FJJMgt; }
    TJJFrontEnd& FrontEnd() noexcept { return FFrontEnd; }

private:
    enum class TWrite { Written, Closed, Failed, Dropped };

    void WriteLine(const std::string& AMsg);   // UI thread only
    void RunEnded(const TJJRunEnd& AEnd);      // UI thread only
    // UI thread only: one line on the error stream, and the runs end with
    // the current one, which then exits with RunFailed.
    void WorkerFaulted(std::int32_t AWorker, const std::string& AReport);
    void StartRun(bool AAfterRun);             // UI thread only
    // False when the lines could not be written: the statistics and the
    // summary are output.
    bool WriteStats(std::int64_t ARun);        // UI thread only
    // --summary's two lines; false when they could not be written.
    bool WriteSummary(const std::optional<TJJRunSummary>& ASummary);   // UI thread only
    // With a summary feed, the summary of the run that just ended, which
    // also goes to the trace; UI thread only.
    std::optional<TJJRunSummary> Summarize();
    // False when AText could not be written to the error stream.
    bool WriteErr(const std::string& AText);   // UI thread only
    // The trace's failure, if its writer had one since the last call: one
    // line on the error stream. UI thread only.
    void SayTraceFailure();
    // AText to AFile, bounded once a stop is requested (see above).
    TWrite WriteBounded(std::FILE* AFile, const std::string& AText);
    void WriteError(const std::string& ALine);   // "jjdemo-console: " ALine on the error stream

    std::FILE* FOut;
    std::FILE* FErr;
    const bool FStats;
    const bool FSummary;
    const bool FCompare;
    TJJFrontEnd FFrontEnd;
    plat::Owned<TJJMgt> FJJMgt;
    // Null without a trace file or ASummary. It outlives the coordinator, so
    // that the last wind-down is written after the join.
    std::shared_ptr<TJJRecorder> FRecorder;
    std::unique_ptr<TJJTraceWriter> FTrace;   // null without a trace file
    // Null without a trace file or ASummary. Fed by the trace's thread when
    // there is a trace, by this (the UI) thread otherwise.
    std::shared_ptr<TJJSummaryFeed> FSummaries;
    std::atomic<bool> FStopRequested{false};
    // UI thread only.
    bool FRunEnded = false;
    bool FWorkerFaulted = false;   // a worker reported a fault in this run
    bool FOutputClosed = false;
    std::int64_t FLinesWritten = 0;   // lines on stdout so far, numbered from 1
    bool FOutputStalled = false;   // a line was dropped after a stop: drop the rest
    std::string FOutputError;      // stdout's write error other than a closed pipe
    std::string FStatsError;       // why a statistics line could not be written
    bool FTraceFailed = false;
    TJJRunEnd FRunEnd;       // the last run's end, as handed over
    std::string FFailure;   // the mtErr line; empty while no run failed
    TJJHandOverComparison FComparison;   // comparing only; UI thread only
};
