// jjdemo-console: the demo's runs in a terminal. See uJJConsole.h; the
// platform's part (output set-up, stop requests) is in uConsoleHost.h, the
// command line and the exit statuses shared with the window in
// front/uJJOptions.h.
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/uConsoleHost.h"
#include "console/uJJConsole.h"
#include "front/uJJOptions.h"
#include "front/uJJStdStreams.h"
#include "version/Version.h"

namespace {

// 128 + SIGPIPE, as a shell reports a write to a closed pipe; Windows has no
// SIGPIPE and keeps the number.
constexpr int CExitOutputClosed = 141;

}  // namespace

int main(int argc, char** argv)
{
    GuardStandardStreams();
    PrepareConsole();
    const std::string Program = argc > 0 ? argv[0] : "jjdemo-console";
    std::string Error;
    const auto Options = ParseOptions(TJJProgram::jpConsole, std::vector<std::string>(argv + 1, argv + argc), Error);
    if (!Options) {
        std::fprintf(stderr, "jjdemo-console: %s\n", Error.c_str());
        return CExitUsage;
    }
    if (Options->Help) {
        std::fputs(Usage(TJJProgram::jpConsole, Program).c_str(), stdout);
        return std::fflush(stdout) == 0 ? CExitOK : CExitWriteFailed;
    }
    if (Options->Version) {
        std::printf("jjdemo-console %s\n", jjversion::CVersion);
        return std::fflush(stdout) == 0 ? CExitOK : CExitWriteFailed;
    }

    std::optional<TJJConsole> Made;
    try {
        Made.emplace(stdout, stderr, Options->Params, Options->Stats, Options->TracePath,
                     std::chrono::milliseconds(Options->UiMs), Options->Summary, Options->HandOver,
                     Options->Compare);
    } catch (const std::runtime_error& E) {
        std::fprintf(stderr, "jjdemo-console: %s\n", E.what());
        return CExitUsage;
    }
    TJJConsole& Console = *Made;
    const TConsoleStopPath StopPath(Console);
    const auto End = Console.Run(Options->Runs);
    switch (End) {
    case TJJConsole::TEnd::Completed: return Console.TraceFailed() ? CExitWriteFailed : CExitOK;
    case TJJConsole::TEnd::Stopped: return StopPath.StopStatus();
    case TJJConsole::TEnd::OutputClosed: return CExitOutputClosed;
    case TJJConsole::TEnd::OutputFailed: return CExitWriteFailed;
    case TJJConsole::TEnd::RunFailed: return CExitRunFailed;
    }
    return CExitOK;
}
