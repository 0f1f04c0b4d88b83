// The terminal front end over the coordinator. Its main thread plays the UI
// thread: it serves the coordinator's hand-overs (plat::TThread::Synchronize)
// and writes each line to stdout, flushed, exactly as the window appends it
// to its log.
//
// Threads: construct, Run and destroy on the program's main thread, which
// must be the platform's UI thread. Run blocks until the requested runs are
// done, a stop is requested (RequestStop, from any thread), stdout closes or
// a run ends with mtErr (then one line, "jjdemo-console: 运行出错中止:" and
// the reason, goes to the error stream); it then frees the coordinator,
// which stops and joins the workers while their last lines are still served.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "front/uJJFrontEnd.h"
#include "platform/Object.h"
#include "trace/uJJTrace.h"
#include "trace/uJJTraceFile.h"
#include "work/uJJMgt.h"

struct TConsoleOptions {
    std::int32_t Runs = 1;
    TJJMgtParams Params;   // the designed numbers unless changed
    bool Stats = false;
    std::string TracePath;   // empty: no trace file
    bool Help = false;
    bool Version = false;
};

// Parses the arguments after the program name. On a bad argument, or numbers
// that cannot make a run, returns nothing and sets AError to a one-line
// description.
std::optional<TConsoleOptions> ParseConsoleArgs(const std::vector<std::string>& AArgs,
                                                std::string& AError);

std::string ConsoleUsage(const std::string& AProgram);

class TJJConsole {
public:
    enum class TEnd { Completed, Stopped, OutputClosed, RunFailed };

    // Lines go to AOut; AErr gets the line of a run that ended with an
    // error and, with AStats, one line per finished run: its duration,
    // requests, failures and units per second. ATracePath, when not empty,
    // gets every run's trace (Chrome trace-event JSON), each run appended
    // before the next starts and the last once the workers are joined;
    // throws std::runtime_error when it cannot be written.
    explicit TJJConsole(std::FILE* AOut, std::FILE* AErr = stderr, const TJJMgtParams& AParams = {},
                        bool AStats = false, const std::string& ATracePath = {});
    ~TJJConsole();
    TJJConsole(const TJJConsole&) = delete;
    TJJConsole& operator=(const TJJConsole&) = delete;

    TEnd Run(std::int32_t ARuns);
    // Ends Run as closing the window would. Any thread; async-signal-unsafe.
    void RequestStop();

protected:
    // For tests that plug a failing sink in between.
    TJJMgt& Mgt() noexcept { return *FJJMgt; }
    TJJFrontEnd& FrontEnd() noexcept { return FFrontEnd; }

private:
    void WriteLine(const std::string& AMsg);   // UI thread only
    void RunEnded(const TJJRunEnd& AEnd);      // UI thread only
    void StartRun();                           // UI thread only
    void WriteStats(std::int32_t ARun);        // UI thread only
    void WriteTrace();                         // UI thread only

    std::FILE* FOut;
    std::FILE* FErr;
    const bool FStats;
    TJJFrontEnd FFrontEnd;
    plat::Owned<TJJMgt> FJJMgt;
    // Both null without a trace file. The recorder outlives the coordinator,
    // so that the last wind-down is written after the join.
    std::shared_ptr<TJJRecorder> FRecorder;
    std::unique_ptr<TJJTraceFile> FTrace;
    std::atomic<bool> FStopRequested{false};
    // UI thread only.
    bool FRunEnded = false;
    bool FOutputClosed = false;
    std::int64_t FLinesWritten = 0;   // lines on stdout so far, numbered from 1
    TJJRunEnd FRunEnd;       // the last run's end, as handed over
    std::string FFailure;   // the mtErr line; empty while no run failed
};
