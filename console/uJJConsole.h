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
#include <optional>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "work/uJJMgt.h"

struct TConsoleOptions {
    std::int32_t Runs = 1;
    bool Help = false;
    bool Version = false;
};

// Parses the arguments after the program name. On a bad argument returns
// nothing and sets AError to a one-line description.
std::optional<TConsoleOptions> ParseConsoleArgs(const std::vector<std::string>& AArgs,
                                                std::string& AError);

std::string ConsoleUsage(const std::string& AProgram);

class TJJConsole {
public:
    enum class TEnd { Completed, Stopped, OutputClosed, RunFailed };

    explicit TJJConsole(std::FILE* AOut, std::FILE* AErr = stderr);
    ~TJJConsole();
    TJJConsole(const TJJConsole&) = delete;
    TJJConsole& operator=(const TJJConsole&) = delete;

    TEnd Run(std::int32_t ARuns);
    // Ends Run as closing the window would. Any thread; async-signal-unsafe.
    void RequestStop();

private:
    void ThreadDispMsg(const std::string& AMsg);
    void OnMgtStatusTing(TJJMgt* Sender, TMgtStatus AStatus);
    void WriteLine(const std::string& AMsg);   // UI thread only

    std::FILE* FOut;
    std::FILE* FErr;
    plat::Owned<TJJMgt> FJJMgt;
    std::atomic<bool> FStopRequested{false};
    // UI thread only.
    bool FRunEnded = false;
    bool FOutputClosed = false;
    std::string FFailure;   // the mtErr line; empty while no run failed

    friend class TJJConsoleTest;
};
