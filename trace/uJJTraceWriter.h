// TJJTraceWriter: keeps a trace file (TJJTraceFile) up to date from a
// recorder, on a thread of its own, so that the thread that serves the
// workers' hand-overs (the console's main thread) does not write the trace.
//
// The writer's thread takes what the recorder holds every CDrainMs and adds
// it to the file's working file. RunEnded takes the spans so far at once,
// on the caller's thread, so that they are exactly the run that ended (and
// the wind-down of the one before), and has the writer publish them: a
// complete copy at the path, skipped while the copies would take more than
// a tenth of the time. Finish, once nothing records any more, takes the
// rest and closes the file.
//
// Memory: the recorder holds what the workers record while the writer
// writes one batch. Should the writer fall behind, WaitForRoom holds its
// caller once more than CBacklogSpans spans wait (the caller is the thread
// that serves the hand-overs, so the workers soon wait too) until the
// writer has taken them; so nothing grows with the run.
//
// With a summary feed (TJJSummaryFeed), every take goes to it too, under
// FLock, so that once TakeNow returns the feed holds everything recorded so
// far; a run's summary then goes to the file with AddSummary.
//
// A failed write stops the trace: the file's working files are removed and
// the path keeps its last complete state. The writer goes on taking and
// dropping what is recorded, so memory stays bounded, calls AOnFailure on
// its thread and keeps the reason for TakeFailure.
//
// Threads: the owner constructs, calls RunEnded, TakeNow, AddSummary,
// WaitForRoom, Finish and TakeFailure and destroys, all on one thread; everything the writer's
// thread shares with it is guarded by FLock or atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "trace/uJJRunSummary.h"
#include "trace/uJJTrace.h"
#include "trace/uJJTraceFile.h"

class TJJTraceWriter {
public:
    // How often the writer takes what the recorder holds.
    static constexpr int CDrainMs = 20;
    // Spans recorded and not yet taken (32 bytes each) past which
    // WaitForRoom waits for the writer, unless the constructor names
    // another number.
    static constexpr std::size_t CBacklogSpans = 16 * 1024;

    // AFile is made by the caller, so that a path that cannot take a trace
    // fails there, before the writer starts. AOnFailure, when given, must be
    // cheap, thread-safe and must not throw.
    TJJTraceWriter(std::shared_ptr<TJJRecorder> ARecorder, std::unique_ptr<TJJTraceFile> AFile,
                   std::function<void()> AOnFailure = {}, std::size_t ABacklogSpans = CBacklogSpans,
                   std::shared_ptr<TJJSummaryFeed> ASummaries = {});
    // Without Finish: stops the writer and discards the working files; the
    // path keeps what was last published.
    ~TJJTraceWriter();
    TJJTraceWriter(const TJJTraceWriter&) = delete;
    TJJTraceWriter& operator=(const TJJTraceWriter&) = delete;

    // A run ended: what is recorded so far goes to the path.
    void RunEnded();
    // Takes what is recorded so far for the file (and the summary feed) at
    // once, on the caller's thread; the path is not touched.
    void TakeNow();
    // ASummary's event goes to the file after everything taken so far.
    void AddSummary(const TJJRunSummary& ASummary);
    // Returns at once while the backlog is within ABacklogSpans; otherwise
    // once the writer has taken it.
    void WaitForRoom();
    // Takes the rest, closes the file (the path gets its last state) and
    // ends the writer's thread. Once; the rest does nothing afterwards.
    void Finish();
    // Why the trace stopped: once, then empty; empty while it has not.
    std::string TakeFailure();

private:
    struct TBatch {
        TJJTrace Trace;
        bool Publish = false;   // a run's end: publish once it is written
        std::optional<TJJRunSummary> Summary;   // written after the spans
    };

    void Loop() noexcept;
    // The recorder's spans, given to the summary feed too. Under FLock.
    TJJTrace Take();
    // ABatch to the writer, unless it is finishing. Under FLock.
    void Queue(TBatch&& ABatch);
    void Write(std::vector<TBatch>& ABatches, bool AClose);   // the writer's thread only
    void Failed(const std::string& AWhy);                     // the writer's thread only
    std::size_t Backlog() const noexcept;

    const std::shared_ptr<TJJRecorder> FRecorder;
    const std::function<void()> FOnFailure;
    const std::size_t FBacklogSpans;
    const std::shared_ptr<TJJSummaryFeed> FSummaries;   // may be null
    // The writer's thread's only, once it runs; null after a failure.
    std::unique_ptr<TJJTraceFile> FFile;
    std::chrono::steady_clock::time_point FLastPublishEnd;
    std::chrono::steady_clock::duration FLastPublishCost{};

    mutable std::mutex FLock;
    std::condition_variable FWake;   // the writer: a cut, a drain asked for, the end
    std::condition_variable FTaken;  // WaitForRoom: the writer took the backlog
    // Guarded by FLock.
    std::vector<TBatch> FCuts;       // taken at runs' ends, not yet by the writer
    std::uint64_t FTakes = 0;        // the writer's takes so far
    bool FDrainNow = false;
    bool FFinishing = false;
    bool FAbandon = false;           // destroyed without Finish: write nothing more
    bool FFailed = false;
    std::string FFailure;            // the first failure's reason, until taken
    std::atomic<std::size_t> FCutSpans{0};   // spans in FCuts
    std::thread FThread;             // last: starts once the rest is made
};
