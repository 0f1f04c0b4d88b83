// Compares two run summaries field by field, for the tests that make one
// run's summary in two ways (TJJRunSummary::Of over the spans, and
// TJJSummaryFeed as they stream in).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "trace/uJJRunSummary.h"

namespace summarycheck {

// Gathers each mismatch into one text instead of stopping at the first, so a single failed
// assertion shows all the compared fields that differ. The run-wide values come first, then each
// worker's times, and an empty text at the end means success.
inline ::testing::AssertionResult Same(const TJJRunSummary& AGot, const TJJRunSummary& AWant)
{
    std::string Diff;
    // Equality is exact, with no tolerance for rounding. std::to_string prints floating-point
    // values to six decimals, so two that differ by less can be reported yet read the same.
    const auto Check = [&](const char* AName, auto AG, auto AW) {
        if (!(AG == AW))
            Diff += std::string(" ") + AName + ": " + std::to_string(AG) + " vs " + std::to_string(AW) + ";";
    };
    Check("Run", AGot.Run, AWant.Run);
    Check("Known", AGot.Known, AWant.Known);
    Check("Workers", AGot.Workers, AWant.Workers);
    Check("Finished", AGot.Finished, AWant.Finished);
    Check("Begin", AGot.Begin, AWant.Begin);
    Check("End", AGot.End, AWant.End);
    Check("Raised", AGot.Raised, AWant.Raised);
    Check("LockHeldPerUnit", AGot.LockHeldPerUnit, AWant.LockHeldPerUnit);
    Check("LockUiPerUnit", AGot.LockUiPerUnit, AWant.LockUiPerUnit);
    Check("HandOffPerUnit", AGot.HandOffPerUnit, AWant.HandOffPerUnit);
    Check("UiBusy", AGot.UiBusy, AWant.UiBusy);
    // The temporary string outlives the call, so the pointer Check gets stays valid while it is
    // used.
    for (std::size_t K = 0; K < AGot.UiOwn.size(); ++K)
        Check(("UiOwn[" + std::to_string(K) + "]").c_str(), AGot.UiOwn[K], AWant.UiOwn[K]);
    Check("CyclePause", AGot.CyclePause, AWant.CyclePause);
    Check("CycleWork", AGot.CycleWork, AWant.CycleWork);
    // Compared as a number, so a mismatch shows the two numeric values, not names.
    Check("Limit", static_cast<int>(AGot.Limit), static_cast<int>(AWant.Limit));
    Check("workers' times", AGot.PerWorker.size(), AWant.PerWorker.size());
    // Stops at the shorter list: with 3 and 4 workers the size check above reports "3 vs 4" and
    // the first three are still compared.
    for (std::size_t W = 0; W < AGot.PerWorker.size() && W < AWant.PerWorker.size(); ++W) {
        const TJJWorkerTime &G = AGot.PerWorker[W], &E = AWant.PerWorker[W];
        const std::string Who = "worker " + std::to_string(W + 1) + " ";
        Check((Who + "Working").c_str(), G.Working, E.Working);
        Check((Who + "LockWait").c_str(), G.LockWait, E.LockWait);
        Check((Who + "Holding").c_str(), G.Holding, E.Holding);
        Check((Who + "HoldingUi").c_str(), G.HoldingUi, E.HoldingUi);
        Check((Who + "Pausing").c_str(), G.Pausing, E.Pausing);
        Check((Who + "Rest").c_str(), G.Rest, E.Rest);
    }
    if (Diff.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "run " << AWant.Run << " differs:" << Diff;
}

}  // namespace summarycheck
