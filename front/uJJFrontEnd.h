// TJJFrontEnd: what every host of a coordinator does the same way, written
// once: it hands each line and each run's end to the host's UI thread and
// waits until the host has taken it, tells the coordinator's observer when
// the UI thread works for a worker, and times each run.
//
// Threads: construct, StartRun and destroy on the UI thread (the thread that
// serves plat::TThread::Synchronize). ThreadDispMsg and OnMgtStatusTing are
// the coordinator's OnMsg and OnMgtStatus (Connect plugs them in, directly
// or through the host's own handlers) and run on the workers. The host's
// callbacks run on the UI thread inside a hand-over, while the worker that
// sent it waits with the coordinator's lock held: they must not start a run
// or wait for a worker.
// Lifetime: outlives every coordinator it serves; the observer it is given is
// shared, so lines sent while a coordinator is being freed are still timed.
// A host that frees its coordinator and makes another (other numbers)
// connects the new one, on the UI thread, once the old one is freed.
//
// Worker faults: Connect plugs every worker's OnDebugMsg: an exception that
// left a worker's cycle reaches the host's OnFault on the UI thread, with the
// worker's Index and the report on one line, and the observer hears of it on
// the worker first. The worker parks until the next run; the log's lines are
// not touched.
//
// What-if: SetUiDelay makes the UI thread block that long on every line
// before the host takes it, as a slow window would; the worker that sent it
// waits meanwhile with the coordinator's lock held. 0 (the designed value)
// adds nothing.
//
// What-if: SetHandOver(hmPosted) makes the workers queue their lines
// (front/uJJPostedLines) instead of waiting for the UI thread to show each;
// the line order is the same. A run's end, a fault report and a host's stop
// still wait for the UI thread, which first shows every line queued before
// them, so the end comes after the run's last line; the observer hears that
// the run is posted (TJJObserver::LinesPosted, from Observe and SetHandOver)
// and, inside each run's end closure once the end is shown, RunEndShown.
// hmBlocking (the default) is the designed hand-over, unchanged.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "front/uJJPostedLines.h"
#include "work/uJJMgt.h"
#include "work/uJJObserver.h"

// A run's end as the UI thread receives it.
struct TJJRunEnd {
    TMgtStatus Status = TMgtStatus::mtOK;
    TJJRunStats Stats;     // the run's final counts, read under the lock
    std::string Reason;    // mtErr: TJJMgt::ErrorReason; empty for mtOK
    double Seconds = 0;    // from StartRun to this end reaching the UI thread

    // The line a front end shows for mtErr: "运行出错中止:" and the reason.
    std::string AbortLine() const { return CRunAbortedPrefix + Reason; }
};

class TJJFrontEnd {
public:
    using TOnLine = std::function<void(const std::string& AMsg)>;
    using TOnEnd = std::function<void(const TJJRunEnd& AEnd)>;
    using TOnFault = std::function<void(std::int32_t AWorker, const std::string& AReport)>;

    TJJFrontEnd(TOnLine AOnLine, TOnEnd AOnEnd, TOnFault AOnFault = {});
    ~TJJFrontEnd();
    TJJFrontEnd(const TJJFrontEnd&) = delete;
    TJJFrontEnd& operator=(const TJJFrontEnd&) = delete;

    // UI thread, between runs, again for each new coordinator: the one way a
    // host wires a coordinator. Plugs AOnMsg and AOnMgtStatus into AMgt (a
    // host's own handlers, which call ThreadDispMsg and OnMgtStatusTing
    // below) or, when they are unassigned, those two directly; watches its
    // observer (set it first, if any) and its workers' faults.
    void Connect(TJJMgt& AMgt, TOnMsg AOnMsg = {}, TOnMgtStatus AOnMgtStatus = {});
    // The report TSimpleThread gives, its items on one line: "ClassName:
    // TJJThread; TagID:0; ErrMsg:...".
    static std::string OneLine(const std::string& AReport);
    // Only the observer to tell about the UI thread's work, for code that
    // plugs its own handlers into a coordinator without Connect (the tests'
    // harness, which stands between the workers and the coordinator).
    void Observe(std::shared_ptr<TJJObserver> AObserver);

    // UI thread: AMgt.StartWork, and the run's clock starts.
    void StartRun(TJJMgt& AMgt);

    // The longest what-if delay a front end offers: a second per line is
    // already minutes per run.
    static constexpr std::int64_t CMaxUiDelayMs = 1000;

    // UI thread, between runs: see the header comment.
    void SetUiDelay(std::chrono::milliseconds ADelay) noexcept
    {
        FUiDelayMs.store(ADelay.count(), std::memory_order_relaxed);
    }
    std::chrono::milliseconds UiDelay() const noexcept
    {
        return std::chrono::milliseconds(FUiDelayMs.load(std::memory_order_relaxed));
    }
    // Any thread, when the host stops (a close, a signal): the lines still
    // handed over while the workers are joined are taken at once, so a stop
    // waits for at most the line being shown, not for every queued report
    // (nor, posted, for the rest of the batch the UI thread is showing).
    void StopDelaying() noexcept { FUiDelayMs.store(0, std::memory_order_relaxed); }
    // What a stop may take, besides the what-if time of the line being shown
    // when it comes: noticing it (a sleep slice), the workers' reports in
    // flight taken at once, and the joins. docs/usage.md states it.
    static constexpr std::chrono::milliseconds CStopBound{400};
    // UI thread, between runs: how lines reach the UI thread from the next
    // run on (see the header comment). ABound: the posted queue's bound.
    void SetHandOver(TJJHandOverMode AMode, std::size_t ABound = TJJPostedLines::CMaxQueued);
    TJJHandOverMode HandOverMode() const noexcept { return FMode.load(std::memory_order_acquire); }
    // The posted queue, for inspection (its peak, its waits for room).
    const TJJPostedLines& Posted() const noexcept { return *FPosted; }
    // UI thread, once the host's workers are joined: shows the lines still
    // queued (hmPosted), as the joins show the lines handed over meanwhile in
    // a blocking run. Returns how many.
    std::size_t TakeQueued();

    // UI thread, from the host's line callback: the number the host gave the
    // line it has just shown, for the observer to tie to the worker's span.
    void NoteLine(std::int64_t ALine) noexcept;

    // Any thread: runs ABody on the UI thread and returns once it has run;
    // an exception from it is thrown here.
    void HandOver(const std::function<void()>& ABody);
    // Any thread: the line to the host's OnLine on the UI thread.
    void ThreadDispMsg(const std::string& AMsg);
    // Any thread: AShow, which shows one line, on the UI thread through the
    // hand-over chosen (HandOver, or the posted queue), for a host that
    // shows its lines its own way.
    void PassLine(const std::function<void()>& AShow);
    // The worker that ended the run, under the lock: its counts and reason
    // to the host's OnEnd on the UI thread.
    void OnMgtStatusTing(TJJMgt* Sender, TMgtStatus AStatus);

private:
    struct TFaultSink;
    // Every worker's OnDebugMsg to this front end (see the header comment).
    void WatchFaults(TJJMgt& AMgt);
    // A worker's report to the host's OnFault, on the UI thread.
    void WorkerFault(std::int32_t AWorker, const std::string& AReport);
    // On the UI thread, in a hand-over: the line to the host, after the
    // what-if delay.
    void ShowLine(const std::string& AMsg);

    const TOnLine FOnLine;
    const TOnEnd FOnEnd;
    const TOnFault FOnFault;
    // One per worker of the coordinator watched last; UI thread only.
    std::vector<std::unique_ptr<TFaultSink>> FFaultSinks;
    // Written on the UI thread only (Observe, again for a new coordinator)
    // while no worker runs; read by workers that post lines.
    std::shared_ptr<TJJObserver> FObserver;
    std::chrono::steady_clock::time_point FRunStart;   // UI thread only
    // Set on the UI thread between runs; StopDelaying clears it from any thread.
    std::atomic<std::int64_t> FUiDelayMs{0};
    // Written by the UI thread between runs, read by the workers.
    std::atomic<TJJHandOverMode> FMode{TJJHandOverMode::hmBlocking};
    // Replaced by SetHandOver only (UI thread, between runs).
    std::unique_ptr<TJJPostedLines> FPosted = std::make_unique<TJJPostedLines>();
};
