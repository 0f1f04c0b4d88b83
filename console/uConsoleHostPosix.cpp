#include "console/uConsoleHost.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "console/uJJConsole.h"

namespace {

constexpr int CExitSignalBase = 128;

std::atomic<bool> GStopPathMade{false};

// SIGUSR1 only ends the sigwait thread.
sigset_t StopSignals()
{
    sigset_t Signals;
    sigemptyset(&Signals);
    sigaddset(&Signals, SIGINT);
    sigaddset(&Signals, SIGTERM);
    sigaddset(&Signals, SIGUSR1);
    return Signals;
}

}  // namespace

void PrepareConsole()
{
    // A closed stdout must end the program through a failed write, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t Signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
}

struct TConsoleStopPath::TImpl {
    std::thread Waiter;
};

TConsoleStopPath::TConsoleStopPath(TJJConsole& AConsole) : FImpl(std::make_unique<TImpl>())
{
    if (GStopPathMade.exchange(true)) {
        std::fputs("jjdemo-console: a second stop path\n", stderr);
        std::abort();
    }
    // A signal that came since PrepareConsole is pending and taken at once.
    FImpl->Waiter = std::thread([this, &AConsole] {
        const sigset_t Signals = StopSignals();
        int Signal = 0;
        while (sigwait(&Signals, &Signal) == 0 && Signal != SIGUSR1) {
            FStopStatus.store(CExitSignalBase + Signal);
            AConsole.RequestStop();
        }
    });
}

TConsoleStopPath::~TConsoleStopPath()
{
    pthread_kill(FImpl->Waiter.native_handle(), SIGUSR1);
    FImpl->Waiter.join();
    GStopPathMade.store(false);
}
