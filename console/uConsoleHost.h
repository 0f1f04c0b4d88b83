// The platform side of jjdemo-console: how standard output is prepared for
// the progress lines and how a stop from outside reaches the console. One
// implementation per platform, chosen by the build: uConsoleHostPosix.cpp
// (SIGINT, SIGTERM and SIGHUP read by a thread of its own) and uConsoleHostWin.cpp
// (a console control handler).
//
// Threads: main thread only. Call PrepareConsole first, before any other
// thread starts and before anything is written to stdout. Make one
// TConsoleStopPath before TJJConsole::Run and destroy it after Run returns
// and before the console is destroyed; while it exists, a stop from outside
// calls RequestStop on the console from another thread. The stop path is
// process-wide: a second one at the same time aborts.
#pragma once

#include <atomic>
#include <memory>

class TJJConsole;

// POSIX: a write to a closed pipe fails instead of raising SIGPIPE, and
// SIGINT, SIGTERM and SIGHUP (and SIGUSR1, which does nothing) are blocked
// here so that every thread started later, the workers included, inherits
// the mask and only the stop path sees them.
// Windows: stdout in binary mode (no "\r\n"), the console on UTF-8, and each
// line handed to the system in one piece so that no character is split.
void PrepareConsole();

class TConsoleStopPath {
public:
    explicit TConsoleStopPath(TJJConsole& AConsole);
    ~TConsoleStopPath();
    TConsoleStopPath(const TConsoleStopPath&) = delete;
    TConsoleStopPath& operator=(const TConsoleStopPath&) = delete;

    // The exit status that the stop asks for: 128 plus the signal's number
    // (130 for an interrupt, 143 for a termination, 129 for a hang-up); 0
    // while none came.
    int StopStatus() const { return FStopStatus.load(); }

private:
    struct TImpl;
    std::atomic<int> FStopStatus{0};
    std::unique_ptr<TImpl> FImpl;   // last: its thread or handler reports into FStopStatus
};
