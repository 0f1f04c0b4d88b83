// Runs a program as a child process with its stdout and stderr on pipes,
// for end-to-end tests. Every read and wait has a deadline. One
// implementation per platform, chosen by the build: ChildPosix.cpp (fork,
// pipes, signals) and ChildWin.cpp (CreateProcess, pipes, console control
// events).
//
// Threads: one test thread owns a TChild. Destroying it kills a child that
// is still running and reaps it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testutil {

// What a child starts with besides its arguments. POSIX only: Windows
// throws std::runtime_error for anything but the defaults.
struct TChildSetup {
    // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored, so that a write past it
    // fails with EFBIG as on a full disk; 0: no limit.
    long FileSizeLimit = 0;
    bool CloseStdout = false;   // start with descriptor 1 closed
    // Environment changes: a value sets the variable, nothing removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> Env;
};

class TChild {
public:
    using TDeadline = std::chrono::steady_clock::time_point;

    // Throws std::runtime_error when the child cannot be started.
    TChild(const std::string& AProgram, const std::vector<std::string>& AArgs, const TChildSetup& ASetup = {});
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    ~TChild();

    // The next stdout line without its newline; nothing at end of output or
    // when ADeadline passes.
    std::optional<std::string> ReadLine(TDeadline ADeadline)
    {
        for (;;) {
            const auto Nl = FOutBuf.find('\n');
            if (Nl != std::string::npos) {
                std::string Line = FOutBuf.substr(0, Nl);
                FOutBuf.erase(0, Nl + 1);
                return Line;
            }
            if (!Fill(TStream::Out, ADeadline))
                return std::nullopt;
        }
    }

    // Every stdout line until the output ends; false if ADeadline passed.
    bool ReadAllLines(std::vector<std::string>& ALines, TDeadline ADeadline)
    {
        while (auto L = ReadLine(ADeadline))
            ALines.push_back(*L);
        return FOutEof;
    }

    void CloseOut();
    // Bytes the child wrote to stdout that nobody has read yet, or nothing
    // where that cannot be known (Windows).
    std::optional<long> PendingOut() const;

    // Asks the child to stop. POSIX sends ASignal. Windows can only send
    // Ctrl+Break to a child in its own process group: SIGINT is sent as
    // that, and any other signal cannot be sent. False when nothing could be
    // sent.
    bool Signal(int ASignal);

    // The exit status (see ExitedNormally and ExitCode), or nothing if the
    // child is still running at ADeadline. Drains stderr meanwhile so the
    // child cannot block on it.
    std::optional<int> Wait(TDeadline ADeadline)
    {
        while (!FStatus) {
            FStatus = TryReap();
            if (FStatus)
                break;
            if (std::chrono::steady_clock::now() > ADeadline)
                return std::nullopt;
            if (!Fill(TStream::Err, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        while (Fill(TStream::Err, ADeadline)) {
        }
        return FStatus;
    }

    const std::string& Stderr() const { return FErrBuf; }

private:
    enum class TStream { Out, Err };

    // Appends what the stream has to its buffer, waiting for it until
    // ADeadline; false at end of file (the stream is then closed, and FOutEof
    // set for stdout), at the deadline or when the stream is closed already.
    bool Fill(TStream AStream, TDeadline ADeadline);
    // The exit status if the child has ended, without waiting.
    std::optional<int> TryReap();

    struct TImpl;
    std::unique_ptr<TImpl> FImpl;   // the platform's process and pipe handles
    std::string FOutBuf, FErrBuf;
    bool FOutEof = false;
    std::optional<int> FStatus;
};

// Whether the child ended by returning or calling exit, rather than being
// killed; always true on Windows, where a crash still leaves an exit code.
bool ExitedNormally(int AStatus);
int ExitCode(int AStatus);
// What killed the child, for messages; 0 if nothing did.
int KilledBy(int AStatus);

// A child run to its end: its stdout lines, its stderr and how it ended.
struct TChildEnd {
    std::vector<std::string> Out;
    std::string Err;
    bool OutEnded = false;       // stdout reached its end before the deadline
    std::optional<int> Status;   // nothing: still running at the deadline (then killed)

    // Ended by returning or calling exit with ACode.
    bool Exited(int ACode) const { return Status && ExitedNormally(*Status) && ExitCode(*Status) == ACode; }
    // Err split into its lines, without their ends.
    std::vector<std::string> ErrLines() const
    {
        std::vector<std::string> Lines;
        std::istringstream In(Err);
        for (std::string Line; std::getline(In, Line);)
            Lines.push_back(Line);
        return Lines;
    }
};

// Runs AProgram to its end: ATimeout for its output to end, and again for
// its exit.
inline TChildEnd RunToEnd(const std::string& AProgram, const std::vector<std::string>& AArgs,
                          const TChildSetup& ASetup = {}, std::chrono::seconds ATimeout = std::chrono::seconds(60))
{
    TChild C(AProgram, AArgs, ASetup);
    TChildEnd R;
    R.OutEnded = C.ReadAllLines(R.Out, std::chrono::steady_clock::now() + ATimeout);
    R.Status = C.Wait(std::chrono::steady_clock::now() + ATimeout);
    R.Err = C.Stderr();
    return R;
}

// Whether this process runs under Wine, which runs the children but cannot
// deliver every console event to them.
bool UnderWine();

}  // namespace testutil
