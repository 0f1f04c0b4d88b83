// Tests of the recorder (what the workers did and are doing) and of the
// trace files written from it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RunCheck.h"
#include "RunHarness.h"
#include "Scratch.h"
#include "TestUtil.h"
#include "SummaryCheck.h"
#include "TraceCheck.h"
#include "front/uJJFrontEnd.h"
#include "platform/Method.h"
#include "platform/Thread.h"
#include "trace/uJJEventStream.h"
#include "trace/uJJRunSummary.h"
#include "trace/uJJStory.h"
#include "trace/uJJTrace.h"
#include "trace/uJJTraceFile.h"
#include "trace/uJJTraceWriter.h"
#include "trace/uJJWaitChain.h"
#include "work/uJJMgt.h"

using namespace testutil;

// A chain's link as a failed check shows it.
void PrintTo(const TJJChainLink& ALink, std::ostream* AOut)
{
    *AOut << "{kind " << int(ALink.Kind) << ", lane " << ALink.Lane << ", unit " << ALink.Unit << ", line "
          << ALink.Line << ", work " << int(ALink.Work) << ", span " << ALink.Span << "}";
}

namespace {

std::vector<TJJSpan> OfKind(const TJJTrace& ATrace, TJJSpanKind AKind)
{
    std::vector<TJJSpan> Result;
    std::copy_if(ATrace.Spans.begin(), ATrace.Spans.end(), std::back_inserter(Result),
                 [&](const TJJSpan& S) { return S.Kind == AKind; });
    std::sort(Result.begin(), Result.end(), [](const TJJSpan& A, const TJJSpan& B) { return A.Begin < B.Begin; });
    return Result;
}

// One worker's cycles announced by hand on this thread, in the order the
// coordinator announces them: what the live view reads at each step, and the
// spans.
TEST(JJRecorder, CyclesStepTheLiveStateAndLeaveNestedSpans)
{
    TJJRecorder R(2);
    TJJAppleList Units;
    Units.Init(50);
    const TJJApple& Unit = *Units.Items(42);
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsIdle);
    R.RunStarted(1, Units);
    R.StatusBegin(1, TJJStatus::jsGetData);
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsWaitLock);
    R.Locked(1, 1);
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsHoldLock);
    R.Unlocking(1, &Unit, false, {1, 0, 0});
    R.StatusEnd(1);
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsWorking);
    EXPECT_EQ(R.Now(1).Unit, 42);
    EXPECT_EQ(R.Now(0).State, TJJLaneState::lsIdle) << "the other worker did nothing";
    EXPECT_EQ(R.Progress().Requests, 1);

    R.StatusBegin(1, TJJStatus::jsErr);
    R.Locked(1, 1);
    R.UnitFailed(1, Unit);
    R.HandOverBegin(1);
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsWaitUi);
    EXPECT_EQ(R.Now(1).Unit, 42);
    R.HandOverEnd(1);
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsHoldLock);
    R.Unlocking(1, &Unit, false, {1, 0, 1});
    R.StatusEnd(1);
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsPausing);
    EXPECT_EQ(R.Progress().Failures, 1) << "the counts are the ones announced";
    EXPECT_EQ(R.Progress().Finished, 0);

    R.StatusBegin(1, TJJStatus::jsGetData);
    R.Locked(1, 1);
    R.Unlocking(1, nullptr, false, {2, 0, 1});
    R.StatusEnd(1);
    R.StatusBegin(1, TJJStatus::jsNoData);
    R.Locked(1, 1);
    R.Unlocking(1, nullptr, true, {2, 0, 1});
    R.StatusEnd(1);
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsStopped);
    R.HandOverBegin(5);   // no such worker: nothing
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsStopped);

    const TJJTrace T = R.Take();
    EXPECT_EQ(T.Workers, 2);
    for (const TJJSpan& S : T.Spans) {
        EXPECT_LE(S.Begin, S.End);
        EXPECT_EQ(S.Run, 1u);
        EXPECT_EQ(S.Lane, S.Kind == TJJSpanKind::skRunStart ? 0 : 2);
    }
    const auto Work = OfKind(T, TJJSpanKind::skWork);
    ASSERT_EQ(Work.size(), 1u);
    EXPECT_TRUE(Work[0].Failed);
    EXPECT_EQ(Work[0].Unit, 42);
    EXPECT_EQ(ParamOf(T.Params, 42), Unit.Param) << "the units' Params as the run started";
    EXPECT_EQ(ParamOf(T.Params, 50), -1);
    EXPECT_EQ(sizeof(TJJSpan), 32u) << "every byte more is paid under the coordinator's lock";
    const auto Requests = OfKind(T, TJJSpanKind::skRequest);
    const auto Reports = OfKind(T, TJJSpanKind::skReport);
    ASSERT_EQ(Requests.size(), 2u);
    ASSERT_EQ(Reports.size(), 2u);
    EXPECT_EQ(Reports[0].Status, TJJStatus::jsErr);
    EXPECT_EQ(Reports[1].Status, TJJStatus::jsNoData);
    // The work runs from the end of its request to the start of its report,
    // and the pause from there to the next request.
    EXPECT_EQ(Work[0].Begin, Requests[0].End);
    EXPECT_EQ(Work[0].End, Reports[0].Begin);
    const auto Pauses = OfKind(T, TJJSpanKind::skPause);
    ASSERT_EQ(Pauses.size(), 1u);
    EXPECT_EQ(Pauses[0].Begin, Reports[0].End);
    EXPECT_EQ(Pauses[0].End, Requests[1].Begin);
    EXPECT_EQ(OfKind(T, TJJSpanKind::skLockWait).size(), 4u);
    EXPECT_EQ(OfKind(T, TJJSpanKind::skLockHeld).size(), 4u);
    const auto UiWaits = OfKind(T, TJJSpanKind::skUiWait);
    ASSERT_EQ(UiWaits.size(), 1u);
    EXPECT_EQ(OfKind(T, TJJSpanKind::skFailure).size(), 1u);
    EXPECT_TRUE(R.Take().Spans.empty()) << "Take moves the spans out";
}

// Plays the window: lines and the end signal are handed to this (the UI)
// thread through the program's front end, with the recorder listening.
struct TRecordedRun {
    explicit TRecordedRun(const TJJMgtParams& AParams)
        : FrontEnd(
              [this](const std::string& AMsg) {
                  Lines.push_back(AMsg);
                  FrontEnd.NoteLine(static_cast<std::int64_t>(Lines.size()));
              },
                   [this](const TJJRunEnd&) { ++Ends; }),
          Mgt(plat::New<TJJMgt>(AParams)),
          Recorder(std::make_shared<TJJRecorder>(AParams.Workers))
    {
        Mgt->SetObserver(Recorder);
        FrontEnd.Connect(*Mgt);
    }
    // UI thread only.
    std::vector<std::string> Lines;
    int Ends = 0;
    TJJFrontEnd FrontEnd;   // before Mgt, which hands lines to it while it is freed
    plat::Owned<TJJMgt> Mgt;
    std::shared_ptr<TJJRecorder> Recorder;
};

// Two whole runs with the recorder on while another thread samples the live
// state all along (the sanitizer builds watch both); the trace file written
// from the recorder agrees with the lines, and the counters with the
// coordinator's.
TEST(JJRecorder, RecordedRunsWriteATraceThatMatchesTheirLines)
{
    const TJJMgtParams Params{4, 60, 5, 2};
    const std::string Path = testing::TempDir() + "jjdemo-recorded-runs.json";
    std::remove(Path.c_str());
    TRecordedRun H(Params);
    TJJTraceFile File(Path, Params.Workers);
    std::atomic<bool> Sampling{true};
    std::atomic<long> Samples{0};
    std::thread Sampler([&] {
        while (Sampling.load()) {
            for (std::int32_t W = 0; W < Params.Workers; ++W) {
                const TJJLaneNow Now = H.Recorder->Now(W);
                if (Now.State == TJJLaneState::lsWorking && (Now.Unit < 0 || Now.Unit >= Params.Units))
                    ADD_FAILURE() << "working on unit " << Now.Unit;
            }
            if (H.Recorder->Progress().Finished > Params.Units)
                ADD_FAILURE() << H.Recorder->Progress().Finished << " units finished";
            Samples.fetch_add(1);
            std::this_thread::yield();
        }
    });
    for (int Run = 1; Run <= 2; ++Run) {
        H.Mgt->StartWork();
        ASSERT_TRUE(WaitUntil([&] { return H.Ends == Run; }));
        const TJJRunStats Stats = H.Mgt->Stats();
        TJJTrace Trace = H.Recorder->Take();
        ASSERT_EQ(Trace.Runs.size(), 1u) << "run " << Run;
        EXPECT_EQ(Trace.Runs[0].Run, static_cast<std::uint32_t>(Run));
        EXPECT_EQ(Trace.Runs[0].Status, TMgtStatus::mtOK);
        EXPECT_EQ(Trace.Runs[0].Stats.Finished, Stats.Finished);
        EXPECT_EQ(Trace.Runs[0].Stats.Failures, Stats.Failures);
        EXPECT_EQ(Trace.Runs[0].Stats.Finished, Params.Units);
        File.Append(Trace);
    }
    // After the wind-down every worker has asked once more, found nothing
    // and stopped.
    EXPECT_TRUE(WaitUntil([&] {
        for (std::int32_t W = 0; W < Params.Workers; ++W)
            if (H.Recorder->Now(W).State != TJJLaneState::lsStopped)
                return false;
        return true;
    })) << "a worker did not stop after the wind-down";
    H.Mgt.reset();   // the wind-down's spans come after the join
    File.Append(H.Recorder->Take());
    Sampling.store(false);
    Sampler.join();
    EXPECT_GT(Samples.load(), 0);
    EXPECT_EQ(H.Recorder->Dropped(), 0);

    std::ifstream In(Path);
    const auto Doc = nlohmann::json::parse(In, nullptr, false);
    ASSERT_FALSE(Doc.is_discarded());
    EXPECT_TRUE(tracecheck::CheckTrace(Doc, runcheck::SplitRuns(H.Lines), Params.Workers));
    EXPECT_TRUE(tracecheck::CheckViewerReading(Doc, Params.Workers));
    if (!HasFailure())
        std::remove(Path.c_str());
}

// A run whose UI thread also does its own work between the closures, as a
// window's does: closures delivered inside an event, a paint after each
// pass. The trace has the own work on the UI thread's track, apart from the
// closures, and still reads as the viewers read it.
TEST(JJRecorder, OwnWorkOfTheUiThreadGoesToTheTraceBesideItsClosures)
{
    const TJJMgtParams Params{3, 30, 5, 2};
    const std::string Path = testing::TempDir() + "jjdemo-ui-own-work.json";
    std::remove(Path.c_str());
    TRecordedRun H(Params);
    TJJTraceFile File(Path, Params.Workers);
    TJJRecorder& R = *H.Recorder;
    const auto Spin = [&](std::int64_t ANs) {
        const std::int64_t Until = R.Elapsed() + ANs;
        while (R.Elapsed() < Until) {
        }
    };
    H.Mgt->StartWork();
    const auto Deadline = std::chrono::steady_clock::now() + CHangGuard;
    while (H.Ends < 1) {
        ASSERT_LT(std::chrono::steady_clock::now(), Deadline) << "hung waiting for the run's end";
        R.UiWorkBegin(TJJUiWork::uwOther);   // the event that runs the closures
        plat::TThread::CheckSynchronize(0);
        R.UiWorkEnd();
        R.UiWorkBegin(TJJUiWork::uwPaint);
        Spin(50'000);
        R.UiWorkEnd();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    TJJTrace Trace = R.Take();
    EXPECT_FALSE(OfKind(Trace, TJJSpanKind::skUiOwn).empty()) << "no own work recorded";
    File.Append(Trace);
    H.Mgt.reset();
    File.Append(R.Take());
    File.Close();

    std::ifstream In(Path);
    const auto Doc = nlohmann::json::parse(In, nullptr, false);
    ASSERT_FALSE(Doc.is_discarded());
    int Paints = 0;
    for (const auto& E : Doc["traceEvents"])
        if (E.value("name", "") == "paint") {
            ++Paints;
            EXPECT_EQ(E.value("ph", ""), "X") << E.dump();
            EXPECT_EQ(E.value("tid", -1), TJJEventStream::Tid(0)) << "on the UI thread's track: " << E.dump();
            EXPECT_GE(E.value("dur", 0.0), 20.0) << "shorter than the merged rule keeps: " << E.dump();
        }
    EXPECT_GT(Paints, 0) << "no paint event in the trace";
    EXPECT_TRUE(tracecheck::CheckTrace(Doc, runcheck::SplitRuns(H.Lines), Params.Workers));
    EXPECT_TRUE(tracecheck::CheckViewerReading(Doc, Params.Workers));
    if (!HasFailure())
        std::remove(Path.c_str());
}

// Real runs, their spans taken in batches by a thread of their own as the
// trace's writer takes them, and once more on this thread at each run's
// end, as the console does: the summary the feed makes as they stream in
// agrees with Of over the spans taken up to then, the recorder's count of
// the lock's hand-offs (made under the coordinator's lock) with the one Of
// finds from the spans.
struct TFeedCase {
    const char* Name;
    TJJMgtParams Params;
    int UiMs;
    bool HandOffs;   // workers always queue for the lock, so hand-offs are counted
};

TEST(SummaryFeed, AgreesWithOfOnRecordedRuns)
{
    const TFeedCase Cases[] = {
        {"Pausing", {5, 40, 6, 3}, 0, false},
        {"NoPause", {5, 400, 18, 0}, 0, false},
        {"SlowUiTwentyWorkers", {20, 60, 18, 20}, 2, true},
    };
    for (const TFeedCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TRecordedRun H(Case.Params);
        H.FrontEnd.SetUiDelay(std::chrono::milliseconds(Case.UiMs));
        TJJSummaryFeed Feed;
        std::mutex TakeLock;
        std::vector<TJJSpan> Taken;           // guarded by TakeLock
        std::vector<TJJRunRecord> Records;    // guarded by TakeLock
        const auto TakeOnce = [&] {
            std::lock_guard Guard(TakeLock);
            const TJJTrace T = H.Recorder->Take();
            Taken.insert(Taken.end(), T.Spans.begin(), T.Spans.end());
            Records.insert(Records.end(), T.Runs.begin(), T.Runs.end());
            Feed.Add(T);
        };
        struct TTaker {
            std::atomic<bool> Taking{true};
            std::thread Thread;
            ~TTaker()
            {
                Taking.store(false);
                if (Thread.joinable())
                    Thread.join();
            }
        } Taker;
        Taker.Thread = std::thread([&] {
            while (Taker.Taking.load()) {
                TakeOnce();
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        for (int Run = 1; Run <= 2; ++Run) {
            H.Mgt->StartWork();
            ASSERT_TRUE(WaitUntil([&] { return H.Ends == Run; })) << "waiting for the end of run " << Run;
            TakeOnce();
            std::lock_guard Guard(TakeLock);
            const auto Got = Feed.Summarize(static_cast<std::uint32_t>(Run));
            ASSERT_TRUE(Got) << "no summary of run " << Run;
            const auto Record = std::find_if(Records.begin(), Records.end(), [&](const TJJRunRecord& R) {
                return R.Run == static_cast<std::uint32_t>(Run);
            });
            ASSERT_NE(Record, Records.end());
            const TJJRunSummary Want = TJJRunSummary::Of(Taken, *Record, Case.Params.Workers);
            EXPECT_TRUE(Want.Known) << "run " << Run;
            EXPECT_TRUE(summarycheck::Same(*Got, Want));
            if (Case.HandOffs) {
                EXPECT_GT(Record->HandOff, 0) << "run " << Run << ": no hand-off counted";
            }
        }
    }
}

const char* KindName(TJJSpanKind AKind)
{
    switch (AKind) {
    case TJJSpanKind::skRequest: return "request";
    case TJJSpanKind::skWork: return "work";
    case TJJSpanKind::skReport: return "report";
    case TJJSpanKind::skLockWait: return "lock wait";
    case TJJSpanKind::skLockHeld: return "lock hold";
    case TJJSpanKind::skUiWait: return "UI wait";
    case TJJSpanKind::skPause: return "pause";
    case TJJSpanKind::skFailure: return "failure";
    case TJJSpanKind::skRunEnd: return "run end";
    case TJJSpanKind::skFault: return "fault";
    case TJJSpanKind::skRunStart: return "run start";
    case TJJSpanKind::skUiRun: return "UI closure";
    case TJJSpanKind::skUiOwn: return "UI own work";
    case TJJSpanKind::skRoomWait: return "room wait";
    }
    return "?";
}

// A line that cannot be shown parks the worker that sent it: the recorder
// marks the moment on that worker's lane, after the call that failed and
// with its unit, and nothing more of the run happens on the lane. The trace
// writes it as an instant on that worker's own track, where both viewers
// place it.
TEST(JJRecorder, AWorkerFaultIsAnInstantOnItsWorkersTrack)
{
    const TJJMgtParams Params{3, 30, 0, 0};
    TRecordedRun H(Params);
    std::atomic<std::int32_t> Faulted{-1};
    int Separators = 0;   // the sink runs on the workers, one at a time under the lock
    auto Sink = [&](const std::string& ALine) {
        if (ALine == CSeparatorLine && ++Separators == 5) {
            Faulted.store(tJJHolder.Worker);
            throw std::runtime_error("the window went away");
        }
        H.FrontEnd.ThreadDispMsg(ALine);
    };
    H.Mgt->OnMsg = plat::BindCallable(Sink);
    H.Mgt->StartWork();
    ASSERT_TRUE(WaitUntil([&] { return H.Ends == 1; })) << "the other workers finish the run";
    const std::int32_t Worker = Faulted.load();
    ASSERT_GE(Worker, 0);
    ASSERT_LT(Worker, Params.Workers);
    EXPECT_TRUE(WaitUntil([&] { return H.Recorder->Now(Worker).State == TJJLaneState::lsStopped; }))
        << "the worker parked after its fault";
    H.Mgt.reset();
    const TJJTrace T = H.Recorder->Take();

    const auto Faults = OfKind(T, TJJSpanKind::skFault);
    ASSERT_EQ(Faults.size(), 1u);
    const TJJSpan& F = Faults[0];
    EXPECT_EQ(F.Lane, Worker + 1);
    EXPECT_EQ(F.Run, 1u);
    EXPECT_EQ(F.End, F.Begin);
    EXPECT_EQ(F.Status, TJJStatus::jsFinished) << "the separator closes a finished unit's report";
    const TJJSpan* LastReport = nullptr;
    for (const TJJSpan& S : T.Spans) {
        if (S.Lane != F.Lane || S.Kind == TJJSpanKind::skFault)
            continue;
        EXPECT_LE(S.End, F.Begin) << KindName(S.Kind) << " after the fault on its lane";
        if (S.Kind == TJJSpanKind::skReport && (LastReport == nullptr || S.Begin > LastReport->Begin))
            LastReport = &S;
    }
    ASSERT_NE(LastReport, nullptr);
    EXPECT_EQ(F.Unit, LastReport->Unit) << "the unit of the report that failed";

    const std::string Path = testing::TempDir() + "jjdemo-worker-fault.json";
    std::remove(Path.c_str());
    {
        TJJTraceFile File(Path, Params.Workers);
        File.Append(T);
    }
    std::ifstream In(Path);
    const auto Doc = nlohmann::json::parse(In, nullptr, false);
    ASSERT_FALSE(Doc.is_discarded());
    EXPECT_TRUE(tracecheck::CheckViewerReading(Doc, Params.Workers));
    std::vector<nlohmann::json> Instants;
    for (const auto& E : Doc["traceEvents"])
        if (E.value("name", "") == "worker fault")
            Instants.push_back(E);
    ASSERT_EQ(Instants.size(), 1u);
    const auto& E = Instants[0];
    EXPECT_EQ(E["ph"], "i");
    EXPECT_EQ(E["s"], "t") << "on its thread's track";
    EXPECT_EQ(E["tid"], TJJEventStream::Tid(Worker + 1));
    EXPECT_DOUBLE_EQ(E["ts"].get<double>(), static_cast<double>(F.Begin) / 1000.0);
    EXPECT_EQ(E["args"]["run"], 1);
    EXPECT_EQ(E["args"]["unit"], F.Unit);
    EXPECT_EQ(E["args"]["status"], "finished");
    if (!HasFailure())
        std::remove(Path.c_str());
}

// Two runs apart, as a user clicks them: every worker has stopped after the
// first and more than a pause passes before the second starts. Then nothing
// of the first run is left to happen, so none of its spans may reach past
// the second run's start (a stopped worker's pause would stretch across the
// whole gap), and none of the second run's begins before it; nor may any
// slice of the trace file written from them.
TEST(JJRecorder, EachRunsSpansEndBeforeTheNextRunStarts)
{
    constexpr std::uint32_t CPauseMs = 20;
    const TJJMgtParams Params{3, 12, 5, CPauseMs};
    constexpr auto CGap = std::chrono::milliseconds(5 * CPauseMs);
    TRecordedRun H(Params);
    const auto AllStopped = [&] {
        for (std::int32_t W = 0; W < Params.Workers; ++W)
            if (H.Recorder->Now(W).State != TJJLaneState::lsStopped)
                return false;
        return true;
    };
    for (int Run = 1; Run <= 2; ++Run) {
        if (Run > 1)
            std::this_thread::sleep_for(CGap);   // the user's time between two clicks
        {
            const std::string Starting = "StartWork of run " + std::to_string(Run);
            TWatchdog Guard(Starting.c_str());
            H.Mgt->StartWork();
        }
        ASSERT_TRUE(WaitUntil([&] { return H.Ends == Run; })) << "waiting for the end of run " << Run;
        ASSERT_TRUE(WaitUntil(AllStopped)) << "waiting for every worker to stop after run " << Run;
    }
    const TJJTrace Trace = H.Recorder->Take();
    const auto Starts = OfKind(Trace, TJJSpanKind::skRunStart);
    ASSERT_EQ(Starts.size(), 2u);
    ASSERT_EQ(Starts[1].Run, 2u);
    const std::int64_t NextStart = Starts[1].Begin;
    int Pauses = 0;
    for (const TJJSpan& S : Trace.Spans) {
        if (S.Kind == TJJSpanKind::skRunStart)
            continue;
        Pauses += S.Kind == TJJSpanKind::skPause && S.Run == 1;
        if (S.Run == 1)
            EXPECT_LE(S.End, NextStart) << "run 1's " << KindName(S.Kind) << " on worker " << S.Lane - 1 << " lasts "
                                        << (S.End - S.Begin) / 1000 << " us and ends "
                                        << (S.End - NextStart) / 1000 << " us after run 2 started";
        else
            EXPECT_GE(S.Begin, NextStart) << "run " << S.Run << "'s " << KindName(S.Kind) << " on worker "
                                          << S.Lane - 1 << " begins before run 2 started";
    }
    EXPECT_GT(Pauses, 0) << "run 1 recorded no pause";

    const std::string Path = testing::TempDir() + "jjdemo-runs-apart.json";
    std::remove(Path.c_str());
    {
        TJJTraceFile File(Path, Params.Workers);
        File.Append(Trace);
    }
    std::ifstream In(Path);
    const auto Doc = nlohmann::json::parse(In, nullptr, false);
    ASSERT_FALSE(Doc.is_discarded()) << "not JSON: " << Path;
    double NextStartUs = -1;
    for (const auto& E : Doc["traceEvents"])
        if (E.value("name", "") == "run start" && E["args"].value("run", 0) == 2)
            NextStartUs = E["ts"].get<double>();
    ASSERT_GE(NextStartUs, 0) << "no 'run start' instant of run 2 in " << Path;
    int FirstRunSlices = 0;
    for (const auto& E : Doc["traceEvents"]) {
        if (E.value("ph", "") != "X" || !E.contains("args") || !E["args"].contains("run"))
            continue;
        const int Run = E["args"]["run"].get<int>();
        const double Begin = E["ts"].get<double>(), End = Begin + E["dur"].get<double>();
        const std::string Name = E.value("name", "");
        if (Run == 1) {
            ++FirstRunSlices;
            EXPECT_LE(End, NextStartUs + tracecheck::CRoundingUs)
                << "trace: run 1's '" << Name << "' on track " << E["tid"] << " lasts " << End - Begin
                << " us and ends " << End - NextStartUs << " us after run 2 started";
        } else {
            EXPECT_GE(Begin, NextStartUs - tracecheck::CRoundingUs)
                << "trace: run " << Run << "'s '" << Name << "' on track " << E["tid"] << " begins "
                << NextStartUs - Begin << " us before run 2 started";
        }
    }
    EXPECT_GT(FirstRunSlices, 0) << "the trace has no slice of run 1";
    if (!HasFailure())
        std::remove(Path.c_str());
}

TEST(JJRecorder, TheObserverIsSetBeforeTheFirstRunOnly)
{
    TRecordedRun H({2, 3, 0, 0});
    EXPECT_EQ(H.Mgt->Observer(), H.Recorder);
    H.Mgt->StartWork();
    EXPECT_THROW(H.Mgt->SetObserver(nullptr), std::logic_error);
    EXPECT_EQ(H.Mgt->Observer(), H.Recorder) << "a refused observer changes nothing";
    ASSERT_TRUE(WaitUntil([&] { return H.Ends == 1; }));
    // Stops and joins the workers, which keep handing lines over meanwhile.
    H.Mgt.reset();
}

// The file is whole JSON after every batch, holding the events so far.
TEST(JJTraceFile, EveryAppendLeavesAWholeFile)
{
    const std::string Path = testing::TempDir() + "jjdemo-appends.json";
    TJJTraceFile File(Path, 3);
    auto Events = [&] {
        std::ifstream In(Path);
        const auto Doc = nlohmann::json::parse(In, nullptr, false);
        EXPECT_FALSE(Doc.is_discarded());
        return Doc.is_discarded() ? std::size_t{0} : Doc["traceEvents"].size();
    };
    const std::size_t Meta = Events();
    EXPECT_EQ(Meta, 1u + 2u * 5u) << "the process and five named, ordered tracks: UI, three workers, the lock";
    TJJTrace Batch;
    Batch.Workers = 3;
    for (int I = 0; I < 5; ++I)
        Batch.Spans.push_back({I * 1000, I * 1000 + 500, 1 + I % 3, I, 1, TJJSpanKind::skWork});
    File.Append(Batch);
    EXPECT_EQ(Events(), Meta + 5);
    File.Append(TJJTrace{});
    EXPECT_EQ(Events(), Meta + 5);
    Batch.Spans.resize(2);
    File.Append(Batch);
    EXPECT_EQ(Events(), Meta + 7);
    std::remove(Path.c_str());

    EXPECT_THROW(TJJTraceFile("/nonexistent-dir/x.json", 1), std::runtime_error);
}

// What Append leaves at the path is the whole story so far even when none
// of the batch can be written for good yet: a worker that has not reported
// (one whose thread started late, say) holds every span back, and the
// published copy must still hold them as Close would write them.
TEST(JJTraceFile, AppendPublishesSpansItHoldsBack)
{
    struct TCase {
        const char* Name;
        std::vector<std::pair<std::int32_t, TJJSpanKind>> Spans;   // lane and kind, one after the other
    };
    const TCase Cases[] = {
        {"worker 2 has not reported yet", {{1, TJJSpanKind::skRequest}, {1, TJJSpanKind::skWork}}},
        {"only the UI thread's closures", {{0, TJJSpanKind::skUiRun}, {0, TJJSpanKind::skUiRun}}},
    };
    const std::string Path = testing::TempDir() + "jjdemo-held-back.json";
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::remove(Path.c_str());
        TJJTraceFile File(Path, 2);
        TJJTrace Batch;
        Batch.Workers = 2;
        std::int64_t At = 0;
        for (const auto& [Lane, Kind] : C.Spans) {
            Batch.Spans.push_back({At, At + 500, Lane, -1, 1, Kind});
            At += 1000;
        }
        File.Append(Batch);
        std::ifstream In(Path);
        const auto Doc = nlohmann::json::parse(In, nullptr, false);
        ASSERT_FALSE(Doc.is_discarded()) << "not JSON: " << Path;
        std::size_t Slices = 0;
        for (const auto& E : Doc["traceEvents"])
            Slices += E.value("ph", "") == "X";
        EXPECT_EQ(Slices, C.Spans.size()) << "the published file lacks spans that Append took but held back";
    }
    std::remove(Path.c_str());
}

// The line of a UI closure: the first one shown inside the outermost
// closure, on the UI thread only.
TEST(JJRecorder, UiClosuresKeepTheFirstLineShownInside)
{
    TJJRecorder R(1);
    R.UiLine(3);   // outside a closure: nothing
    R.UiBegin();
    R.UiBegin();
    R.UiLine(7);
    std::thread([&] { R.UiLine(1); }).join();   // not the UI thread: nothing
    R.UiEnd();
    R.UiLine(8);
    R.UiEnd();
    R.UiBegin();
    R.UiEnd();
    const auto Runs = OfKind(R.Take(), TJJSpanKind::skUiRun);
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_EQ(Runs[0].Line(), 7);
    EXPECT_EQ(Runs[0].UnitIndex(), -1) << "a line is not a unit";
    EXPECT_EQ(Runs[1].Line(), -1) << "a closure that showed no line";
}

// Pieces of the UI thread's own work, at planted times: close ones merge
// into one span named for the kind that took most of it, a gap of 0.2 ms or
// more starts a new span, and a span whose pieces took less than 20 µs in
// all is dropped.
TEST(JJUiWorkMerger, MergesClosePiecesAndDropsTheShortest)
{
    using W = TJJUiWork;
    struct TPiece {
        W Work;
        std::int64_t From, To;
    };
    struct TKept {
        std::int64_t Begin, End;
        W Work;
    };
    struct TCase {
        const char* Name;
        std::vector<TPiece> Pieces;
        std::vector<TKept> Spans;
    };
    const std::vector<TCase> Cases = {
        {"back to back: one span, the longest kind's",
         {{W::uwTimer, 0, 30'000}, {W::uwPaint, 30'000, 100'000}, {W::uwInput, 150'000, 160'000}},
         {{0, 160'000, W::uwPaint}}},
        {"a gap of 0.2 ms starts a new one",
         {{W::uwPaint, 0, 50'000}, {W::uwTimer, 250'000, 300'000}},
         {{0, 50'000, W::uwPaint}, {250'000, 300'000, W::uwTimer}}},
        {"just under 0.2 ms still merges",
         {{W::uwPaint, 0, 50'000}, {W::uwTimer, 249'999, 260'000}},
         {{0, 260'000, W::uwPaint}}},
        {"idle time between pieces is no work: 2 × 9 µs is dropped",
         {{W::uwOther, 0, 9'000}, {W::uwOther, 150'000, 159'000}},
         {}},
        {"a short piece alone is dropped, the long one after it kept",
         {{W::uwInput, 0, 5'000}, {W::uwPaint, 1'000'000, 1'020'000}},
         {{1'000'000, 1'020'000, W::uwPaint}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TJJUiWorkMerger M;
        std::vector<TJJSpan> Out;
        TJJSpan S;
        for (const TPiece& P : C.Pieces)
            if (M.Piece(P.Work, P.From, P.To, 3, S))
                Out.push_back(S);
        if (M.Flush(S))
            Out.push_back(S);
        EXPECT_FALSE(M.Flush(S)) << "a flush leaves nothing behind";
        ASSERT_EQ(Out.size(), C.Spans.size());
        for (std::size_t I = 0; I < Out.size(); ++I) {
            EXPECT_EQ(Out[I].Kind, TJJSpanKind::skUiOwn);
            EXPECT_EQ(Out[I].Lane, 0);
            EXPECT_EQ(Out[I].Run, 3u);
            EXPECT_EQ(Out[I].Begin, C.Spans[I].Begin) << "span " << I;
            EXPECT_EQ(Out[I].End, C.Spans[I].End) << "span " << I;
            EXPECT_EQ(Out[I].Work(), C.Spans[I].Work) << "span " << I;
            EXPECT_EQ(Out[I].UnitIndex(), -1) << "own work involves no unit";
        }
    }
}

// The recorder times the UI thread's own work around its closures, never
// over them, on the UI thread only; Take there writes what is being merged.
TEST(JJRecorder, UiOwnWorkLeavesOutTheClosuresInside)
{
    TJJRecorder R(1);
    const auto Spin = [&](std::int64_t ANs) {
        const std::int64_t Until = R.Elapsed() + ANs;
        while (R.Elapsed() < Until) {
        }
    };
    R.UiWorkBegin(TJJUiWork::uwPaint);
    Spin(1'000'000);
    R.UiWorkBegin(TJJUiWork::uwOther);   // nested: counts as the paint
    R.UiBegin();
    Spin(2'000'000);
    R.UiEnd();
    R.UiWorkEnd();
    Spin(1'000'000);
    R.UiWorkEnd();
    std::thread([&] {
        R.UiWorkBegin(TJJUiWork::uwTimer);   // not the UI thread: nothing
        Spin(1'000'000);
        R.UiWorkEnd();
    }).join();
    const TJJTrace T = R.Take();
    const auto Own = OfKind(T, TJJSpanKind::skUiOwn);
    const auto Runs = OfKind(T, TJJSpanKind::skUiRun);
    ASSERT_EQ(Runs.size(), 1u);
    ASSERT_EQ(Own.size(), 2u) << "the paint before the closure and after it";
    for (const TJJSpan& S : Own) {
        EXPECT_EQ(S.Work(), TJJUiWork::uwPaint);
        EXPECT_TRUE(S.End <= Runs[0].Begin || S.Begin >= Runs[0].End)
            << "own work " << S.Begin << "–" << S.End << " over the closure " << Runs[0].Begin << "–" << Runs[0].End;
        EXPECT_GE(S.End - S.Begin, 1'000'000) << "the spin is inside";
    }
    EXPECT_EQ(Own[0].End, Runs[0].Begin) << "cut where the closure began";
    EXPECT_EQ(Own[1].Begin, Runs[0].End) << "resumed where it ended";
}

// Who holds up a wait, at a moment, on planted spans. Worker 2 takes the
// lock for unit 57 and waits for the UI thread, which paints, then idles,
// then shows line 31 for it; the lock goes on to worker 3 (unit 12) after a
// gap, then to worker 4, which waited all along.
TEST(JJWaitChains, EachMomentOfAWaitNamesWhatHoldsItUp)
{
    using K = TJJSpanKind;
    using C = TJJChainLink;
    std::vector<TJJSpan> Spans = {
        {100, 200, 2, -1, 1, K::skLockWait},   // 0
        {200, 500, 2, 57, 1, K::skLockHeld},   // 1
        {250, 420, 2, 57, 1, K::skUiWait},     // 2
        {220, 290, 0, static_cast<std::int32_t>(TJJUiWork::uwPaint), 1, K::skUiOwn},   // 3
        {300, 400, 0, 31, 1, K::skUiRun},      // 4: line 31
        {120, 550, 3, -1, 1, K::skLockWait},   // 5
        {550, 650, 3, 12, 1, K::skLockHeld},   // 6
        {150, 800, 4, -1, 1, K::skLockWait},   // 7
        {800, 900, 4, 9, 1, K::skLockHeld},    // 8
        {500, 540, 2, 57, 1, K::skWork},       // 9
    };
    const TJJStory Story = TJJStory::Of(Spans);
    const TJJWaitChains Chains(Spans);
    const auto Lock = [](std::int32_t ALane, std::int32_t ASpan) {
        return C{C::ckLockWait, ALane, -1, -1, TJJUiWork::uwOther, ASpan};
    };
    const auto Held = [](std::int32_t ALane, std::int32_t AUnit, std::int32_t ASpan) {
        return C{C::ckHeldBy, ALane, AUnit, -1, TJJUiWork::uwOther, ASpan};
    };
    const C UiWait2{C::ckUiWait, 2, 57, -1, TJJUiWork::uwOther, 2};
    const C Line31{C::ckUiLine, 2, -1, 31, TJJUiWork::uwOther, 4};
    const C Painting{C::ckUiOwn, 0, -1, -1, TJJUiWork::uwPaint, 3};
    const C Pending{C::ckUiPending};
    const C HandOver{C::ckHandOver};
    struct TCase {
        const char* Name;
        std::int32_t Wait;
        std::int64_t At;
        std::vector<C> Chain;
    };
    const std::vector<TCase> Cases = {
        {"behind a holder not waiting", 7, 210, {Lock(4, 7), Held(2, 57, 1)}},
        {"behind a holder waiting for the UI showing its line", 7, 350,
         {Lock(4, 7), Held(2, 57, 1), UiWait2, Line31}},
        {"behind a holder waiting for the UI busy painting", 7, 260, {Lock(4, 7), Held(2, 57, 1), UiWait2, Painting}},
        {"behind a holder waiting for the UI not at it yet", 7, 295, {Lock(4, 7), Held(2, 57, 1), UiWait2, Pending}},
        {"in the gap of a hand-off", 7, 520, {Lock(4, 7), HandOver}},
        {"behind the next holder", 7, 600, {Lock(4, 7), Held(3, 12, 6)}},
        {"before any hold recorded: the chain stops", 7, 160, {Lock(4, 7)}},
        {"worker 3's wait, the same moment as worker 4's", 5, 350, {Lock(3, 5), Held(2, 57, 1), UiWait2, Line31}},
        {"the UI wait itself", 2, 350, {UiWait2, Line31}},
        {"a moment past the wait is its last", 5, 10'000, {Lock(3, 5), HandOver}},
        {"a span that is no wait", 9, 520, {}},
        {"no span", 42, 520, {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::vector<C> Chain = Chains.Of(Spans, Story, Case.Wait, Case.At);
        ASSERT_EQ(Chain.size(), Case.Chain.size());
        for (std::size_t I = 0; I < Chain.size(); ++I) {
            EXPECT_EQ(Chain[I].Kind, Case.Chain[I].Kind) << "link " << I;
            EXPECT_EQ(Chain[I], Case.Chain[I]) << "link " << I << " of kind " << int(Chain[I].Kind);
        }
    }
    // Across a run's start the lock is the UI thread's StartWork's, not
    // handed over: the gap names nothing.
    Spans[6].Run = Spans[8].Run = 2;
    const TJJStory NextRun = TJJStory::Of(Spans);
    const auto Chain = TJJWaitChains(Spans).Of(Spans, NextRun, 7, 520);
    EXPECT_EQ(Chain, std::vector<C>{Lock(4, 7)});
}

// A worker queued for the lock when it came free took it next: a hand-off,
// in the story and in the trace, but not across a run's start, where the
// UI thread's StartWork took the lock in between unrecorded.
TEST(JJStory, HandOffsStayWithinARun)
{
    struct TCase {
        const char* Name;
        std::uint32_t NextRun;
        std::size_t HandOffs;
    };
    for (const TCase C : {TCase{"same run", 1, 1}, TCase{"next run", 2, 0}}) {
        SCOPED_TRACE(C.Name);
        TJJTrace T;
        T.Workers = 2;
        T.Spans = {{0, 10'000, 1, -1, 1, TJJSpanKind::skLockWait},
                   {10'000, 20'000, 1, -1, 1, TJJSpanKind::skLockHeld},
                   {5'000, 30'000, 2, -1, C.NextRun, TJJSpanKind::skLockWait},
                   {30'000, 40'000, 2, -1, C.NextRun, TJJSpanKind::skLockHeld}};
        const TJJStory Story = TJJStory::Of(T.Spans);
        ASSERT_EQ(Story.Holds.size(), 2u);
        EXPECT_EQ(Story.HandOffs.size(), C.HandOffs);
        std::size_t Flows = 0;
        TJJEventStream Stream(T.Workers);
        const auto Count = [&](const std::string& ALine) {
            const auto E = nlohmann::json::parse(ALine);
            Flows += E["ph"] == "s" && E.value("cat", std::string()) == "lock";
        };
        Stream.Add(T, Count);
        Stream.Finish(Count);
        EXPECT_EQ(Flows, C.HandOffs);
    }
}

// Finish writes what it has, so a hold still in its worker's lane then comes
// in a later batch, after a hold that followed it. It gets its slice, but
// the hand-offs keep to the holds' order in time: the next hold's flow comes
// from the hold just before it, never from the late one.
TEST(JJStory, HandOffsKeepToTimeWhenAHoldComesLate)
{
    const auto Batch = [](std::vector<TJJSpan> ASpans) {
        TJJTrace T;
        T.Workers = 3;
        T.Spans = std::move(ASpans);
        return T;
    };
    // In microseconds: calls shorter than 2 µs get no arrow (a viewer
    // could lose them).
    const TJJTrace First = Batch({{0, 10'000, 2, -1, 1, TJJSpanKind::skLockWait},
                                  {10'000, 20'000, 2, -1, 1, TJJSpanKind::skLockHeld}});
    const TJJTrace Late = Batch({{0, 5'000, 1, -1, 1, TJJSpanKind::skLockWait},
                                 {5'000, 8'000, 1, -1, 1, TJJSpanKind::skLockHeld},
                                 {2'000, 25'000, 3, -1, 1, TJJSpanKind::skLockWait},
                                 {25'000, 30'000, 3, -1, 1, TJJSpanKind::skLockHeld}});
    std::map<std::uint64_t, std::pair<int, int>> HandOffs;   // by id: the lanes it joins
    std::size_t Slices = 0;
    const auto Keep = [&](const std::string& ALine) {
        const auto E = nlohmann::json::parse(ALine);
        if (E.value("cat", std::string()) != "lock")   // a counter has none
            return;
        if (E["ph"] == "X")
            ++Slices;
        else if (E["ph"] == "s")
            HandOffs[E["id"].get<std::uint64_t>()].first = E["tid"].get<int>();
        else if (E["ph"] == "f")
            HandOffs[E["id"].get<std::uint64_t>()].second = E["tid"].get<int>();
    };
    TJJEventStream Stream(3);
    Stream.Add(First, Keep);
    Stream.Finish(Keep);
    Stream.Add(Late, Keep);
    Stream.Finish(Keep);
    EXPECT_EQ(Slices, 3u);
    ASSERT_EQ(HandOffs.size(), 1u);
    EXPECT_EQ(HandOffs.begin()->second, (std::pair{TJJEventStream::Tid(2), TJJEventStream::Tid(3)}))
        << "from worker 2's hold, the one just before";
}

// A slow window, played: the UI thread spends the what-if time on every
// line before its host takes it, and the worker's wait for it lasts as long.
TEST(JJFrontEnd, UiDelayIsSpentOnEveryLineOnTheUiThread)
{
    constexpr auto CDelay = std::chrono::milliseconds(5);
    TRecordedRun H({2, 4, 0, 0});
    H.FrontEnd.SetUiDelay(CDelay);
    H.Mgt->StartWork();
    ASSERT_TRUE(WaitUntil([&] { return H.Ends == 1; }));
    const TJJTrace T = H.Recorder->Take();
    const auto DelayNs = std::chrono::duration_cast<std::chrono::nanoseconds>(CDelay).count();
    std::size_t Shown = 0;
    for (const TJJSpan& S : OfKind(T, TJJSpanKind::skUiRun)) {
        if (S.Line() < 0)
            continue;
        ++Shown;
        EXPECT_GE(S.End - S.Begin, DelayNs) << "line " << S.Line();
    }
    EXPECT_EQ(Shown, H.Lines.size());
    std::size_t LongWaits = 0;
    for (const TJJSpan& S : OfKind(T, TJJSpanKind::skUiWait))
        LongWaits += S.End - S.Begin >= DelayNs;
    EXPECT_EQ(LongWaits, H.Lines.size()) << "each line's worker waited the delay out";
}

// The file starts without any top-level key but "traceEvents": a viewer
// that took "displayTimeUnit": "ms" for the unit of ts drew a 2 s run as
// 2,000 s.
TEST(JJTraceFile, NoTopLevelKeyAViewerCouldMisread)
{
    const std::string Path = testing::TempDir() + "jjdemo-keys.json";
    {
        TJJTraceFile File(Path, 2);
        TJJTrace Batch;
        Batch.Workers = 2;
        Batch.Spans.push_back({1000, 1500, 1, 3, 1, TJJSpanKind::skWork});
        File.Append(Batch);
    }
    std::ifstream In(Path);
    const auto Doc = nlohmann::json::parse(In, nullptr, false);
    ASSERT_TRUE(Doc.is_object());
    std::vector<std::string> Keys;
    for (const auto& [Key, Value] : Doc.items())
        Keys.push_back(Key);
    EXPECT_EQ(Keys, std::vector<std::string>{"traceEvents"});
    std::remove(Path.c_str());
}

// One whole run without pauses, recorded: its spans, wind-down included,
// and its lines.
struct TOneRun {
    TJJTrace Trace;
    std::vector<std::string> Lines;
};

TOneRun RecordOneRun(const TJJMgtParams& AParams)
{
    TRecordedRun H(AParams);
    H.Mgt->StartWork();
    EXPECT_TRUE(WaitUntil([&] { return H.Ends == 1; }));
    H.Mgt.reset();   // the wind-down's spans come after the join
    return {H.Recorder->Take(), H.Lines};
}

// ATrace's spans in two batches, as a trace file takes them: those that
// end in the first half of the run, then the rest.
std::pair<TJJTrace, TJJTrace> Halves(const TJJTrace& ATrace)
{
    std::int64_t Last = 0;
    for (const TJJSpan& S : ATrace.Spans)
        Last = std::max(Last, S.End);
    std::pair<TJJTrace, TJJTrace> Result;
    for (TJJTrace* T : {&Result.first, &Result.second}) {
        T->Workers = ATrace.Workers;
        T->Params = ATrace.Params;
    }
    for (const TJJSpan& S : ATrace.Spans)
        (S.End < Last / 2 ? Result.first : Result.second).Spans.push_back(S);
    return Result;
}

std::string ReadBytes(const std::string& APath)
{
    std::ifstream In(APath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// A path that ends in .gz gets the very same file, compressed: the same
// recorded spans written through both paths give a gzip file (one member,
// whole) that inflates to the plain file's bytes, at a publish mid-trace
// (the held-back events and the closing bracket compressed onto the
// working file's stream) and at the close.
TEST(JJTraceFile, AGzipPathGetsThePlainFileCompressed)
{
    const TJJMgtParams Params{4, 300, 7, 0};
    const TOneRun Run = RecordOneRun(Params);
    const auto [First, Second] = Halves(Run.Trace);
    ASSERT_FALSE(First.Spans.empty());
    ASSERT_FALSE(Second.Spans.empty());
    const testutil::TScratch Dir("jjdemo-gzip");
    const std::string Plain = Dir / "run.json", Zipped = Dir / "run.json.gz";
    EXPECT_FALSE(TJJTraceFile::Compressed(Plain));
    EXPECT_TRUE(TJJTraceFile::Compressed(Zipped));
    TJJTraceFile PlainFile(Plain, Params.Workers), ZippedFile(Zipped, Params.Workers);
    const auto Same = [&](const char* AWhen) {
        SCOPED_TRACE(AWhen);
        const std::string Bytes = ReadBytes(Zipped);
        ASSERT_GE(Bytes.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(Bytes[0]), 0x1f) << "not gzip";
        EXPECT_EQ(static_cast<unsigned char>(Bytes[1]), 0x8b) << "not gzip";
        const auto Text = tracecheck::Gunzip(Bytes);
        ASSERT_TRUE(Text) << "not one whole gzip member";
        const std::string PlainText = ReadBytes(Plain);
        EXPECT_EQ(Text->size(), PlainText.size());
        EXPECT_TRUE(*Text == PlainText) << "the compressed file is not the plain one";
        EXPECT_LT(Bytes.size() * 4, PlainText.size()) << "hardly compressed";
    };
    Same("as made");
    for (TJJTraceFile* F : {&PlainFile, &ZippedFile})
        F->Append(First);
    Same("published mid-trace");
    for (TJJTraceFile* F : {&PlainFile, &ZippedFile}) {
        F->Add(Second);
        F->Close();
    }
    Same("closed");
    const auto Doc = tracecheck::ReadTrace(Zipped);
    ASSERT_TRUE(Doc);
    EXPECT_TRUE(tracecheck::CheckTrace(*Doc, runcheck::SplitRuns(Run.Lines), Params.Workers));
    EXPECT_TRUE(tracecheck::CheckViewerReading(*Doc, Params.Workers));
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"run.json", "run.json.gz"})) << "a working file was left behind";
}

// A copy published from a compressed working file leaves that file's
// stream as it was: publishing after every batch or only at the close gives
// the same bytes. (The same batches in both: an extra one, even empty, may
// write a queue counter step in another place, which no viewer minds.)
TEST(JJTraceFile, PublishingLeavesTheCompressedStreamAsItWas)
{
    const TJJMgtParams Params{3, 120, 5, 0};
    const TOneRun Run = RecordOneRun(Params);
    const auto [First, Second] = Halves(Run.Trace);
    const testutil::TScratch Dir("jjdemo-gzip-publish");
    const std::string Often = Dir / "often.json.gz", Once = Dir / "once.json.gz";
    {
        TJJTraceFile File(Often, Params.Workers);
        File.Append(First);
        File.Publish();   // nothing new: nothing happens
        File.Append(Second);
        File.Close();
    }
    {
        TJJTraceFile File(Once, Params.Workers, false);
        File.Add(First);
        File.Add(Second);
        File.Close();
    }
    EXPECT_TRUE(ReadBytes(Often) == ReadBytes(Once));
    EXPECT_TRUE(tracecheck::ReadTraceText(Often) == tracecheck::ReadTraceText(Once)) << "the texts differ too";
}

// The writer's thread writes what the recorder holds while the runs go on,
// and the file is whole after each run's end and at the finish: two runs
// with the sanitizer builds watching the writer beside the workers.
TEST(JJTraceWriter, WritesTheRunsOffTheCallersThread)
{
    const TJJMgtParams Params{4, 80, 5, 1};
    const testutil::TScratch Dir("jjdemo-writer");
    const std::string Path = Dir / "run.json";
    TRecordedRun H(Params);
    TJJTraceWriter Writer(H.Recorder, std::make_unique<TJJTraceFile>(Path, Params.Workers));
    for (int Run = 1; Run <= 2; ++Run) {
        if (Run > 1)
            Writer.RunEnded();
        H.Mgt->StartWork();
        ASSERT_TRUE(WaitUntil([&] {
            Writer.WaitForRoom();
            return H.Ends == Run;
        }));
        // The path holds a whole trace whenever it is read.
        EXPECT_TRUE(tracecheck::ReadTrace(Path)) << "run " << Run;
    }
    H.Mgt.reset();
    Writer.Finish();
    EXPECT_EQ(Writer.TakeFailure(), "");
    EXPECT_EQ(H.Recorder->Held(), 0u) << "the finish took everything";
    const auto Doc = tracecheck::ReadTrace(Path);
    ASSERT_TRUE(Doc);
    EXPECT_TRUE(tracecheck::CheckTrace(*Doc, runcheck::SplitRuns(H.Lines), Params.Workers));
    EXPECT_TRUE(tracecheck::CheckViewerReading(*Doc, Params.Workers));
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"run.json"});
}

// Memory stays bounded when the writer falls behind: past its backlog's
// spans, WaitForRoom returns only once the writer has taken them.
TEST(JJTraceWriter, WaitForRoomWaitsUntilTheBacklogIsTaken)
{
    constexpr std::size_t CBacklog = 1000;
    const testutil::TScratch Dir("jjdemo-writer-room");
    auto Recorder = std::make_shared<TJJRecorder>(1);
    TJJTraceWriter Writer(Recorder, std::make_unique<TJJTraceFile>(Dir / "run.json", 1), {}, CBacklog);
    // Closures on this (the UI) thread, each one span, until more wait than
    // the backlog allows (the writer takes them every CDrainMs meanwhile).
    std::size_t Added = 0;
    while (Recorder->Held() <= CBacklog) {
        Recorder->UiBegin();
        Recorder->UiEnd();
        ++Added;
    }
    Writer.WaitForRoom();
    EXPECT_EQ(Recorder->Held(), 0u) << "WaitForRoom returned before the writer took the backlog";
    Writer.Finish();
    EXPECT_EQ(Writer.TakeFailure(), "");
    const auto Doc = tracecheck::ReadTrace(Dir / "run.json");
    ASSERT_TRUE(Doc);
    std::size_t Closures = 0;
    for (const auto& E : (*Doc)["traceEvents"])
        Closures += E["name"] == "UI closure";
    EXPECT_EQ(Closures, Added);
}

#ifndef _WIN32
// A write that fails on the writer's thread stops the trace: the reason
// comes once, the owner is told, the path keeps its last whole state, and
// the writer goes on taking (and dropping) what is recorded. (POSIX: there
// a directory goes while its files are open.)
TEST(JJTraceWriter, AFailedWriteIsToldOnceAndTheRecorderStillDrains)
{
    const testutil::TScratch Dir("jjdemo-writer-fails");
    const std::string Sub = Dir / "traces";
    std::filesystem::create_directory(Sub);
    auto Recorder = std::make_shared<TJJRecorder>(1);
    std::atomic<int> Told{0};
    TJJTraceWriter Writer(Recorder, std::make_unique<TJJTraceFile>(Sub + "/run.json", 1), [&] { ++Told; });
    // The directory goes: the working file lives on without a name, but no
    // copy can be made beside the path any more.
    std::filesystem::remove_all(Sub);
    // A request of worker 0 that finds nothing: its lock wait settles, so
    // there is something to publish.
    const auto Request = [&] {
        Recorder->StatusBegin(0, TJJStatus::jsGetData);
        Recorder->Locked(0, 1);
        Recorder->Unlocking(0, nullptr, true, {});
        Recorder->StatusEnd(0);
    };
    Request();
    Request();
    Writer.RunEnded();
    ASSERT_TRUE(WaitUntil([&] { return Told.load() > 0; })) << "the owner was not told";
    const std::string Why = Writer.TakeFailure();
    EXPECT_NE(Why.find("run.json"), std::string::npos) << Why;
    EXPECT_EQ(Writer.TakeFailure(), "") << "told twice";
    Request();
    EXPECT_TRUE(WaitUntil([&] { return Recorder->Held() == 0; })) << "the recorder is no longer drained";
    Writer.Finish();
    EXPECT_EQ(Writer.TakeFailure(), "");
    EXPECT_EQ(Told.load(), 1);
    EXPECT_FALSE(std::filesystem::exists(Sub));
}
#endif

// What a stream writes for spans taken in ABatches, as a whole document.
nlohmann::json StreamDocument(std::int32_t AWorkers, const std::vector<std::vector<TJJSpan>>& ABatches)
{
    auto Events = nlohmann::json::array();
    for (const std::string& Line : TJJEventStream::Head(AWorkers))
        Events.push_back(nlohmann::json::parse(Line));
    const auto Keep = [&](const std::string& ALine) { Events.push_back(nlohmann::json::parse(ALine)); };
    TJJEventStream Stream(AWorkers);
    for (const auto& Spans : ABatches) {
        TJJTrace T;
        T.Workers = AWorkers;
        T.Spans = Spans;
        Stream.Add(T, Keep);
    }
    Stream.Finish(Keep);
    return {{"traceEvents", std::move(Events)}};
}

// A report's lock wait can settle a batch before the report itself: the
// report ends where the worker's known time ends. Written first, it would
// take the report under it in a viewer, which keeps file order for slices
// that start together; the order holds across batches.
TEST(JJEventStream, SpansThatStartTogetherComeParentFirstAcrossBatches)
{
    using K = TJJSpanKind;
    const std::vector<TJJSpan> First{
        {0, 100, 1, -1, 1, K::skLockWait},          {100, 1'000, 1, 4, 1, K::skLockHeld},
        {0, 1'000, 1, 4, 1, K::skRequest},          {1'000, 1'500, 1, 4, 1, K::skWork},
        {1'500, 1'600, 1, 4, 1, K::skLockWait, TJJStatus::jsFinished},
        {1'600, 9'000, 1, 4, 1, K::skLockHeld, TJJStatus::jsFinished},
        {2'000, 8'000, 1, 4, 1, K::skUiWait, TJJStatus::jsFinished},
        {1'500, 9'500, 1, 4, 1, K::skReport, TJJStatus::jsFinished}};
    const std::vector<TJJSpan> Second{{9'500, 90'000, 1, -1, 1, K::skPause}};
    const auto Doc = StreamDocument(1, {First, Second});
    EXPECT_TRUE(tracecheck::CheckViewerReading(Doc, 1));
    std::vector<std::string> AtReportStart;
    for (const auto& E : Doc["traceEvents"])
        if (E["ph"] == "X" && E.contains("tid") && E["ts"] == 1.5 && E["tid"] == TJJEventStream::Tid(1))
            AtReportStart.push_back(E["name"]);
    EXPECT_EQ(AtReportStart, (std::vector<std::string>{"report", "wait for lock"}));
}

// A unit finished after a failure: the re-take arrow reaches a slice both
// viewers find. Work of a few hundred nanoseconds right after its request
// ends in the request's microsecond, and the legacy viewer folds it into
// the request, where no search for a time reaches it.
TEST(JJEventStream, ReTakeArrowsEndWhereBothViewersFindASlice)
{
    using K = TJJSpanKind;
    using S = TJJStatus;
    struct TCase {
        const char* Name;
        std::int64_t WorkNs;
    };
    for (const TCase C : {TCase{"short work", 300}, TCase{"long work", 2'000'000}}) {
        SCOPED_TRACE(C.Name);
        const std::int64_t W = 25'000 + C.WorkNs;   // the finishing report's start
        const std::vector<TJJSpan> Spans{
            // Worker 1 fails unit 7 and puts it back.
            {0, 100, 1, -1, 1, K::skLockWait},
            {100, 1'000, 1, 7, 1, K::skLockHeld},
            {0, 1'000, 1, 7, 1, K::skRequest},
            {1'000, 1'200, 1, 7, 1, K::skWork, S::jsGetData, true},
            {1'200, 1'300, 1, 7, 1, K::skLockWait, S::jsErr},
            {1'300, 19'000, 1, 7, 1, K::skLockHeld, S::jsErr},
            {1'500, 1'500, 1, 7, 1, K::skFailure, S::jsErr},
            {2'000, 18'000, 1, 7, 1, K::skUiWait, S::jsErr},
            {1'200, 20'000, 1, 7, 1, K::skReport, S::jsErr},
            {20'000, 100'000'000, 1, -1, 1, K::skPause},
            // Worker 2 takes it again and finishes it.
            {0, 19'000, 2, -1, 1, K::skLockWait},
            {19'000, 24'900, 2, 7, 1, K::skLockHeld},
            {0, 25'000, 2, 7, 1, K::skRequest},
            {25'000, W, 2, 7, 1, K::skWork},
            {W, W + 100, 2, 7, 1, K::skLockWait, S::jsFinished},
            {W + 100, W + 34'000, 2, 7, 1, K::skLockHeld, S::jsFinished},
            {W + 700, W + 33'000, 2, 7, 1, K::skUiWait, S::jsFinished},
            {W, W + 35'000, 2, 7, 1, K::skReport, S::jsFinished},
            {W + 35'000, 100'000'000, 2, -1, 1, K::skPause}};
        const auto Doc = StreamDocument(2, {Spans});
        EXPECT_TRUE(tracecheck::CheckViewerReading(Doc, 2));
        std::size_t Retakes = 0;
        for (const auto& E : Doc["traceEvents"])
            if (E["ph"] == "f" && E["name"] == "re-take") {
                ++Retakes;
                const double Ts = E["ts"];
                EXPECT_GE(Ts, 25.0) << "after the unit was taken again";
                EXPECT_LT(Ts, static_cast<double>(W + 35'000) / 1000.0) << "within the work or the report that finished the unit";
            }
        EXPECT_EQ(Retakes, 1u);
    }
}

// The story read off recorded runs, checked against what the lines and the
// raw spans say on their own.
struct TStoryCase {
    const char* Name;
    TJJMgtParams Params;
};

void PrintTo(const TStoryCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class JJStoryOfARun : public testing::TestWithParam<TStoryCase> {
protected:
    void SetUp() override
    {
        FHarness = std::make_unique<TRunHarness>(true, GetParam().Params);
        FRecorder = std::make_shared<TJJRecorder>(GetParam().Params.Workers);
        FHarness->Mgt->SetObserver(FRecorder);
        FHarness->FrontEnd.Observe(FRecorder);
        FHarness->Mgt->StartWork();
        ASSERT_TRUE(WaitUntil([&] { return FHarness->Ends == 1; }));
        // The run's spans, wind-down included, once every worker stopped.
        FHarness->Mgt.reset();
        FTrace = FRecorder->Take();
        FStory = TJJStory::Of(FTrace.Spans);
    }

    const std::vector<std::string>& Lines() const { return FHarness->Lines; }
    // The lane of the worker that sent line ALine (numbered from 1).
    std::int32_t SenderLane(std::int32_t ALine) const
    {
        return FHarness->LineWorkers[static_cast<std::size_t>(ALine - 1)] + 1;
    }
    const TJJSpan& Span(std::int32_t AIndex) const { return FTrace.Spans[static_cast<std::size_t>(AIndex)]; }
    // The span of AKind on ALane around the moment AAt, or -1.
    std::int32_t Find(TJJSpanKind AKind, std::int32_t ALane, std::int64_t AAt) const
    {
        for (std::size_t I = 0; I < FTrace.Spans.size(); ++I) {
            const TJJSpan& S = FTrace.Spans[I];
            if (S.Kind == AKind && S.Lane == ALane && S.Begin <= AAt && AAt <= S.End)
                return static_cast<std::int32_t>(I);
        }
        return -1;
    }

    std::unique_ptr<TRunHarness> FHarness;
    std::shared_ptr<TJJRecorder> FRecorder;
    TJJTrace FTrace;
    TJJStory FStory;
};

// Every line leads to the wait of the worker that sent it, inside that
// worker's hold and report; a unit's detail line to a report of that unit;
// and each of those spans leads back to the line.
TEST_P(JJStoryOfARun, EachLineAndItsSpansPointAtEachOther)
{
    ASSERT_FALSE(Lines().empty());
    for (std::int32_t L = 1; L <= static_cast<std::int32_t>(Lines().size()); ++L) {
        SCOPED_TRACE("line " + std::to_string(L) + ": " + Lines()[static_cast<std::size_t>(L - 1)]);
        const std::int32_t W = FStory.SpanOfLine(L);
        ASSERT_GE(W, 0);
        EXPECT_EQ(Span(W).Kind, TJJSpanKind::skUiWait);
        EXPECT_EQ(Span(W).Lane, SenderLane(L));
        const std::int32_t Hold = Find(TJJSpanKind::skLockHeld, Span(W).Lane, Span(W).Begin);
        const std::int32_t Report = Find(TJJSpanKind::skReport, Span(W).Lane, Span(W).Begin);
        ASSERT_GE(Hold, 0);
        ASSERT_GE(Report, 0);
        for (const std::int32_t S : {W, Hold, Report})
            EXPECT_TRUE(FStory.Lines[static_cast<std::size_t>(S)].Contains(L)) << "span " << S;
        runcheck::TDetail D;
        if (runcheck::ParseDetail(Lines()[static_cast<std::size_t>(L - 1)], D)) {
            EXPECT_EQ(Span(W).Unit, D.Index);
            EXPECT_EQ(Span(Report).Unit, D.Index);
            EXPECT_EQ(ParamOf(FTrace.Params, Span(Report).Unit), D.Param);
        }
    }
    // A report's lines are its block: a finished unit's three (and the end
    // line after the last), a failure's four.
    for (std::size_t I = 0; I < FTrace.Spans.size(); ++I) {
        const TJJSpan& S = FTrace.Spans[I];
        if (S.Kind != TJJSpanKind::skReport || S.Status == TJJStatus::jsNoData)
            continue;
        const TJJLineRange R = FStory.Lines[I];
        ASSERT_FALSE(R.Empty());
        const std::string& Last = Lines()[static_cast<std::size_t>(R.Last - 1)];
        const std::int32_t Expected = S.Status == TJJStatus::jsErr ? 4 : Last == CAllDoneLine ? 4 : 3;
        EXPECT_EQ(R.Last - R.First + 1, Expected) << "report of unit " << S.Unit;
        const std::string& First = Lines()[static_cast<std::size_t>(R.First - 1)];
        runcheck::TDetail D;
        if (S.Status == TJJStatus::jsErr)
            EXPECT_EQ(First, CFailedLine);
        else
            EXPECT_TRUE(runcheck::ParseDetail(First, D) && D.Index == S.Unit) << First;
    }
}

// A failure's arrow ends at the work span whose report showed the unit's
// finished line, whoever did it; it starts at the failure.
TEST_P(JJStoryOfARun, EachFailurePointsAtTheWorkThatFinishedItsUnit)
{
    std::size_t Failures = 0;
    for (std::size_t L = 0; L + 1 < Lines().size(); ++L) {
        if (Lines()[L] != CFailedLine)
            continue;
        ++Failures;
        runcheck::TDetail Failed;
        ASSERT_TRUE(runcheck::ParseDetail(Lines()[L + 1], Failed));
        std::size_t Done = L + 2;
        runcheck::TDetail D;
        while (Done < Lines().size() &&
               !(runcheck::ParseDetail(Lines()[Done], D) && D.Index == Failed.Index && D.State == "已处理"))
            ++Done;
        ASSERT_LT(Done, Lines().size()) << "unit " << Failed.Index << " never finished";
        const auto FailureLine = static_cast<std::int32_t>(L + 2);   // the detail line, numbered from 1
        const auto DoneLine = static_cast<std::int32_t>(Done + 1);
        const auto Arrow = std::find_if(FStory.Retakes.begin(), FStory.Retakes.end(), [&](const TJJArrow& A) {
            return FStory.Lines[static_cast<std::size_t>(A.From)].Contains(FailureLine);
        });
        ASSERT_NE(Arrow, FStory.Retakes.end()) << "no arrow from the failure of unit " << Failed.Index;
        const TJJSpan& From = Span(Arrow->From);
        const TJJSpan& To = Span(Arrow->To);
        EXPECT_EQ(From.Kind, TJJSpanKind::skFailure);
        EXPECT_EQ(Arrow->FromLane, SenderLane(FailureLine));
        EXPECT_EQ(Arrow->FromAt, From.Begin);
        EXPECT_EQ(To.Kind, TJJSpanKind::skWork);
        EXPECT_FALSE(To.Failed);
        EXPECT_EQ(To.Unit, Failed.Index);
        EXPECT_EQ(Arrow->ToLane, SenderLane(DoneLine));
        EXPECT_EQ(Arrow->ToAt, To.Begin);
        EXPECT_TRUE(FStory.Lines[static_cast<std::size_t>(Arrow->To)].Contains(DoneLine));
    }
    EXPECT_GT(Failures, 0u);
    EXPECT_EQ(FStory.Retakes.size(), Failures);
}

// The lock's lane: holds in order without overlap, the queue as the waits
// count it at every moment that matters, and a hand-off arrow exactly where
// the next holder was already queued at the release.
TEST_P(JJStoryOfARun, LockLaneQueueAndHandOffsAgreeWithTheWaits)
{
    std::vector<const TJJSpan*> Waits, Holds;
    for (const TJJSpan& S : FTrace.Spans) {
        if (S.Kind == TJJSpanKind::skLockWait)
            Waits.push_back(&S);
        if (S.Kind == TJJSpanKind::skLockHeld)
            Holds.push_back(&S);
    }
    std::sort(Holds.begin(), Holds.end(), [](const TJJSpan* A, const TJJSpan* B) { return A->Begin < B->Begin; });
    ASSERT_EQ(FStory.Holds.size(), Holds.size());
    const auto Queued = [&](std::int64_t T) {
        return static_cast<std::int32_t>(
            std::count_if(Waits.begin(), Waits.end(), [&](const TJJSpan* W) { return W->Begin <= T && T < W->End; }));
    };
    std::size_t Expected = 0;
    for (std::size_t I = 0; I < Holds.size(); ++I) {
        const TJJHold& H = FStory.Holds[I];
        EXPECT_EQ(H.Begin, Holds[I]->Begin);
        EXPECT_EQ(H.Lane, Holds[I]->Lane);
        if (I > 0) {
            EXPECT_GE(H.Begin, FStory.Holds[I - 1].End) << "holds overlap";
        }
        std::int32_t Max = Queued(H.Begin);
        for (const TJJSpan* W : Waits)
            if (W->Begin > H.Begin && W->Begin < H.End)
                Max = std::max(Max, Queued(W->Begin));
        EXPECT_EQ(H.MaxWaiting, Max) << "hold " << I;
        for (const std::int64_t T : {H.Begin, (H.Begin + H.End) / 2, H.End})
            EXPECT_EQ(FStory.WaitingAt(T), Queued(T));
        EXPECT_EQ(FStory.HoldAt((H.Begin + H.End) / 2), static_cast<std::int32_t>(I));
        if (I == 0)
            continue;
        const TJJSpan& Prev = *Holds[I - 1];
        const bool WasQueued = std::any_of(Waits.begin(), Waits.end(), [&](const TJJSpan* W) {
            return W->Lane == H.Lane && W->End == H.Begin && W->Begin <= Prev.End;
        });
        const auto Arrow = std::find_if(FStory.HandOffs.begin(), FStory.HandOffs.end(),
                                        [&](const TJJArrow& A) { return Span(A.To).Begin == H.Begin; });
        EXPECT_EQ(Arrow != FStory.HandOffs.end(), WasQueued) << "hold " << I;
        if (Arrow == FStory.HandOffs.end())
            continue;
        ++Expected;
        EXPECT_EQ(Arrow->FromAt, Prev.End);
        EXPECT_EQ(Arrow->FromLane, Prev.Lane);
        EXPECT_EQ(Arrow->ToAt, H.Begin);
        EXPECT_EQ(Arrow->ToLane, H.Lane);
    }
    EXPECT_EQ(FStory.HandOffs.size(), Expected);
    if (GetParam().Params.Workers > 1) {
        EXPECT_GT(Expected, 0u) << "the workers queue at the lock at the start, at least";
    }
}

// What a trace file says about a run does not depend on how its spans were
// batched: the console takes them every 50 ms, mid-call as often as not.
// Each span reaches a batch once it has ended, as Take hands them over;
// flows are compared by their ends, their ids being only counters.
TEST_P(JJStoryOfARun, TraceEventsDoNotDependOnHowTheSpansWereBatched)
{
    using nlohmann::json;
    std::vector<TJJSpan> ByEnd = FTrace.Spans;
    std::stable_sort(ByEnd.begin(), ByEnd.end(), [](const TJJSpan& A, const TJJSpan& B) { return A.End < B.End; });
    const auto Events = [&](std::int64_t ABatchNs) {
        std::multiset<std::string> Plain;
        std::map<std::uint64_t, std::vector<json>> FlowEnds;
        const auto Keep = [&](const std::string& ALine) {
            json E = json::parse(ALine);
            if (E["ph"] == "s" || E["ph"] == "f")
                FlowEnds[E["id"].get<std::uint64_t>()].push_back(E);
            else
                Plain.insert(ALine);
        };
        TJJEventStream Stream(FTrace.Workers);
        TJJTrace Batch;
        Batch.Workers = FTrace.Workers;
        Batch.Params = FTrace.Params;
        std::int64_t Cut = ByEnd.empty() ? 0 : ByEnd.front().End + ABatchNs;
        for (const TJJSpan& S : ByEnd) {
            if (ABatchNs >= 0 && S.End >= Cut) {
                Stream.Add(Batch, Keep);
                Batch.Spans.clear();
                Cut = S.End + ABatchNs;
            }
            Batch.Spans.push_back(S);
        }
        Stream.Add(Batch, Keep);
        Stream.Finish(Keep);
        std::multiset<std::string> Flows;
        for (auto& [Id, Ends] : FlowEnds) {
            std::string Both;
            for (json& E : Ends) {
                E.erase("id");
                Both += E.dump();
            }
            Flows.insert(Both);
        }
        return std::pair{Plain, Flows};
    };
    const auto Whole = Events(-1);
    std::size_t FlowCount = Whole.second.size();
    EXPECT_GT(FlowCount, 0u);
    struct TCase {
        const char* Name;
        std::int64_t BatchNs;
    };
    const TCase Cases[] = {{"every span alone", 0}, {"every 20 µs", 20'000}, {"every millisecond", 1'000'000},
                           {"every 50 ms", 50'000'000}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto Batched = Events(C.BatchNs);
        EXPECT_EQ(Batched.first.size(), Whole.first.size());
        EXPECT_TRUE(Batched.first == Whole.first) << "events differ";
        EXPECT_TRUE(Batched.second == Whole.second) << Batched.second.size() << " flows for " << FlowCount;
    }
}

// A copy published mid-trace tells as much as closing the file then would:
// the events still held back, waiting to settle, are in it too. Only a
// hand-off to a hold that a span still in a worker's lane might precede
// waits for that span; flows are compared without their ids, which count.
TEST_P(JJStoryOfARun, APublishedCopyHoldsWhatCloseWouldWrite)
{
    std::size_t HeldBack = 0;
    {
        TJJEventStream Stream(FTrace.Workers);
        Stream.Add(FTrace, [](const std::string&) {});
        Stream.Finish([&](const std::string&) { ++HeldBack; });
    }
    ASSERT_GT(HeldBack, 0u) << "nothing to hold back: the case shows nothing";
    const std::string Path = testing::TempDir() + "jjdemo-published-" + GetParam().Name + ".json";
    struct TEvents {
        std::multiset<std::string> Other, HandOffs;
    };
    const auto Events = [&] {
        std::ifstream In(Path);
        const auto Doc = nlohmann::json::parse(In, nullptr, false);
        EXPECT_FALSE(Doc.is_discarded());
        TEvents Result;
        if (!Doc.is_discarded())
            for (auto E : Doc["traceEvents"]) {
                const bool Flow = E["ph"] == "s" || E["ph"] == "f";
                if (Flow)
                    E.erase("id");
                (Flow && E["name"] == "lock hand-off" ? Result.HandOffs : Result.Other).insert(E.dump());
            }
        return Result;
    };
    TJJTraceFile File(Path, FTrace.Workers);
    File.Add(FTrace);
    File.Publish();
    const auto Published = Events();
    File.Close();
    const auto Closed = Events();
    EXPECT_EQ(Published.Other.size(), Closed.Other.size());
    EXPECT_TRUE(Published.Other == Closed.Other);
    EXPECT_TRUE(std::includes(Closed.HandOffs.begin(), Closed.HandOffs.end(), Published.HandOffs.begin(),
                              Published.HandOffs.end()));
    std::remove(Path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, JJStoryOfARun,
    testing::Values(TStoryCase{"Designed", {}},
                    TStoryCase{"Contended", {4, 200, 5, 0}},
                    TStoryCase{"OneWorker", {1, 20, 3, 0}}),
    [](const testing::TestParamInfo<TStoryCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
