#include "console/uConsoleHost.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "console/uJJConsole.h"

namespace {

constexpr int CExitSignalBase = 128;

std::atomic<bool> GStopPathMade{false};

// The signals that stop the console: an interrupt, a termination and a hang-up
// (the terminal went away).
sigset_t StopSignals()
{
    sigset_t Signals;
    sigemptyset(&Signals);
    sigaddset(&Signals, SIGINT);
    sigaddset(&Signals, SIGTERM);
    sigaddset(&Signals, SIGHUP);
    return Signals;
}

[[noreturn]] void Abort(const char* AWhat)
{
    std::fprintf(stderr, "jjdemo-console: %s: %s\n", AWhat, std::strerror(errno));
    std::abort();
}

}  // namespace

void PrepareConsole()
{
    // A closed stdout must end the program through a failed write, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t Signals = StopSignals();
    // SIGUSR1 stays blocked, as it always was here: one sent from outside
    // does nothing.
    sigaddset(&Signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
}

// The stop signals are read from a signalfd; the thread that reads them is
// ended through an eventfd that only this process holds, so no signal from
// outside can end it early and leave SIGINT and SIGTERM blocked for good.
struct TConsoleStopPath::TImpl {
    int Signals = -1;
    int Quit = -1;
    std::thread Waiter;

    ~TImpl()
    {
        if (Signals >= 0)
            close(Signals);
        if (Quit >= 0)
            close(Quit);
    }
};

TConsoleStopPath::TConsoleStopPath(TJJConsole& AConsole) : FImpl(std::make_unique<TImpl>())
{
    if (GStopPathMade.exchange(true)) {
        std::fputs("jjdemo-console: a second stop path\n", stderr);
        std::abort();
    }
    const sigset_t Signals = StopSignals();
    // A signal that came since PrepareConsole is pending and read at once.
    FImpl->Signals = signalfd(-1, &Signals, SFD_CLOEXEC);
    if (FImpl->Signals < 0)
        Abort("cannot watch for stop signals");
    FImpl->Quit = eventfd(0, EFD_CLOEXEC);
    if (FImpl->Quit < 0)
        Abort("cannot make the stop path's wake-up");
    FImpl->Waiter = std::thread([this, &AConsole, SignalFd = FImpl->Signals, QuitFd = FImpl->Quit] {
        for (;;) {
            pollfd Watched[] = {{SignalFd, POLLIN, 0}, {QuitFd, POLLIN, 0}};
            if (poll(Watched, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                Abort("cannot wait for stop signals");
            }
            if (Watched[1].revents != 0)
                return;
            signalfd_siginfo Info;
            const ssize_t N = read(SignalFd, &Info, sizeof Info);
            if (N != static_cast<ssize_t>(sizeof Info))
                continue;
            FStopStatus.store(CExitSignalBase + static_cast<int>(Info.ssi_signo));
            AConsole.RequestStop();
        }
    });
}

TConsoleStopPath::~TConsoleStopPath()
{
    const std::uint64_t One = 1;
    if (write(FImpl->Quit, &One, sizeof One) != static_cast<ssize_t>(sizeof One))
        Abort("cannot end the stop path");
    FImpl->Waiter.join();
    GStopPathMade.store(false);
}
