// jjdemo-console: the demo's runs in a terminal. See uJJConsole.h; the
// platform's part (output set-up, stop requests) is in uConsoleHost.h.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/uConsoleHost.h"
#include "console/uJJConsole.h"
#include "version/Version.h"

namespace {

constexpr int CExitRunFailed = 1;
constexpr int CExitUsage = 2;
// 128 + SIGPIPE, as a shell reports a write to a closed pipe; Windows has no
// SIGPIPE and keeps the number.
constexpr int CExitOutputClosed = 141;

}  // namespace

int main(int argc, char** argv)
{
    PrepareConsole();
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

    std::optional<TJJConsole> Made;
    try {
        Made.emplace(stdout, stderr, Options->Params, Options->Stats, Options->TracePath);
    } catch (const std::runtime_error& E) {
        std::fprintf(stderr, "jjdemo-console: %s\n", E.what());
        return CExitUsage;
    }
    TJJConsole& Console = *Made;
    const TConsoleStopPath StopPath(Console);
    const auto End = Console.Run(Options->Runs);
    switch (End) {
    case TJJConsole::TEnd::Completed: return 0;
    case TJJConsole::TEnd::Stopped: return StopPath.StopStatus();
    case TJJConsole::TEnd::OutputClosed: return CExitOutputClosed;
    case TJJConsole::TEnd::RunFailed: return CExitRunFailed;
    }
    return 0;
}
