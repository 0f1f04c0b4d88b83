// Checks a Chrome trace-event document written by TJJTraceFile against the
// progress lines of the runs it recorded.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RunCheck.h"

namespace tracecheck {

// Timestamps are nanoseconds written as fractional microseconds; summing a
// start and a duration may be off by a rounding step.
inline constexpr double CRoundingUs = 0.001;

struct TSpan {
    double Begin = 0, End = 0;
};

// What is checked: the track names; one start and one end marker per run;
// per run, one work span per finished unit (the same units as the lines) and
// per failure line, inside the run; on each worker track the top-level spans
// (request, work, report, pause) never overlap, lock waits and holds lie
// inside a request or report and UI waits inside a hold; the lock holds of
// all workers never overlap; every line and end signal is one UI wait on a
// worker and one closure on the UI thread.
inline ::testing::AssertionResult CheckTrace(const nlohmann::json& ADoc,
                                             const std::vector<std::vector<std::string>>& ARuns,
                                             int AWorkers)
{
    auto Fail = [] { return ::testing::AssertionFailure(); };
    if (!ADoc.is_object() || !ADoc.contains("traceEvents") || !ADoc["traceEvents"].is_array())
        return Fail() << "no traceEvents array";
    std::map<int, std::string> Names;
    std::map<int, std::map<std::string, std::vector<TSpan>>> Tracks;   // tid -> name -> spans
    std::vector<std::pair<double, int>> Starts, Ends;                  // ts, run
    std::map<int, std::vector<const nlohmann::json*>> Work;            // run -> work spans
    std::map<int, int> FailureMarks;                                   // run -> failure instants
    for (const auto& E : ADoc["traceEvents"]) {
        if (!E.contains("name") || !E.contains("ph") || !E.contains("pid") || !E.contains("tid"))
            return Fail() << "event without name, ph, pid or tid: " << E.dump();
        const std::string Name = E["name"], Ph = E["ph"];
        const int Tid = E["tid"];
        if (Ph == "M") {
            if (Name == "thread_name")
                Names[Tid] = E["args"]["name"];
            continue;
        }
        const double Ts = E["ts"];
        const int Run = E["args"]["run"];
        if (Ph == "i") {
            if (Name == "run start")
                Starts.emplace_back(Ts, Run);
            else if (Name == "end of run")
                Ends.emplace_back(Ts, Run);
            else if (Name == "failure")
                ++FailureMarks[Run];
            else
                return Fail() << "unexpected instant: " << E.dump();
            continue;
        }
        if (Ph != "X" || !E.contains("dur") || E["dur"].get<double>() < 0)
            return Fail() << "not a complete event: " << E.dump();
        const TSpan S{Ts, Ts + E["dur"].get<double>()};
        const bool IsWork = Name == "work" || Name == "work (failed)";
        Tracks[Tid][IsWork ? "work" : Name].push_back(S);
        if (IsWork)
            Work[Run].push_back(&E);
    }

    if (Names[0] != "UI thread")
        return Fail() << "track 0 is named '" << Names[0] << "'";
    for (int W = 1; W <= AWorkers; ++W)
        if (Names[W] != "worker " + std::to_string(W))
            return Fail() << "track " << W << " is named '" << Names[W] << "'";
    if (Names.size() != static_cast<std::size_t>(AWorkers) + 1)
        return Fail() << Names.size() << " named tracks";

    std::sort(Starts.begin(), Starts.end());
    std::sort(Ends.begin(), Ends.end());
    if (Starts.size() != ARuns.size() || Ends.size() != ARuns.size())
        return Fail() << Starts.size() << " starts and " << Ends.size() << " ends for " << ARuns.size()
                      << " runs";
    std::size_t AllLines = 0;
    for (std::size_t R = 0; R < ARuns.size(); ++R) {
        const int Run = static_cast<int>(R) + 1;
        if (Starts[R].second != Run || Ends[R].second != Run || Ends[R].first < Starts[R].first)
            return Fail() << "run markers out of order at run " << Run;
        std::set<int> Finished;
        int Failures = 0;
        for (const auto& L : ARuns[R]) {
            runcheck::TDetail D;
            if (runcheck::ParseDetail(L, D) && D.State == "已处理")
                Finished.insert(D.Index);
            Failures += L == CFailedLine;
        }
        AllLines += ARuns[R].size();
        std::set<int> Worked;
        int Failed = 0;
        for (const nlohmann::json* E : Work[Run]) {
            const double Ts = (*E)["ts"];
            if (Ts < Starts[R].first || Ts + (*E)["dur"].get<double>() > Ends[R].first + CRoundingUs)
                return Fail() << "work outside its run: " << E->dump();
            if ((*E)["args"]["failed"].get<bool>())
                ++Failed;
            else if (!Worked.insert((*E)["args"]["unit"].get<int>()).second)
                return Fail() << "unit worked twice: " << E->dump();
        }
        if (Worked != Finished)
            return Fail() << "run " << Run << ": " << Worked.size() << " work spans, " << Finished.size()
                          << " finished lines";
        if (Failed != Failures || FailureMarks[Run] != Failures)
            return Fail() << "run " << Run << ": " << Failed << " failed work spans, " << FailureMarks[Run]
                          << " failure marks, " << Failures << " failure lines";
    }

    auto Sorted = [](std::vector<TSpan> ASpans) {
        std::sort(ASpans.begin(), ASpans.end(), [](const TSpan& A, const TSpan& B) { return A.Begin < B.Begin; });
        return ASpans;
    };
    auto FirstOverlap = [](const std::vector<TSpan>& ASorted) -> const TSpan* {
        for (std::size_t I = 1; I < ASorted.size(); ++I)
            if (ASorted[I].Begin + CRoundingUs < ASorted[I - 1].End)
                return &ASorted[I];
        return nullptr;
    };
    // Each child must lie inside the last parent that starts at or before it.
    auto Outside = [](const std::vector<TSpan>& AParents, const std::vector<TSpan>& AChildren) -> const TSpan* {
        for (const TSpan& C : AChildren) {
            auto P = std::upper_bound(AParents.begin(), AParents.end(), C.Begin,
                                      [](double T, const TSpan& S) { return T < S.Begin; });
            if (P == AParents.begin() || C.End > std::prev(P)->End + CRoundingUs)
                return &C;
        }
        return nullptr;
    };
    std::vector<TSpan> AllHolds;
    std::size_t UiWaits = 0;
    for (int W = 1; W <= AWorkers; ++W) {
        auto& T = Tracks[W];
        std::vector<TSpan> Top;
        for (const char* Name : {"request", "work", "report", "pause"})
            Top.insert(Top.end(), T[Name].begin(), T[Name].end());
        Top = Sorted(Top);
        if (const TSpan* S = FirstOverlap(Top))
            return Fail() << "worker " << W << ": span at " << S->Begin << " overlaps the one before";
        std::vector<TSpan> Calls = T["request"];
        Calls.insert(Calls.end(), T["report"].begin(), T["report"].end());
        Calls = Sorted(Calls);
        std::vector<TSpan> Locking = T["wait for lock"];
        Locking.insert(Locking.end(), T["hold lock"].begin(), T["hold lock"].end());
        if (const TSpan* S = Outside(Calls, Sorted(Locking)))
            return Fail() << "worker " << W << ": lock span at " << S->Begin << " outside a request or report";
        const auto Holds = Sorted(T["hold lock"]);
        if (const TSpan* S = Outside(Holds, Sorted(T["wait for UI thread"])))
            return Fail() << "worker " << W << ": UI wait at " << S->Begin << " outside a lock hold";
        AllHolds.insert(AllHolds.end(), Holds.begin(), Holds.end());
        UiWaits += T["wait for UI thread"].size();
    }
    if (const TSpan* S = FirstOverlap(Sorted(AllHolds)))
        return Fail() << "two workers hold the lock at " << S->Begin;
    const auto UiRuns = Sorted(Tracks[0]["UI closure"]);
    if (const TSpan* S = FirstOverlap(UiRuns))
        return Fail() << "UI closures overlap at " << S->Begin;
    const std::size_t HandOvers = AllLines + ARuns.size();
    if (UiWaits != HandOvers || UiRuns.size() != HandOvers)
        return Fail() << UiWaits << " UI waits and " << UiRuns.size() << " UI closures for " << HandOvers
                      << " lines and end signals";
    return ::testing::AssertionSuccess();
}

}  // namespace tracecheck
