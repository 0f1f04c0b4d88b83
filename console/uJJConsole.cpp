#include "console/uJJConsole.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cinttypes>
#include <limits>
#include <stdexcept>

#include "platform/Method.h"
#include "platform/Thread.h"

std::optional<TConsoleOptions> ParseConsoleArgs(const std::vector<std::string>& AArgs,
                                                std::string& AError)
{
    TConsoleOptions Options;
    CLI::App App;
    // The usage text is ours (ConsoleUsage); CLI11 only parses and checks.
    App.set_help_flag();
    App.add_flag("-h,--help", Options.Help);
    App.add_flag("--version", Options.Version);
    App.add_flag("--stats", Options.Stats);
    App.add_option("--trace", Options.TracePath);
    constexpr auto CInt32Max = std::numeric_limits<std::int32_t>::max();
    App.add_option("--runs", Options.Runs)->check(CLI::Range(1, CInt32Max));
    // The ranges are TJJMgtParams::Problem's, checked there once the whole
    // set is known.
    App.add_option("--workers", Options.Params.Workers);
    App.add_option("--units", Options.Params.Units);
    App.add_option("--fail-every", Options.Params.FailEvery);
    App.add_option("--pause-ms", Options.Params.PauseMs);
    std::vector<std::string> Reversed(AArgs.rbegin(), AArgs.rend());   // CLI11 pops from the back
    try {
        App.parse(Reversed);
    } catch (const CLI::ParseError& E) {
        AError = E.what();
        std::replace(AError.begin(), AError.end(), '\n', ' ');
        return std::nullopt;
    }
    if (const auto Problem = Options.Params.Problem()) {
        AError = *Problem;
        return std::nullopt;
    }
    return Options;
}

std::string ConsoleUsage(const std::string& AProgram)
{
    const TJJMgtParams D;
    return "usage: " + AProgram +
           " [--runs N] [--workers N] [--units N] [--fail-every N] [--pause-ms N] [--stats]\n"
           "       [--trace FILE] [-h|--help] [--version]\n"
           "Runs the multi-threaded task demo in the terminal, printing every progress line the\n"
           "window would show.\n"
           "  --runs N        runs to make, one after the other (default 1)\n"
           "  --workers N     worker threads, 1 to " + std::to_string(TJJMgtParams::CMaxWorkers) +
           " (default " + std::to_string(D.Workers) + ")\n"
           "  --units N       work units per run, 1 to " + std::to_string(TJJMgtParams::CMaxUnits) +
           " (default " + std::to_string(D.Units) + ")\n"
           "  --fail-every N  every Nth request that gets a unit fails, 0 never, or at least 2\n"
           "                  (default " + std::to_string(D.FailEvery) + ")\n"
           "  --pause-ms N    each worker's pause between units, 0 to " +
           std::to_string(TJJMgtParams::CMaxPauseMs) + " (default " + std::to_string(D.PauseMs) + ")\n"
           "  --stats         after each run, print its duration, requests, failures and units\n"
           "                  per second on stderr\n"
           "  --trace FILE    write what every thread did, run after run, to FILE as Chrome\n"
           "                  trace-event JSON (open it in a trace viewer such as Perfetto)\n"
           "  -h, --help      show this help and exit\n"
           "  --version       show the version and exit\n"
           "A run that ends with an error prints one line on stderr and exits with 1.\n"
           "SIGINT or SIGTERM stops the workers and exits with 130 or 143.\n";
}

TJJConsole::TJJConsole(std::FILE* AOut, std::FILE* AErr, const TJJMgtParams& AParams, bool AStats,
                       const std::string& ATracePath)
    : FOut(AOut),
      FErr(AErr),
      FStats(AStats),
      FFrontEnd([this](const std::string& AMsg) { WriteLine(AMsg); },
                [this](const TJJRunEnd& AEnd) { RunEnded(AEnd); }),
      FJJMgt(plat::New<TJJMgt>(AParams))
{
    if (!ATracePath.empty()) {
        FTrace = std::make_unique<TJJTraceFile>(ATracePath, AParams.Workers);
        FRecorder = std::make_shared<TJJRecorder>(AParams.Workers);
        FJJMgt->SetObserver(FRecorder);
    }
    FFrontEnd.Connect(*FJJMgt);
}

TJJConsole::~TJJConsole() = default;

TJJConsole::TEnd TJJConsole::Run(std::int32_t ARuns)
{
    TEnd End = TEnd::Completed;
    std::int32_t Done = 0;
    if (ARuns > 0)
        StartRun();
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
            WriteStats(++Done);
            if (Done < ARuns)
                StartRun();
        }
    }
    // Stops and joins the workers; the join keeps serving their hand-overs.
    FJJMgt.reset();
    WriteTrace();
    return End;
}

void TJJConsole::RequestStop()
{
    FStopRequested.store(true, std::memory_order_release);
    plat::TThread::WakeMainThread();
}

void TJJConsole::StartRun()
{
    // The previous run's spans, written between runs so that the writing
    // takes no time from a run. Its last wind-down goes with the next batch.
    WriteTrace();
    FFrontEnd.StartRun(*FJJMgt);
}

void TJJConsole::WriteTrace()
{
    if (!FTrace)
        return;
    try {
        FTrace->Append(FRecorder->Take());
    } catch (const std::runtime_error& E) {
        // The runs go on; only the trace stops.
        std::fprintf(FErr, "jjdemo-console: %s; trace stopped\n", E.what());
        FTrace.reset();
    }
}

void TJJConsole::RunEnded(const TJJRunEnd& AEnd)
{
    // Only noted here: the next run starts in Run, after this hand-over,
    // whose worker still holds the unit list's lock.
    if (AEnd.Status == TMgtStatus::mtOK) {
        FRunEnd = AEnd;
        FRunEnded = true;
    } else {
        FFailure = AEnd.AbortLine();
    }
}

void TJJConsole::WriteLine(const std::string& AMsg)
{
    if (FOutputClosed)
        return;
    if (std::fwrite(AMsg.data(), 1, AMsg.size(), FOut) != AMsg.size() ||
        std::fputc('\n', FOut) == EOF || std::fflush(FOut) != 0) {
        FOutputClosed = true;
        return;
    }
    // The trace ties each span to the output line it produced.
    FFrontEnd.NoteLine(++FLinesWritten);
}

void TJJConsole::WriteStats(std::int32_t ARun)
{
    if (!FStats)
        return;
    const double Seconds = FRunEnd.Seconds;
    const TJJRunStats& Stats = FRunEnd.Stats;
    std::fprintf(FErr,
                 "run %" PRId32 ": %.3f s, %" PRId32 " requests, %" PRId32 " failures, %.1f units/s\n",
                 ARun, Seconds, Stats.Requests, Stats.Failures, Seconds > 0 ? Stats.Finished / Seconds : 0.0);
    std::fflush(FErr);
}
