// TJJHandOverComparison: the words and sums of jjdemo-console --compare,
// which makes the same runs first with the blocking hand-over and then with
// the posted one. Each finished run gives one line, as its figures come;
// once both halves have runs, one more line sets their median units per
// second side by side (docs/usage.md has the format).
//
// Threads: none of its own; a plain value, used by one thread at a time (the
// console's main thread). Memory: the units per second of every run so far,
// 8 bytes a run, for the medians.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "front/uJJPostedLines.h"
#include "trace/uJJRunSummary.h"

// One finished run as --compare words it: --stats's duration and rate, and
// --summary's ceiling and limit.
struct TJJRunFigures {
    std::int64_t Run = 0;      // numbered on across the halves, as --stats and the trace number it
    double Seconds = 0;        // TJJRunEnd::Seconds
    std::int32_t Finished = 0;
    std::optional<double> Ceiling;   // nothing when the spans do not tell
    TJJLimit Limit = TJJLimit::lmUnknown;

    // Finished / Seconds, 0 for a run of no length: the rate --stats prints.
    double UnitsPerSecond() const noexcept { return Seconds > 0 ? Finished / Seconds : 0.0; }
};

class TJJHandOverComparison {
public:
    // "blocking: run 1: 2.013 s, 49.7 units/s; ceiling 66.0 units/s; bound by
    // pauses" (or "ceiling unknown; bound by unknown"); no newline. The
    // duration and rate are printed exactly as --stats prints them.
    static std::string RunLine(TJJHandOverMode AMode, const TJJRunFigures& AFigures);

    // Notes the run of the half AMode for the medians.
    void Add(TJJHandOverMode AMode, const TJJRunFigures& AFigures);

    // "posted vs blocking: 1.02x units/s (median 50.6 vs 49.7 units/s, 3 runs
    // each)", no newline; nothing until each half has a run, or when the
    // blocking median is 0. The ratio is of the medians before rounding.
    std::optional<std::string> RatioLine() const;

    // The median of AValues (the mean of the middle two for an even count);
    // 0 for none.
    static double Median(std::vector<double> AValues);

private:
    std::vector<double> FBlocking, FPosted;   // units/s, a run each
};
