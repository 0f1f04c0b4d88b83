// jjdemo-console: the demo's runs in a terminal. See uJJConsole.h.
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/uJJConsole.h"
#include "version/Version.h"

namespace {

constexpr int CExitRunFailed = 1;
constexpr int CExitUsage = 2;
constexpr int CExitSignalBase = 128;

}  // namespace

int main(int argc, char** argv)
{
    const std::string Program = argc > 0 ? argv[0] : "jjdemo-console";
    std::string Error;
    const auto Options = ParseConsoleArgs(std::vector<std::string>(argv + 1, argv + argc), Error);
    if (!Options) {
        std::fprintf(stderr, "jjdemo-console: %s (try --help)\n", Error.c_str());
        return CExitUsage;
    }
    if (Options->Help) {
        std::fputs(ConsoleUsage(Program).c_str(), stdout);
        return 0;
    }
    if (Options->Version) {
        std::printf("jjdemo-console %s\n", jjversion::CVersion);
        return 0;
    }

    // A closed stdout must end the program through a failed write, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM are taken by a dedicated thread with sigwait; every
    // other thread, the workers included, inherits this mask and never sees
    // them. SIGUSR1 only ends that thread.
    sigset_t Signals;
    sigemptyset(&Signals);
    sigaddset(&Signals, SIGINT);
    sigaddset(&Signals, SIGTERM);
    sigaddset(&Signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &Signals, nullptr);

    std::optional<TJJConsole> Made;
    try {
        Made.emplace(stdout, stderr, Options->Params, Options->Stats, Options->TracePath);
    } catch (const std::runtime_error& E) {
        std::fprintf(stderr, "jjdemo-console: %s\n", E.what());
        return CExitUsage;
    }
    TJJConsole& Console = *Made;
    std::atomic<int> Caught{0};
    std::thread SignalWaiter([&] {
        int Signal = 0;
        while (sigwait(&Signals, &Signal) == 0 && Signal != SIGUSR1) {
            Caught.store(Signal);
            Console.RequestStop();
        }
    });

    const auto End = Console.Run(Options->Runs);

    pthread_kill(SignalWaiter.native_handle(), SIGUSR1);
    SignalWaiter.join();
    switch (End) {
    case TJJConsole::TEnd::Completed: return 0;
    case TJJConsole::TEnd::Stopped: return CExitSignalBase + Caught.load();
    case TJJConsole::TEnd::OutputClosed: return CExitSignalBase + SIGPIPE;
    case TJJConsole::TEnd::RunFailed: return CExitRunFailed;
    }
    return 0;
}
