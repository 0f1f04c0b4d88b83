// Checks a Chrome trace-event document written by TJJTraceFile against the
// progress lines of the runs it recorded.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RunCheck.h"

namespace tracecheck {

// Timestamps are nanoseconds written as fractional microseconds; summing a
// start and a duration may be off by a rounding step.
inline constexpr double CRoundingUs = 0.001;

// AData inflated as one gzip member that ends exactly where AData ends (the
// legacy viewer reads one member, Perfetto all of them: one is what both
// read alike); nothing when it is not gzip, broken or cut short.
inline std::optional<std::string> Gunzip(const std::string& AData)
{
    z_stream S{};
    if (inflateInit2(&S, 15 + 16) != Z_OK)
        return std::nullopt;
    S.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data()));
    S.avail_in = static_cast<uInt>(AData.size());
    std::string Text;
    int Result = Z_OK;
    while (Result == Z_OK) {
        char Out[64 * 1024];
        S.next_out = reinterpret_cast<Bytef*>(Out);
        S.avail_out = sizeof Out;
        Result = inflate(&S, Z_NO_FLUSH);
        Text.append(Out, sizeof Out - S.avail_out);
        if (Result == Z_BUF_ERROR && S.avail_in == 0)
            break;   // cut short
    }
    const bool Whole = Result == Z_STREAM_END && S.avail_in == 0;
    inflateEnd(&S);
    return Whole ? std::optional<std::string>(std::move(Text)) : std::nullopt;
}

// A trace file's text as both viewers take it: a file that begins with
// gzip's magic bytes is inflated (Gunzip), anything else read as it is;
// nothing when it cannot be read or does not inflate whole.
inline std::optional<std::string> ReadTraceText(const std::string& APath)
{
    std::ifstream In(APath, std::ios::binary);
    if (!In)
        return std::nullopt;
    std::string Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (Data.size() >= 2 && static_cast<unsigned char>(Data[0]) == 0x1f && static_cast<unsigned char>(Data[1]) == 0x8b)
        return Gunzip(Data);
    return Data;
}

// The trace file parsed (ReadTraceText); nothing when it is not whole JSON.
inline std::optional<nlohmann::json> ReadTrace(const std::string& APath)
{
    const auto Text = ReadTraceText(APath);
    if (!Text)
        return std::nullopt;
    auto Doc = nlohmann::json::parse(*Text, nullptr, false);
    if (Doc.is_discarded())
        return std::nullopt;
    return Doc;
}

struct TSpan {
    double Begin = 0, End = 0;
};

// The lane a track's name stands for: 0 for "UI thread", W for "worker W",
// AWorkers + 1 for "lock"; -1 for any other name.
inline int LaneOf(const std::string& AName, int AWorkers)
{
    if (AName == "UI thread")
        return 0;
    if (AName == "lock")
        return AWorkers + 1;
    for (int W = 1; W <= AWorkers; ++W)
        if (AName == "worker " + std::to_string(W))
            return W;
    return -1;
}

// What is checked: nothing at the top but "traceEvents" (a viewer may take
// an optional key such as "displayTimeUnit" for the unit of the times); the
// track names, the lock's among them; one start and one end marker per run;
// worker faults only on the workers' tracks; per run, one work span per finished unit (the same units as the lines) and
// per failure line, inside the run; on each worker track the top-level spans
// (request, work, report, pause) never overlap, lock waits and holds lie
// inside a request or report and UI waits inside a hold; the lock holds of
// all workers never overlap; every line and end signal is one UI wait on a
// worker and one closure on the UI thread, and the line numbers tie them:
// each line (numbered from 1 across ARuns) is shown by exactly one closure,
// which names the worker whose wait carries the same line, and a unit's
// line belongs to a wait for that unit. The lock's track holds exactly the
// workers' holds, each named after its holder; the queue counter stays
// within the workers (all of them queue while StartWork holds the lock on
// the UI thread); each failure has a re-take flow to the later
// work that finished its unit (or to the report right after that work); each hand-off flow leads from a hold to the
// next hold, taken by a worker already queued. A run may have one summary,
// an instant on the lock's track at its end that names its limit, ceiling
// and rate.
inline ::testing::AssertionResult CheckTrace(const nlohmann::json& ADoc,
                                             const std::vector<std::vector<std::string>>& ARuns,
                                             int AWorkers)
{
    auto Fail = [] { return ::testing::AssertionFailure(); };
    if (!ADoc.is_object() || !ADoc.contains("traceEvents") || !ADoc["traceEvents"].is_array())
        return Fail() << "no traceEvents array";
    for (const auto& [Key, Value] : ADoc.items())
        if (Key != "traceEvents")
            return Fail() << "top-level key a viewer may misread: " << Key;
    const int LockTid = AWorkers + 1;
    struct TFlowEnd {
        std::string Name;
        int Tid = -1;
        double Ts = 0;
    };
    std::map<std::uint64_t, std::pair<std::vector<TFlowEnd>, std::vector<TFlowEnd>>> Flows;   // id -> starts, finishes
    std::map<int, std::map<double, int>> FailureUnits;   // tid -> ts -> unit
    struct TLined {
        int Tid = 0, Line = 0, Unit = -1, Worker = 0;
    };
    std::vector<TLined> LinedWaits, LinedClosures;
    std::vector<std::pair<const nlohmann::json*, TSpan>> LockSlices;
    std::map<int, std::vector<std::pair<TSpan, int>>> FinishedWork;       // tid -> (span, unit)
    std::map<int, std::vector<std::pair<TSpan, int>>> FinishingReports;   // tid -> (span, unit)
    std::map<int, std::string> Names;
    std::map<int, std::map<std::string, std::vector<TSpan>>> Tracks;   // tid -> name -> spans
    std::vector<std::pair<double, int>> Starts, Ends;                  // ts, run
    std::map<int, std::vector<const nlohmann::json*>> Work;            // run -> work spans
    std::map<int, int> FailureMarks;                                   // run -> failure instants
    std::map<int, double> Summaries;                                   // run -> its summary's ts
    for (const auto& E : ADoc["traceEvents"]) {
        // Counters belong to the process, every other event to a track.
        const bool Counter = E.value("ph", "") == "C";
        if (!E.contains("name") || !E.contains("ph") || !E.contains("pid") || (!Counter && !E.contains("tid")))
            return Fail() << "event without name, ph, pid or tid: " << E.dump();
        const std::string Name = E["name"], Ph = E["ph"];
        if (Ph == "M") {
            if (Name == "thread_name")
                Names[E["tid"].get<int>()] = E["args"]["name"];
            continue;
        }
        // From here on a track is known by its lane: 0 for the UI thread,
        // W for worker W, LockTid for the lock (the file's tids order them
        // for the viewers, see CheckViewerReading).
        int Tid = -1;
        if (!Counter) {
            const auto Named = Names.find(E["tid"].get<int>());
            if (Named == Names.end())
                return Fail() << "event on a track the file does not name before it: " << E.dump();
            Tid = LaneOf(Named->second, AWorkers);
            if (Tid < 0)
                return Fail() << "event on an unknown track '" << Named->second << "': " << E.dump();
        }
        const double Ts = E["ts"];
        if (Ph == "s" || Ph == "f") {
            if (!E.contains("id") || !E["id"].is_number_unsigned())
                return Fail() << "flow without a numeric id: " << E.dump();
            if (Ph == "f" && E.value("bp", "") != "e")
                return Fail() << "flow end not bound to its enclosing slice: " << E.dump();
            auto& Ends2 = Flows[E["id"].get<std::uint64_t>()];
            (Ph == "s" ? Ends2.first : Ends2.second).push_back({Name, Tid, Ts});
            continue;
        }
        if (Ph == "C") {
            const int Waiting = E["args"]["workers"];
            if (Name != "lock queue" || Waiting < 0 || Waiting > AWorkers)
                return Fail() << "bad queue counter: " << E.dump();
            continue;
        }
        const int Run = E["args"]["run"];
        if (Ph == "i") {
            if (Name == "run start")
                Starts.emplace_back(Ts, Run);
            else if (Name == "end of run")
                Ends.emplace_back(Ts, Run);
            else if (Name == "failure") {
                ++FailureMarks[Run];
                FailureUnits[Tid][Ts] = E["args"]["unit"];
            } else if (Name == "run summary" && Tid == LockTid) {
                const auto& Args = E["args"];
                static const std::set<std::string> Limits{"pauses", "work", "lock", "UI thread"};
                if (!Args.contains("bound by") || Limits.count(Args["bound by"].get<std::string>()) == 0 ||
                    !Args.contains("ceiling") || !(Args["ceiling"].get<double>() > 0) || !Args.contains("measured"))
                    return Fail() << "run summary without its limit, ceiling or rate: " << E.dump();
                if (!Summaries.emplace(Run, Ts).second)
                    return Fail() << "two summaries of run " << Run;
            } else if (Name == "worker fault") {
                if (Tid < 1 || Tid > AWorkers)
                    return Fail() << "worker fault off a worker's track: " << E.dump();
            } else
                return Fail() << "unexpected instant: " << E.dump();
            continue;
        }
        if (Ph != "X" || !E.contains("dur") || E["dur"].get<double>() < 0)
            return Fail() << "not a complete event: " << E.dump();
        const TSpan S{Ts, Ts + E["dur"].get<double>()};
        if (Tid == LockTid) {
            LockSlices.emplace_back(&E, S);
            continue;
        }
        const bool IsWork = Name == "work" || Name == "work (failed)";
        Tracks[Tid][IsWork ? "work" : Name].push_back(S);
        if (IsWork)
            Work[Run].push_back(&E);
        if (Name == "work")
            FinishedWork[Tid].emplace_back(S, E["args"]["unit"].get<int>());
        if (Name == "report" && E["args"].value("status", "") == "finished")
            FinishingReports[Tid].emplace_back(S, E["args"]["unit"].get<int>());
        const auto& Args = E["args"];
        if ((Name == "wait for UI" || Name == "UI closure") && Args.contains("line")) {
            const TLined L{Tid, Args["line"].get<int>(), Args.value("unit", -1), Args.value("worker", 0)};
            (Name == "UI closure" ? LinedClosures : LinedWaits).push_back(L);
        }
    }

    std::set<int> Lanes;
    for (const auto& [Tid, Name] : Names)
        if (!Lanes.insert(LaneOf(Name, AWorkers)).second)
            return Fail() << "two tracks named '" << Name << "'";
    if (Lanes.size() != static_cast<std::size_t>(AWorkers) + 2 || *Lanes.begin() != 0 ||
        *Lanes.rbegin() != LockTid)
        return Fail() << Names.size() << " named tracks, not the UI thread, the lock and " << AWorkers
                      << " workers";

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
        if (const auto Summary = Summaries.find(Run);
            Summary != Summaries.end() && std::abs(Summary->second - Ends[R].first) > CRoundingUs)
            return Fail() << "run " << Run << "'s summary at " << Summary->second << " us, not at its end "
                          << Ends[R].first;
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
        if (const TSpan* S = Outside(Holds, Sorted(T["wait for UI"])))
            return Fail() << "worker " << W << ": UI wait at " << S->Begin << " outside a lock hold";
        AllHolds.insert(AllHolds.end(), Holds.begin(), Holds.end());
        UiWaits += T["wait for UI"].size();
    }
    if (const TSpan* S = FirstOverlap(Sorted(AllHolds)))
        return Fail() << "two workers hold the lock at " << S->Begin;
    const auto UiRuns = Sorted(Tracks[0]["UI closure"]);
    if (const TSpan* S = FirstOverlap(UiRuns))
        return Fail() << "UI closures overlap at " << S->Begin;
    // The UI thread's own work: on its track only, apart from its closures
    // and from each other.
    std::vector<TSpan> UiBusy = UiRuns;
    for (const char* Own : {"paint", "input", "timer", "other events"}) {
        for (int W = 1; W <= AWorkers; ++W)
            if (Tracks[W].count(Own) != 0)
                return Fail() << "the UI thread's own work '" << Own << "' on worker " << W << "'s track";
        UiBusy.insert(UiBusy.end(), Tracks[0][Own].begin(), Tracks[0][Own].end());
    }
    if (const TSpan* S = FirstOverlap(Sorted(UiBusy)))
        return Fail() << "the UI thread's own work overlaps a closure or other own work at " << S->Begin;
    const std::size_t HandOvers = AllLines + ARuns.size();
    if (UiWaits != HandOvers || UiRuns.size() != HandOvers)
        return Fail() << UiWaits << " UI waits and " << UiRuns.size() << " UI closures for " << HandOvers
                      << " lines and end signals";

    // Lines: each shown by one closure, tied to the wait of its worker.
    std::vector<std::string> AllText;
    for (const auto& R : ARuns)
        AllText.insert(AllText.end(), R.begin(), R.end());
    if (LinedClosures.size() != AllLines || LinedWaits.size() != AllLines)
        return Fail() << LinedClosures.size() << " closures and " << LinedWaits.size() << " waits with a line for "
                      << AllLines << " lines";
    std::map<int, int> ClosureWorker;   // line -> worker served
    for (const TLined& C : LinedClosures)
        if (C.Line < 1 || C.Line > static_cast<int>(AllLines) || !ClosureWorker.emplace(C.Line, C.Worker).second)
            return Fail() << "UI closure with line " << C.Line << " out of range or shown twice";
    for (const TLined& W : LinedWaits) {
        const auto C = ClosureWorker.find(W.Line);
        if (C == ClosureWorker.end() || C->second != W.Tid)
            return Fail() << "worker " << W.Tid << " waited for line " << W.Line << ", whose closure served worker "
                          << (C == ClosureWorker.end() ? -1 : C->second);
        runcheck::TDetail D;
        if (runcheck::ParseDetail(AllText[static_cast<std::size_t>(W.Line - 1)], D) && D.Index != W.Unit)
            return Fail() << "line " << W.Line << " is about unit " << D.Index << ", its wait about unit " << W.Unit;
    }

    // The lock's track: the workers' holds, each under its holder's name.
    std::map<std::pair<double, double>, int> HoldOwner;   // (begin, end) -> tid
    for (int W = 1; W <= AWorkers; ++W)
        for (const TSpan& H : Tracks[W]["hold lock"])
            HoldOwner[{H.Begin, H.End}] = W;
    if (LockSlices.size() != AllHolds.size())
        return Fail() << LockSlices.size() << " slices on the lock's track for " << AllHolds.size() << " holds";
    for (const auto& [E, S] : LockSlices) {
        const auto Owner = HoldOwner.find({S.Begin, S.End});
        if (Owner == HoldOwner.end() || (*E)["name"] != "worker " + std::to_string(Owner->second) ||
            (*E)["args"]["worker"] != Owner->second)
            return Fail() << "lock slice matches no hold of its worker: " << E->dump();
    }

    // Flows: re-takes from failures, hand-offs between holds.
    const auto HoldAround = [&](int ATid, double ATs) -> const TSpan* {
        for (const TSpan& H : Tracks[ATid]["hold lock"])
            if (H.Begin <= ATs && ATs < H.End)
                return &H;
        return nullptr;
    };
    const auto SortedHolds = Sorted(AllHolds);
    std::size_t Retakes = 0;
    for (const auto& [Id, Ends2] : Flows) {
        if (Ends2.first.size() != 1 || Ends2.second.size() != 1 || Ends2.first[0].Name != Ends2.second[0].Name)
            return Fail() << "flow " << Id << " has " << Ends2.first.size() << " starts and " << Ends2.second.size()
                          << " ends";
        const TFlowEnd& From = Ends2.first[0];
        const TFlowEnd& To = Ends2.second[0];
        if (To.Ts < From.Ts)
            return Fail() << "flow " << Id << " goes back in time";
        if (From.Name == "re-take") {
            const auto F = FailureUnits[From.Tid].find(From.Ts);
            if (F == FailureUnits[From.Tid].end())
                return Fail() << "re-take flow " << Id << " starts at no failure";
            // In the work that finished the unit, or in the report right
            // after it (a work too short for a viewer to find).
            bool Found = false;
            for (const auto& [S, Unit] : FinishedWork[To.Tid]) {
                if (Unit != F->second)
                    continue;
                Found = Found || (S.Begin <= To.Ts && To.Ts <= S.End);
                for (const auto& [R, ReportUnit] : FinishingReports[To.Tid])
                    Found = Found || (ReportUnit == Unit && std::abs(R.Begin - S.End) <= CRoundingUs &&
                                      R.Begin <= To.Ts && To.Ts <= R.End);
            }
            if (!Found)
                return Fail() << "re-take flow " << Id << " of unit " << F->second
                              << " ends in no work on it, nor in the report that finished it";
            ++Retakes;
        } else if (From.Name == "lock hand-off") {
            const TSpan* A = HoldAround(From.Tid, From.Ts);
            const TSpan* B = HoldAround(To.Tid, To.Ts);
            if (A == nullptr || B == nullptr)
                return Fail() << "hand-off flow " << Id << " does not join two holds";
            const auto Next = std::upper_bound(SortedHolds.begin(), SortedHolds.end(), A->Begin,
                                               [](double T, const TSpan& S) { return T < S.Begin; });
            if (Next == SortedHolds.end() || Next->Begin != B->Begin)
                return Fail() << "hand-off flow " << Id << " skips a hold";
            bool Queued = false;
            for (const TSpan& W : Tracks[To.Tid]["wait for lock"])
                Queued = Queued || (std::abs(W.End - B->Begin) <= CRoundingUs && W.Begin <= A->End + CRoundingUs);
            if (!Queued)
                return Fail() << "hand-off flow " << Id << " to a worker that was not queued";
        } else {
            return Fail() << "unexpected flow " << From.Name;
        }
    }
    std::size_t AllFailures = 0;
    for (const auto& [Run, Count] : FailureMarks)
        AllFailures += static_cast<std::size_t>(Count);
    if (Retakes != AllFailures)
        return Fail() << Retakes << " re-take flows for " << AllFailures << " failures";
    return ::testing::AssertionSuccess();
}

// A file read the way the two viewers build their tracks, with the faults
// each of them shows (wrong nesting, arrows dropped, tracks out of order).
//
// Both sort a track's slices (complete events, and thread instants as
// slices of no length) by start, ties in file order, and nest each under
// the last one still open before it.
//   Perfetto nests by exact time (the file's nanoseconds): a slice that
//   overlaps the open one only in part is misplaced, and one that starts
//   with a shorter slice written before it goes under that shorter one.
//   Its flows bind to the deepest slice open at their time ("s", "t", "f"
//   with "bp":"e"), or to the next slice to begin ("f" without it), and
//   match by cat, name and id. It orders a process's threads by tid and
//   draws "s":"g" and "s":"p" instants on a track of no thread's name.
//   The legacy viewer (chrome://tracing) nests by times rounded to the
//   microsecond (its default unit is the millisecond, to three places), so
//   a slice that ends in the same microsecond as the sibling before it goes
//   under that sibling, outside its interval. A flow binds by a search down
//   from the top-level slices for the one whose half-open interval holds
//   its time, so a slice folded that way is out of its reach: the flow is
//   dropped ("does not end at an actual slice"). It matches flows by id and
//   orders threads by thread_sort_index.
// Expected order of tracks in both: lock, UI thread, worker 1 … AWorkers.
inline ::testing::AssertionResult CheckViewerReading(const nlohmann::json& ADoc, int AWorkers)
{
    auto Fail = [] { return ::testing::AssertionFailure(); };
    struct TSlice {
        std::int64_t Begin = 0, End = 0;   // ns
        double MsBegin = 0, MsEnd = 0;     // the legacy viewer's times
        std::size_t Index = 0;             // in the file
        std::string Name;
        std::vector<const TSlice*> Children;   // the legacy viewer's nesting
    };
    struct TFlow {
        int Tid = 0;
        std::int64_t Ts = 0;
        double Ms = 0;
        std::size_t Index = 0;
        std::string Ph, Name, Cat;
        bool Enclosing = true;
        std::uint64_t Id = 0;
    };
    const auto Ns = [](double AUs) { return static_cast<std::int64_t>(std::llround(AUs * 1000.0)); };
    std::map<int, std::vector<TSlice>> Tracks;
    std::vector<TFlow> Flows;
    std::map<int, std::string> Names;
    std::map<int, long> SortIndex;
    std::string Unplaced;   // the first instant on no thread's track
    const auto& Events = ADoc.at("traceEvents");
    for (std::size_t I = 0; I < Events.size(); ++I) {
        const auto& E = Events[I];
        const std::string Ph = E.value("ph", "");
        if (Ph == "M") {
            if (E.value("name", "") == "thread_name")
                Names[E["tid"].get<int>()] = E["args"]["name"];
            if (E.value("name", "") == "thread_sort_index")
                SortIndex[E["tid"].get<int>()] = E["args"]["sort_index"].get<long>();
            continue;
        }
        if (Ph == "C")
            continue;
        const int Tid = E.at("tid").get<int>();
        const double Ts = E.at("ts").get<double>();
        if (Ph == "X" || Ph == "i" || Ph == "I") {
            if (Ph != "X" && E.value("s", "t") != "t" && Unplaced.empty())
                Unplaced = E.dump();
            const double Dur = Ph == "X" ? E.at("dur").get<double>() : 0.0;
            TSlice S;
            S.Begin = Ns(Ts);
            S.End = S.Begin + Ns(Dur);
            S.MsBegin = Ts / 1000.0;
            S.MsEnd = S.MsBegin + Dur / 1000.0;
            S.Index = I;
            S.Name = E.value("name", "");
            Tracks[Tid].push_back(std::move(S));
        } else if (Ph == "s" || Ph == "t" || Ph == "f") {
            TFlow F{Tid, Ns(Ts), Ts / 1000.0, I, Ph, E.value("name", ""), E.value("cat", ""),
                    Ph != "f" || E.value("bp", "") == "e", E.at("id").get<std::uint64_t>()};
            Flows.push_back(std::move(F));
        }
    }

    // Perfetto's nesting, and the legacy viewer's.
    const auto RoundUs = [](double AMs) { return std::floor(AMs * 1000.0 + 0.5); };
    std::map<int, std::vector<const TSlice*>> TopLevel;
    for (auto& [Tid, Slices] : Tracks) {
        std::stable_sort(Slices.begin(), Slices.end(),
                         [](const TSlice& A, const TSlice& B) { return A.Begin < B.Begin; });
        std::vector<const TSlice*> Open;
        for (std::size_t I = 0; I < Slices.size(); ++I) {
            const TSlice& S = Slices[I];
            if (I > 0 && Slices[I - 1].Begin == S.Begin && Slices[I - 1].End < S.End)
                return Fail() << Names[Tid] << ": '" << S.Name << "' at " << S.Begin
                              << " ns starts with the shorter '" << Slices[I - 1].Name
                              << "' written before it, and goes under it";
            while (!Open.empty() && Open.back()->End <= S.Begin)
                Open.pop_back();
            if (!Open.empty() && S.End > Open.back()->End)
                return Fail() << Names[Tid] << ": '" << S.Name << "' [" << S.Begin << ", " << S.End
                              << "] ns overlaps '" << Open.back()->Name << "' [" << Open.back()->Begin << ", "
                              << Open.back()->End << "] in part";
            Open.push_back(&S);
        }
        // The legacy viewer sorts by its own times (the same order here).
        std::map<const TSlice*, TSlice*> ParentOf;
        TSlice* Root = nullptr;
        for (TSlice& S : Slices) {
            while (Root != nullptr && !(RoundUs(S.MsBegin) >= RoundUs(Root->MsBegin) &&
                                        RoundUs(Root->MsEnd) >= RoundUs(S.MsEnd)))
                Root = ParentOf[Root];
            ParentOf[&S] = Root;
            if (Root == nullptr)
                TopLevel[Tid].push_back(&S);
            else
                Root->Children.push_back(&S);
            Root = &S;
        }
    }
    // The legacy viewer's search for the slice at a time: the interval
    // [start, end) that holds it among the neighbours of where it would go.
    const auto Holding = [](const std::vector<const TSlice*>& AList, double AMs) -> const TSlice* {
        const auto Holds = [&](const TSlice* S) { return S->MsBegin <= AMs && AMs < S->MsEnd; };
        const auto First = std::lower_bound(AList.begin(), AList.end(), AMs,
                                            [](const TSlice* S, double T) { return S->MsBegin < T; });
        if (First != AList.end() && Holds(*First))
            return *First;
        if (First != AList.begin() && Holds(*std::prev(First)))
            return *std::prev(First);
        return nullptr;
    };
    const auto LegacySliceAt = [&](int ATid, double AMs) -> const TSlice* {
        const TSlice* Found = Holding(TopLevel[ATid], AMs);
        for (const TSlice* Deeper = Found; Deeper != nullptr; Deeper = Holding(Deeper->Children, AMs))
            Found = Deeper;
        return Found;
    };
    const auto PerfettoBinds = [&](const TFlow& F) {
        for (const TSlice& S : Tracks[F.Tid]) {
            const bool Begun = S.Begin < F.Ts || (S.Begin == F.Ts && S.Index < F.Index);
            if (F.Enclosing ? Begun && F.Ts < S.End : !Begun && S.Begin >= F.Ts)
                return true;
        }
        return false;
    };
    const auto LegacyBinds = [&](const TFlow& F) {
        if (F.Enclosing)
            return LegacySliceAt(F.Tid, F.Ms) != nullptr;
        for (const TSlice& S : Tracks[F.Tid])
            if (S.MsBegin >= F.Ms)
                return true;
        return false;
    };

    std::map<std::uint64_t, const TFlow*> Started;
    for (const TFlow& F : Flows) {
        if (!PerfettoBinds(F))
            return Fail() << "Perfetto binds flow '" << F.Name << "' " << F.Id << " (" << F.Ph << ") at " << F.Ts
                          << " ns on " << Names[F.Tid] << " to no slice";
        if (!LegacyBinds(F))
            return Fail() << "the legacy viewer binds flow '" << F.Name << "' " << F.Id << " (" << F.Ph << ") at "
                          << F.Ts << " ns on " << Names[F.Tid] << " to no slice";
        if (F.Ph == "s") {
            if (!Started.emplace(F.Id, &F).second)
                return Fail() << "flow id " << F.Id << " started twice";
            continue;
        }
        const auto Start = Started.find(F.Id);
        if (Start == Started.end() || Start->second->Name != F.Name || Start->second->Cat != F.Cat ||
            Start->second->Ts > F.Ts)
            return Fail() << "flow '" << F.Name << "' " << F.Id << " (" << F.Ph
                          << ") follows no start of the same id, cat and name";
    }
    // Last, the tracks' order: Perfetto's by tid, the legacy viewer's by sort index.
    std::vector<std::string> Expected{"lock", "UI thread"};
    for (int W = 1; W <= AWorkers; ++W)
        Expected.push_back("worker " + std::to_string(W));
    std::vector<std::string> ByTid;
    std::vector<std::pair<std::pair<long, int>, std::string>> BySort;
    for (const auto& [Tid, Name] : Names) {
        if (Tid <= 0)
            return Fail() << "track '" << Name << "' has tid " << Tid << ", which Perfetto keeps for the idle task";
        ByTid.push_back(Name);
        const auto Sort = SortIndex.find(Tid);
        if (Sort == SortIndex.end())
            return Fail() << "track '" << Name << "' has no sort index";
        BySort.push_back({{Sort->second, Tid}, Name});
    }
    std::sort(BySort.begin(), BySort.end());
    std::vector<std::string> BySortNames;
    for (const auto& [Key, Name] : BySort)
        BySortNames.push_back(Name);
    const auto Join = [](const std::vector<std::string>& AList) {
        std::string Text;
        for (const auto& N : AList)
            Text += (Text.empty() ? "" : ", ") + N;
        return Text;
    };
    if (ByTid != Expected)
        return Fail() << "tracks by tid (Perfetto): " << Join(ByTid);
    if (BySortNames != Expected)
        return Fail() << "tracks by sort index (legacy viewer): " << Join(BySortNames);
    for (const auto& [Tid, Slices] : Tracks)
        if (Names.count(Tid) == 0)
            return Fail() << "events on tid " << Tid << ", a track with no name";
    if (!Unplaced.empty())
        return Fail() << "instant on no thread's track (Perfetto draws it on an unnamed one): " << Unplaced;
    // The lock's holders told apart by colour in the legacy viewer: one
    // named colour per holder, a different one for each of the first eight.
    std::map<int, std::string> HolderColour;
    std::set<std::string> Colours;
    for (const auto& E : Events) {
        if (E.value("ph", "") != "X" || E.value("cat", "") != "lock")
            continue;
        const int Holder = E["args"]["worker"];
        const std::string Colour = E.value("cname", "");
        if (Colour.empty() || HolderColour.emplace(Holder, Colour).first->second != Colour)
            return Fail() << "lock slice without its holder's colour: " << E.dump();
        Colours.insert(Colour);
    }
    if (Colours.size() < std::min<std::size_t>(HolderColour.size(), 8))
        return Fail() << HolderColour.size() << " holders of the lock in " << Colours.size() << " colours";

    return ::testing::AssertionSuccess();
}

}  // namespace tracecheck
