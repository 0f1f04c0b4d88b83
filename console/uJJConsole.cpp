#include "console/uJJConsole.h"

#include <charconv>

#include "platform/Method.h"
#include "platform/Thread.h"

std::optional<TConsoleOptions> ParseConsoleArgs(const std::vector<std::string>& AArgs,
                                                std::string& AError)
{
    TConsoleOptions Options;
    for (std::size_t I = 0; I < AArgs.size(); ++I) {
        const std::string& Arg = AArgs[I];
        std::string Value;
        bool HasValue = false;
        if (Arg == "--help" || Arg == "-h") {
            Options.Help = true;
        } else if (Arg == "--version") {
            Options.Version = true;
        } else if (Arg == "--runs") {
            if (I + 1 >= AArgs.size()) {
                AError = "--runs needs a value";
                return std::nullopt;
            }
            Value = AArgs[++I];
            HasValue = true;
        } else if (Arg.rfind("--runs=", 0) == 0) {
            Value = Arg.substr(7);
            HasValue = true;
        } else {
            AError = "unknown argument '" + Arg + "'";
            return std::nullopt;
        }
        if (HasValue) {
            std::int32_t Runs = 0;
            const char* End = Value.data() + Value.size();
            const auto [Ptr, Err] = std::from_chars(Value.data(), End, Runs);
            if (Value.empty() || Err != std::errc() || Ptr != End || Runs < 1) {
                AError = "--runs needs a positive integer, not '" + Value + "'";
                return std::nullopt;
            }
            Options.Runs = Runs;
        }
    }
    return Options;
}

std::string ConsoleUsage(const std::string& AProgram)
{
    return "usage: " + AProgram + " [--runs N] [--help] [--version]\n"
           "Runs the multi-threaded task demo in the terminal: 100 units on 5 workers per run,\n"
           "printing every progress line the window would show.\n"
           "  --runs N   runs to make, one after the other (default 1)\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "A run that ends with an error prints one line on stderr and exits with 1.\n"
           "SIGINT or SIGTERM stops the workers and exits with 130 or 143.\n";
}

TJJConsole::TJJConsole(std::FILE* AOut, std::FILE* AErr)
    : FOut(AOut), FErr(AErr), FJJMgt(plat::New<TJJMgt>())
{
    FJJMgt->OnMsg = plat::Bind<&TJJConsole::ThreadDispMsg>(this);
    FJJMgt->OnMgtStatus = plat::Bind<&TJJConsole::OnMgtStatusTing>(this);
}

TJJConsole::~TJJConsole() = default;

TJJConsole::TEnd TJJConsole::Run(std::int32_t ARuns)
{
    TEnd End = TEnd::Completed;
    std::int32_t Done = 0;
    if (ARuns > 0)
        FJJMgt->StartWork();
    while (Done < ARuns) {
        plat::TThread::CheckSynchronize(plat::INFINITE);
        if (FStopRequested.load(std::memory_order_acquire)) {
            End = TEnd::Stopped;
            break;
        }
        if (FOutputClosed) {
            End = TEnd::OutputClosed;
            break;
        }
        if (!FFailure.empty()) {
            std::fprintf(FErr, "jjdemo-console: %s\n", FFailure.c_str());
            std::fflush(FErr);
            End = TEnd::RunFailed;
            break;
        }
        if (FRunEnded) {
            // Started here, not inside the end-of-run hand-over: the worker
            // that reported it still holds the unit list's lock until the
            // hand-over returns.
            FRunEnded = false;
            if (++Done < ARuns)
                FJJMgt->StartWork();
        }
    }
    // Stops and joins the workers; the join keeps serving their hand-overs.
    FJJMgt.reset();
    return End;
}

void TJJConsole::RequestStop()
{
    FStopRequested.store(true, std::memory_order_release);
    plat::TThread::WakeMainThread();
}

void TJJConsole::ThreadDispMsg(const std::string& AMsg)
{
    plat::TThread::Synchronize([this, &AMsg] { WriteLine(AMsg); });
}

void TJJConsole::OnMgtStatusTing(TJJMgt* Sender, TMgtStatus AStatus)
{
    switch (AStatus) {
    case TMgtStatus::mtOK:
        plat::TThread::Synchronize([this] { FRunEnded = true; });
        break;
    case TMgtStatus::mtErr:
        // Read here, on the worker that holds the coordinator's lock.
        plat::TThread::Synchronize(
            [this, Line = CRunAbortedPrefix + Sender->ErrorReason()] { FFailure = Line; });
        break;
    }
}

void TJJConsole::WriteLine(const std::string& AMsg)
{
    if (FOutputClosed)
        return;
    if (std::fwrite(AMsg.data(), 1, AMsg.size(), FOut) != AMsg.size() ||
        std::fputc('\n', FOut) == EOF || std::fflush(FOut) != 0)
        FOutputClosed = true;
}
