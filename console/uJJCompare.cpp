/*
 * Words each run's figures without keeping them, while Add collects the rates that RatioLine later
 * reduces to two medians. Nothing is written out or cached here: the caller adds the newline, and
 * RatioLine works from both vectors afresh at each call, so runs may still be added after it.
 */
#include "console/uJJCompare.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

std::string TJJHandOverComparison::RunLine(TJJHandOverMode AMode, const TJJRunFigures& AFigures)
{
    // snprintf cuts an overlong text at the buffer's end.
    char Ceiling[64];
    if (AFigures.Ceiling)
        std::snprintf(Ceiling, sizeof Ceiling, "ceiling %.1f units/s", *AFigures.Ceiling);
    else
        std::snprintf(Ceiling, sizeof Ceiling, "ceiling unknown");
    char Line[200];
    std::snprintf(Line, sizeof Line, "%s: run %" PRId64 ": %.3f s, %.1f units/s; %s; bound by %s", HandOverName(AMode),
                  AFigures.Run, AFigures.Seconds, AFigures.UnitsPerSecond(), Ceiling, LimitName(AFigures.Limit));
    return Line;
}

void TJJHandOverComparison::Add(TJJHandOverMode AMode, const TJJRunFigures& AFigures)
{
    (AMode == TJJHandOverMode::hmPosted ? FPosted : FBlocking).push_back(AFigures.UnitsPerSecond());
}

std::optional<std::string> TJJHandOverComparison::RatioLine() const
{
    if (FBlocking.empty() || FPosted.empty())
        return std::nullopt;
    const double Blocking = Median(FBlocking), Posted = Median(FPosted);
    // A run of no length, or with nothing finished, counts as rate 0; a median of 0 cannot be the
    // divisor below.
    if (Blocking <= 0)
        return std::nullopt;
    // Unequal counts go posted first, like the medians: 3 posted and 2 blocking give "3 and 2
    // runs".
    char Runs[64];
    if (FBlocking.size() == FPosted.size())
        std::snprintf(Runs, sizeof Runs, "%zu run%s each", FPosted.size(), FPosted.size() == 1 ? "" : "s");
    else
        std::snprintf(Runs, sizeof Runs, "%zu and %zu runs", FPosted.size(), FBlocking.size());
    char Line[200];
    std::snprintf(Line, sizeof Line, "posted vs blocking: %.2fx units/s (median %.1f vs %.1f units/s, %s)",
                  Posted / Blocking, Posted, Blocking, Runs);
    return Line;
}

// Taken by value because nth_element reorders it.
double TJJHandOverComparison::Median(std::vector<double> AValues)
{
    if (AValues.empty())
        return 0;
    const std::size_t Mid = AValues.size() / 2;
    std::nth_element(AValues.begin(), AValues.begin() + static_cast<std::ptrdiff_t>(Mid), AValues.end());
    if (AValues.size() % 2 == 1)
        return AValues[Mid];
    // The lower middle is the largest of the lower half, which nth_element
    // left before Mid.
    const double Lower = *std::max_element(AValues.begin(), AValues.begin() + static_cast<std::ptrdiff_t>(Mid));
    // For 40, 10, 30, 20, Mid is 2, AValues[2] is 30 and Lower is 20, giving 25.
    return (Lower + AValues[Mid]) / 2;
}
