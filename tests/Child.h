// Runs a program as a child process with its stdout and stderr on pipes,
// for end-to-end tests. Every read and wait has a deadline.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testutil {

class TChild {
public:
    TChild(const std::string& AProgram, const std::vector<std::string>& AArgs)
    {
        int Out[2], Err[2];
        if (pipe2(Out, O_CLOEXEC) != 0 || pipe2(Err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        std::vector<std::string> Argv{AProgram};
        Argv.insert(Argv.end(), AArgs.begin(), AArgs.end());
        FPid = fork();
        if (FPid < 0)
            throw std::runtime_error("fork failed");
        if (FPid == 0) {
            dup2(Out[1], STDOUT_FILENO);
            dup2(Err[1], STDERR_FILENO);
            std::vector<char*> Raw;
            for (auto& A : Argv)
                Raw.push_back(A.data());
            Raw.push_back(nullptr);
            execv(AProgram.c_str(), Raw.data());
            _exit(127);
        }
        close(Out[1]);
        close(Err[1]);
        FOut = Out[0];
        FErr = Err[0];
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    ~TChild()
    {
        if (FPid > 0 && !FStatus) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        CloseOut();
        if (FErr >= 0)
            close(FErr);
    }

    // The next stdout line without its newline; nothing at end of output or
    // when ADeadline passes.
    std::optional<std::string> ReadLine(std::chrono::steady_clock::time_point ADeadline)
    {
        for (;;) {
            const auto Nl = FOutBuf.find('\n');
            if (Nl != std::string::npos) {
                std::string Line = FOutBuf.substr(0, Nl);
                FOutBuf.erase(0, Nl + 1);
                return Line;
            }
            if (FOut < 0 || !Fill(FOut, FOutBuf, ADeadline))
                return std::nullopt;
        }
    }

    // Every stdout line until the output ends; false if ADeadline passed.
    bool ReadAllLines(std::vector<std::string>& ALines, std::chrono::steady_clock::time_point ADeadline)
    {
        while (auto L = ReadLine(ADeadline))
            ALines.push_back(*L);
        return FOutEof;
    }

    void CloseOut()
    {
        if (FOut >= 0)
            close(FOut);
        FOut = -1;
    }

    void Signal(int ASignal) { kill(FPid, ASignal); }

    // The wait status, or nothing if the child is still running at ADeadline.
    // Drains stderr meanwhile so the child cannot block on it.
    std::optional<int> Wait(std::chrono::steady_clock::time_point ADeadline)
    {
        while (!FStatus) {
            int Status = 0;
            const pid_t R = waitpid(FPid, &Status, WNOHANG);
            if (R == FPid) {
                FStatus = Status;
                break;
            }
            if (std::chrono::steady_clock::now() > ADeadline)
                return std::nullopt;
            if (FErr >= 0)
                Fill(FErr, FErrBuf, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        while (FErr >= 0 && Fill(FErr, FErrBuf, ADeadline)) {
        }
        return FStatus;
    }

    const std::string& Stderr() const { return FErrBuf; }

private:
    // Reads what is there; false at end of file or deadline.
    bool Fill(int& AFd, std::string& ABuf, std::chrono::steady_clock::time_point ADeadline)
    {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            ADeadline - std::chrono::steady_clock::now());
        if (Left.count() <= 0)
            return false;
        pollfd P{AFd, POLLIN, 0};
        if (poll(&P, 1, static_cast<int>(Left.count())) <= 0)
            return false;
        char Buf[4096];
        const ssize_t N = read(AFd, Buf, sizeof Buf);
        if (N <= 0) {
            if (&ABuf == &FOutBuf)
                FOutEof = true;
            close(AFd);
            AFd = -1;
            return false;
        }
        ABuf.append(Buf, static_cast<std::size_t>(N));
        return true;
    }

    pid_t FPid = -1;
    int FOut = -1, FErr = -1;
    std::string FOutBuf, FErrBuf;
    bool FOutEof = false;
    std::optional<int> FStatus;
};

}  // namespace testutil
