/*
 * Starts the child with fork and execv, its stdout and stderr each on a pipe, and reads the
 * parent's ends with poll so that no read outlasts its deadline. Fill moves bytes into the buffers
 * that ReadLine and Wait work from, and closes a pipe at its end. TryReap collects the exit
 * status, which Wait keeps in FStatus; the destructor kills and reaps only while that is empty.
 */
#include "Child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace testutil {

// A descriptor of -1 is closed or not yet opened.
struct TChild::TImpl {
    pid_t Pid = -1;
    int Out = -1, Err = -1;
};

TChild::TChild(const std::string& AProgram, const std::vector<std::string>& AArgs, const TChildSetup& ASetup)
    : FImpl(std::make_unique<TImpl>())
{
    int Out[2], Err[2];
    // O_CLOEXEC drops the original ends at exec; the copies made by dup2 do not inherit the flag
    // and survive as descriptors 1 and 2.
    if (pipe2(Out, O_CLOEXEC) != 0 || pipe2(Err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    std::vector<std::string> Argv{AProgram};
    Argv.insert(Argv.end(), AArgs.begin(), AArgs.end());
    FImpl->Pid = fork();
    if (FImpl->Pid < 0)
        throw std::runtime_error("fork failed");
    if (FImpl->Pid == 0) {
        dup2(Out[1], STDOUT_FILENO);
        dup2(Err[1], STDERR_FILENO);
        if (ASetup.CloseStdout)
            close(STDOUT_FILENO);
        if (ASetup.FileSizeLimit > 0) {
            signal(SIGXFSZ, SIG_IGN);   // kept across exec: writes fail instead
            const rlimit Limit{static_cast<rlim_t>(ASetup.FileSizeLimit), static_cast<rlim_t>(ASetup.FileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &Limit);
        }
        for (const auto& [Name, Value] : ASetup.Env) {
            if (Value)
                setenv(Name.c_str(), Value->c_str(), 1);
            else
                unsetenv(Name.c_str());
        }
        std::vector<char*> Raw;
        for (auto& A : Argv)
            Raw.push_back(A.data());
        Raw.push_back(nullptr);
        execv(AProgram.c_str(), Raw.data());
        // Reached only if execv failed, which the parent sees as exit code 127. _exit skips the
        // exit handlers and stdio buffers copied from the parent, whose output would otherwise
        // appear twice.
        _exit(127);
    }
    // While the parent held a writing end, its reads would never see the end of the output.
    close(Out[1]);
    close(Err[1]);
    FImpl->Out = Out[0];
    FImpl->Err = Err[0];
}

TChild::~TChild()
{
    // Once reaped, the process number may belong to another process, so it must not be killed.
    if (FImpl->Pid > 0 && !FStatus) {
        kill(FImpl->Pid, SIGKILL);
        waitpid(FImpl->Pid, nullptr, 0);
    }
    CloseOut();
    if (FImpl->Err >= 0)
        close(FImpl->Err);
}

void TChild::CloseOut()
{
    if (FImpl->Out >= 0)
        close(FImpl->Out);
    FImpl->Out = -1;
}

std::optional<long> TChild::PendingOut() const
{
    // Counts what is still in the pipe, not what Fill has already moved to FOutBuf.
    int Bytes = 0;
    if (FImpl->Out < 0 || ioctl(FImpl->Out, FIONREAD, &Bytes) != 0)
        return std::nullopt;
    return Bytes;
}

bool TChild::Signal(int ASignal)
{
    return kill(FImpl->Pid, ASignal) == 0;
}

std::optional<int> TChild::TryReap()
{
    int Status = 0;
    // Success also removes the ended child from the system, so the status can be had only once.
    if (waitpid(FImpl->Pid, &Status, WNOHANG) == FImpl->Pid)
        return Status;
    return std::nullopt;
}

bool TChild::Fill(TStream AStream, TDeadline ADeadline)
{
    int& Fd = AStream == TStream::Out ? FImpl->Out : FImpl->Err;
    std::string& Buf = AStream == TStream::Out ? FOutBuf : FErrBuf;
    if (Fd < 0)
        return false;
    // Rounded down to whole milliseconds: the 5 ms that Wait allows usually arrive here as 4, and
    // less than 1 ms left counts as passed.
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        ADeadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0)
        return false;
    pollfd P{Fd, POLLIN, 0};
    // The end of the output wakes poll as well, and read then returns 0.
    if (poll(&P, 1, static_cast<int>(Left.count())) <= 0)
        return false;
    char Chunk[4096];
    const ssize_t N = read(Fd, Chunk, sizeof Chunk);
    if (N <= 0) {
        if (AStream == TStream::Out)
            FOutEof = true;
        close(Fd);
        Fd = -1;
        return false;
    }
    Buf.append(Chunk, static_cast<std::size_t>(N));
    return true;
}

bool ExitedNormally(int AStatus)
{
    return WIFEXITED(AStatus);
}

int ExitCode(int AStatus)
{
    // -1 cannot be mistaken for a real exit code, which lies between 0 and 255.
    return WIFEXITED(AStatus) ? WEXITSTATUS(AStatus) : -1;
}

int KilledBy(int AStatus)
{
    return WIFSIGNALED(AStatus) ? WTERMSIG(AStatus) : 0;
}

bool UnderWine()
{
    return false;
}

}  // namespace testutil
