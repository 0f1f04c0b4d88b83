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
#include "platform/Method.h"
#include "platform/Thread.h"
#include "work/uJJMgt.h"
#include "work/uJJTrace.h"
#include "work/uJJTraceFile.h"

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

// One worker's cycles stepped by hand on this thread, as the coordinator's
// callback makes them: what the live view reads at each step, and the spans.
TEST(JJRecorder, CyclesStepTheLiveStateAndLeaveNestedSpans)
{
    TJJRecorder R(2);
    TJJApple Unit;
    Unit.Index = 42;
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsIdle);
    R.BeginRun();
    {
        TJJStatusTrace T(&R, 1, TJJStatus::jsGetData);
        EXPECT_EQ(R.Now(1).State, TJJLaneState::lsWaitLock);
        T.Locked();
        EXPECT_EQ(R.Now(1).State, TJJLaneState::lsHoldLock);
        T.Unlocking(&Unit, false);
    }
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsWorking);
    EXPECT_EQ(R.Now(1).Unit, 42);
    EXPECT_EQ(R.Now(0).State, TJJLaneState::lsIdle) << "the other worker did nothing";
    {
        TJJStatusTrace T(&R, 1, TJJStatus::jsErr);
        T.Locked();
        {
            TJJHandOverTrace H(&R);
            EXPECT_EQ(R.Now(1).State, TJJLaneState::lsWaitUi);
            EXPECT_EQ(R.Now(1).Unit, 42);
        }
        EXPECT_EQ(R.Now(1).State, TJJLaneState::lsHoldLock);
        T.Unlocking(&Unit, false);
    }
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsPausing);
    EXPECT_EQ(R.Failures(), 1);
    EXPECT_EQ(R.Finished(), 0);
    {
        TJJStatusTrace T(&R, 1, TJJStatus::jsGetData);
        T.Locked();
        T.Unlocking(nullptr, false);
    }
    {
        TJJStatusTrace T(&R, 1, TJJStatus::jsNoData);
        T.Locked();
        T.Unlocking(nullptr, true);
    }
    EXPECT_EQ(R.Now(1).State, TJJLaneState::lsStopped);
    {
        TJJHandOverTrace Outside(&R);   // no status callback on this thread: nothing
        EXPECT_EQ(R.Now(1).State, TJJLaneState::lsStopped);
    }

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
// thread, which records its closures as a front end does.
struct TRecordedRun {
    explicit TRecordedRun(const TJJMgtParams& AParams) : Mgt(plat::New<TJJMgt>(AParams))
    {
        Mgt->OnMsg = plat::Bind<&TRecordedRun::ThreadDispMsg>(this);
        Mgt->OnMgtStatus = plat::Bind<&TRecordedRun::OnMgtStatusTing>(this);
        Recorder = Mgt->Record();
    }
    void ThreadDispMsg(const std::string& AMsg)
    {
        plat::TThread::Synchronize([this, AMsg] {
            const TJJUiTrace Trace(Recorder.get());
            Lines.push_back(AMsg);
        });
    }
    void OnMgtStatusTing(TJJMgt*, TMgtStatus)
    {
        plat::TThread::Synchronize([this] {
            const TJJUiTrace Trace(Recorder.get());
            ++Ends;
        });
    }
    // UI thread only.
    std::vector<std::string> Lines;
    int Ends = 0;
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
            if (H.Recorder->Finished() > Params.Units)
                ADD_FAILURE() << H.Recorder->Finished() << " units finished";
            Samples.fetch_add(1);
            std::this_thread::yield();
        }
    });
    for (int Run = 1; Run <= 2; ++Run) {
        H.Mgt->StartWork();
        ASSERT_TRUE(WaitUntil([&] { return H.Ends == Run; }));
        const TJJRunStats Stats = H.Mgt->Stats();
        EXPECT_EQ(H.Recorder->Finished(), Stats.Finished);
        EXPECT_EQ(H.Recorder->Failures(), Stats.Failures);
        File.Append(H.Recorder->Take());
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

TEST(JJRecorder, RecordingStartsBeforeTheFirstRunOnly)
{
    TRecordedRun H({2, 3, 0, 0});
    EXPECT_EQ(H.Mgt->Record(), H.Recorder) << "a second call gives the same recorder";
    EXPECT_EQ(H.Mgt->Recorder(), H.Recorder.get());
    auto Late = plat::New<TJJMgt>(TJJMgtParams{2, 3, 0, 0});
    TRecordedRun Other({2, 3, 0, 0});
    Late->OnMsg = plat::Bind<&TRecordedRun::ThreadDispMsg>(&Other);
    Late->StartWork();
    EXPECT_THROW(Late->Record(), std::logic_error);
    EXPECT_EQ(Late->Recorder(), nullptr);
    // Stops and joins the workers, which keep handing lines to Other.
    Late.reset();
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
