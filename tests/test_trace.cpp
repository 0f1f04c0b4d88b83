// Tests of the recorder (what the workers did and are doing) and of the
// trace files written from it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RunCheck.h"
#include "TestUtil.h"
#include "TraceCheck.h"
#include "front/uJJFrontEnd.h"
#include "platform/Method.h"
#include "platform/Thread.h"
#include "trace/uJJTrace.h"
#include "trace/uJJTraceFile.h"
#include "work/uJJMgt.h"

using namespace testutil;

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
    TJJApple Unit;
    Unit.Index = 42;
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsIdle);
    R.RunStarted(1);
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
        : FrontEnd([this](const std::string& AMsg) { Lines.push_back(AMsg); },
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
    EXPECT_EQ(Meta, 1u + 2u * 4u) << "the process and four named, ordered tracks";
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

}  // namespace
