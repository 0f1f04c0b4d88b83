// The command line both programs share: the numbers a run is made of
// (--workers, --units, --fail-every, --pause-ms, and the what-ifs --work-ms,
// --ui-ms and --handover) with one set of bounds and messages, --help, --version, and
// each program's own options (docs/usage.md; the window's --range picks the
// part of the run --save-timeline saves; --compare makes both hand-overs'
// runs, blocking then posted, and so refuses --handover: the console prints
// how they compare, the window shows or saves the two together).
//
// Counts are decimal digits only. A refusal is one lower-case line about the
// first bad argument typed, naming the option, the value and what is allowed;
// the caller prints it after "<program>: " and exits with CExitUsage.
// Threads: plain functions, no state; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "front/uJJPostedLines.h"
#include "work/uJJMgt.h"

enum class TJJProgram { jpConsole, jpWindow };

// The exit statuses the two programs share (the console adds 128 + N for a
// signal N and 141 for a closed pipe).
inline constexpr int CExitOK = 0;
inline constexpr int CExitRunFailed = 1;      // a run ended with mtErr; for the window also: no timeline to save
inline constexpr int CExitUsage = 2;          // a bad argument, or (the window) no display
inline constexpr int CExitWriteFailed = 3;    // a file or standard output could not be written

// A part of a run: milliseconds after its start.
struct TJJTimeRange {
    double FromMs = 0, ToMs = 0;
    std::string Text;   // as typed, "FROM:TO", for messages
};

struct TJJOptions {
    TJJMgtParams Params;   // the designed numbers unless changed
    std::int32_t UiMs = 0;   // the UI thread's time on each line (TJJFrontEnd::SetUiDelay)
    TJJHandOverMode HandOver = TJJHandOverMode::hmBlocking;   // TJJFrontEnd::SetHandOver
    bool Help = false;
    bool Version = false;
    // Console.
    std::int32_t Runs = 1;
    bool Stats = false;
    bool Summary = false;    // each run's ceiling and what bound it, on stderr
    bool Compare = false;    // the runs blocking, then posted: compared (console), shown or saved together (window)
    std::string TracePath;   // empty: no trace file
    // Window.
    std::string SaveTimeline;               // empty: no save, the window stays open
    std::optional<TJJTimeRange> Range;      // with SaveTimeline only: the part saved
    std::vector<std::string> ToolkitArgs;   // Qt's options with their values, as typed
};

// Parses the arguments after the program name. On a bad argument returns
// nothing and sets AError to its one-line description.
std::optional<TJJOptions> ParseOptions(TJJProgram AProgram, const std::vector<std::string>& AArgs,
                                       std::string& AError);

// The --help text, ending with a newline.
std::string Usage(TJJProgram AProgram, const std::string& AProgramName);

// Whether the window can find a display: DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM set (non-empty), or a -platform option among AToolkitArgs.
// Always true off Linux-like systems, where Qt finds its own.
bool HasDisplay(const std::vector<std::string>& AToolkitArgs);
