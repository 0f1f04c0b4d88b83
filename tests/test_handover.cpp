// The posted hand-over against the blocking one, through the program's own
// front end and recorder: the lines of a run are the same checked lines
// either way; a UI thread that is slow or frozen lets posted workers run
// ahead only as far as the queue's bound, and their waits for room are
// recorded inside their waits for the UI thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RunCheck.h"
#include "SummaryCheck.h"
#include "TestUtil.h"
#include "front/uJJFrontEnd.h"
#include "platform/Object.h"
#include "platform/Thread.h"
#include "trace/uJJRunSummary.h"
#include "trace/uJJTrace.h"
#include "work/uJJMgt.h"

using namespace testutil;

namespace {

constexpr auto CRunGuard = 60s;   // a designed run at pause 0 takes well under a second

// One coordinator with a recorder, hosted by a front end whose line callback
// notes every line and how many lines waited in the posted queue meanwhile.
struct THost {
    explicit THost(TJJHandOverMode AMode, std::size_t ABound, const TJJMgtParams& AParams,
                   std::chrono::milliseconds AUiDelay = {})
        : FrontEnd([this](const std::string& AMsg) { Line(AMsg); },
                   [this](const TJJRunEnd& AEnd) {
                       Ends.push_back(AEnd);
                       LinesAtEnd.push_back(Lines.size());
                   }),
          Recorder(std::make_shared<TJJRecorder>(AParams.Workers)),
          Mgt(plat::New<TJJMgt>(AParams))
    {
        Mgt->SetObserver(Recorder);
        FrontEnd.Connect(*Mgt);
        FrontEnd.SetUiDelay(AUiDelay);
        FrontEnd.SetHandOver(AMode, ABound);
    }
    ~THost()
    {
        Mgt.reset();
        FrontEnd.TakeQueued();
    }

    void Line(const std::string& AMsg)
    {
        Lines.push_back(AMsg);
        MostQueued = std::max(MostQueued, FrontEnd.Posted().Queued());
    }

    // UI thread only.
    std::vector<std::string> Lines;
    std::vector<TJJRunEnd> Ends;
    std::vector<std::size_t> LinesAtEnd;   // lines shown when each end arrived
    std::size_t MostQueued = 0;

    TJJFrontEnd FrontEnd;
    std::shared_ptr<TJJRecorder> Recorder;
    plat::Owned<TJJMgt> Mgt;
};

TJJMgtParams Fast()
{
    TJJMgtParams P;
    P.PauseMs = 0;
    return P;
}

// ---- The same lines either way ---------------------------------------------

struct TModeCase {
    const char* Name;
    TJJHandOverMode Mode;
    std::size_t Bound;
    std::int64_t UiDelayMs;
};

class SameLines : public ::testing::TestWithParam<TModeCase> {};

// Two runs back to back: each a complete run by the line rules, its end
// reaching the host only after its last line.
TEST_P(SameLines, EveryRunIsCompleteAndItsEndComesAfterItsLastLine)
{
    const TModeCase& C = GetParam();
    THost H(C.Mode, C.Bound, Fast(), std::chrono::milliseconds(C.UiDelayMs));
    for (int Run = 1; Run <= 2; ++Run) {
        H.FrontEnd.StartRun(*H.Mgt);
        ASSERT_TRUE(WaitUntil([&] { return H.Ends.size() == static_cast<std::size_t>(Run); }, CRunGuard))
            << "waiting for the end of run " << Run;
        ASSERT_EQ(H.Ends.back().Status, TMgtStatus::mtOK) << H.Ends.back().Reason;
        ASSERT_EQ(H.LinesAtEnd.back(), H.Lines.size());
        EXPECT_EQ(H.Lines.back(), CAllDoneLine) << "the end reached the host before the run's last line";
    }
    const auto Runs = runcheck::SplitRuns(H.Lines);
    ASSERT_EQ(Runs.size(), 2u);
    for (const auto& R : Runs)
        EXPECT_TRUE(runcheck::CheckRun(R));
    EXPECT_LE(H.MostQueued, C.Bound);
}

INSTANTIATE_TEST_SUITE_P(Modes, SameLines,
                         ::testing::Values(TModeCase{"Blocking", TJJHandOverMode::hmBlocking, 256, 0},
                                           TModeCase{"Posted", TJJHandOverMode::hmPosted, 256, 0},
                                           TModeCase{"PostedTinyQueue", TJJHandOverMode::hmPosted, 1, 0},
                                           TModeCase{"PostedSlowUi", TJJHandOverMode::hmPosted, 8, 1}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// ---- A slow UI thread ------------------------------------------------------

// A UI thread that takes 2 ms over each line, far slower than five workers
// at pause 0: the queue fills to its bound and never holds more, the workers
// wait for room, and each wait is recorded inside a wait for the UI thread.
TEST(PostedHandOver, ASlowUiThreadFillsTheQueueToItsBoundAndTheWaitsAreRecorded)
{
    constexpr std::size_t CBound = 8;
    THost H(TJJHandOverMode::hmPosted, CBound, Fast(), 2ms);
    H.FrontEnd.StartRun(*H.Mgt);
    ASSERT_TRUE(WaitUntil([&] { return !H.Ends.empty(); }, CRunGuard)) << "waiting for the run's end";
    EXPECT_TRUE(runcheck::CheckRun(H.Lines));
    EXPECT_LE(H.FrontEnd.Posted().Peak(), CBound) << "more lines queued than the bound";
    EXPECT_LE(H.MostQueued, CBound);
    EXPECT_EQ(H.FrontEnd.Posted().Peak(), CBound) << "the workers never filled the queue of a slow UI thread";
    EXPECT_GT(H.FrontEnd.Posted().RoomWaits(), 0);

    const TJJTrace T = H.Recorder->Take();
    std::vector<const TJJSpan*> RoomWaits, UiWaits;
    for (const TJJSpan& S : T.Spans) {
        if (S.Kind == TJJSpanKind::skRoomWait)
            RoomWaits.push_back(&S);
        if (S.Kind == TJJSpanKind::skUiWait)
            UiWaits.push_back(&S);
    }
    ASSERT_FALSE(RoomWaits.empty()) << "no wait for room was recorded";
    EXPECT_EQ(static_cast<std::int64_t>(RoomWaits.size()), H.FrontEnd.Posted().RoomWaits());
    for (const TJJSpan* R : RoomWaits) {
        EXPECT_GE(R->Lane, 1);
        const bool Inside = std::any_of(UiWaits.begin(), UiWaits.end(), [R](const TJJSpan* U) {
            return U->Lane == R->Lane && U->Begin <= R->Begin && R->End <= U->End;
        });
        EXPECT_TRUE(Inside) << "a wait for room on lane " << R->Lane << " outside any wait for the UI thread";
    }
}

// A UI thread that serves nothing: blocking workers stop at their first
// line; posted ones go on until the queue is full, and there they stop too.
// Served again, both runs complete.
TEST(PostedHandOver, AFrozenUiThreadStopsPostedWorkersAtTheBoundAndBlockingOnesAtOnce)
{
    struct TCase {
        TJJHandOverMode Mode;
        std::size_t Bound;
        std::size_t Queued;   // lines waiting once the workers are stuck
    };
    for (const TCase C : {TCase{TJJHandOverMode::hmBlocking, 16, 0}, TCase{TJJHandOverMode::hmPosted, 16, 16}}) {
        SCOPED_TRACE(HandOverName(C.Mode));
        THost H(C.Mode, C.Bound, Fast());
        H.FrontEnd.StartRun(*H.Mgt);
        // Not serving: the requests the recorder has seen stop growing.
        std::int32_t Seen = -1;
        const auto Deadline = std::chrono::steady_clock::now() + CHangGuard;
        for (;;) {
            std::this_thread::sleep_for(200ms);
            const std::int32_t Now = H.Recorder->Progress().Requests;
            if (Now == Seen || std::chrono::steady_clock::now() > Deadline)
                break;
            Seen = Now;
        }
        EXPECT_EQ(H.FrontEnd.Posted().Queued(), C.Queued);
        EXPECT_TRUE(H.Lines.empty()) << "a line was shown while the UI thread served nothing";
        if (C.Mode == TJJHandOverMode::hmPosted) {
            EXPECT_GE(H.Recorder->Progress().Finished, 1) << "posted workers waited for the UI thread";
        } else {
            EXPECT_LE(H.Recorder->Progress().Finished, 1) << "a blocking worker went on without its line shown";
        }
        ASSERT_TRUE(WaitUntil([&] { return !H.Ends.empty(); }, CRunGuard)) << "waiting for the run's end";
        EXPECT_TRUE(runcheck::CheckRun(H.Lines));
    }
}

// The rate a run's summary measured against the rate its front end timed
// (TJJRunEnd::Seconds, from StartRun to the end reaching the UI thread):
// the two clocks start and stop a few microseconds apart, the runs below
// last a third of a second or more.
constexpr double CRateSlack = 0.05;

// Posted, the coordinator raises a run's end while the UI thread still has
// the run's lines to show (here all of them: it serves nothing until the
// end waits for it). The run's record waits for them: a take made then holds
// the end's instant but no record, so no summary leaves the catching-up
// out; the take after the UI thread has shown the end holds the record,
// stamped after every line's closure. The summary streamed from the two
// takes agrees with the one made from all the spans, runs until the end was
// shown, and makes the rate the front end timed. Blocking, the record comes
// with the end and the summary ends there, as it always has.
TEST(PostedHandOver, ARunsRecordWaitsUntilTheUiThreadHasShownItsEnd)
{
    for (const TJJHandOverMode Mode : {TJJHandOverMode::hmBlocking, TJJHandOverMode::hmPosted}) {
        SCOPED_TRACE(HandOverName(Mode));
        const bool Posted = Mode == TJJHandOverMode::hmPosted;
        const TJJMgtParams P = Fast();
        // Room for every line of the run: posted workers never wait for it.
        // A millisecond a line makes the run last a third of a second.
        THost H(Mode, 1024, P, 1ms);
        TJJSummaryFeed Feed;
        std::vector<TJJSpan> All;
        const auto Taken = [&] {
            TJJTrace T = H.Recorder->Take();
            Feed.Add(T);
            All.insert(All.end(), T.Spans.begin(), T.Spans.end());
            return T;
        };
        H.FrontEnd.StartRun(*H.Mgt);
        if (Posted) {
            // Not serving: the worker that ended the run waits for the UI
            // thread to take the end, every unit finished.
            const auto Waiting = [&] {
                if (H.Recorder->Progress().Finished != P.Units)
                    return -1;
                for (std::int32_t W = 0; W < P.Workers; ++W)
                    if (H.Recorder->Now(W).State == TJJLaneState::lsWaitUi)
                        return W;
                return -1;
            };
            const auto Deadline = TClock::now() + CHangGuard;
            std::int32_t Ender = -1;
            for (;;) {
                const std::int32_t Seen = Waiting();
                if (Seen >= 0 && Seen == Ender)
                    break;   // still waiting 50 ms later: not a line's brief hand-over
                ASSERT_LT(TClock::now(), Deadline) << "waiting for the coordinator to raise the run's end";
                Ender = Seen;
                std::this_thread::sleep_for(50ms);
            }
            ASSERT_TRUE(H.Lines.empty()) << "a line was shown while the UI thread served nothing";
            const TJJTrace Early = Taken();
            EXPECT_TRUE(Early.Runs.empty()) << "the record came before the UI thread had shown the run";
            EXPECT_TRUE(std::any_of(Early.Spans.begin(), Early.Spans.end(),
                                    [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skRunEnd; }))
                << "the coordinator's end is not among the spans";
            EXPECT_FALSE(Feed.Summarize(1)) << "summarized before the UI thread had shown the run";
        }
        ASSERT_TRUE(WaitUntil([&] { return !H.Ends.empty(); }, CRunGuard)) << "waiting for the run's end";
        ASSERT_EQ(H.Ends[0].Status, TMgtStatus::mtOK) << H.Ends[0].Reason;
        EXPECT_TRUE(runcheck::CheckRun(H.Lines));
        const TJJTrace Late = Taken();
        ASSERT_EQ(Late.Runs.size(), 1u);
        const TJJRunRecord& Record = Late.Runs[0];
        ASSERT_GE(Record.End, 0);
        const auto Got = Feed.Summarize(1);
        ASSERT_TRUE(Got) << "no summary once the run's record came";
        const TJJRunSummary Whole = TJJRunSummary::Of(All, Record, P.Workers);
        ASSERT_TRUE(Whole.Known);
        EXPECT_TRUE(summarycheck::Same(*Got, Whole));
        if (Posted) {
            EXPECT_GT(Record.Shown, Record.End) << "the end was shown before it was raised";
            EXPECT_EQ(Whole.End, Record.Shown) << "the summary does not run until the end was shown";
            // Every line's closure ran before the end was shown: they are
            // all inside the run.
            std::size_t Before = 0;
            for (const TJJSpan& S : All)
                Before += S.Kind == TJJSpanKind::skUiRun && S.End <= Record.Shown ? 1 : 0;
            EXPECT_EQ(Before, H.Lines.size()) << "lines' closures ended after the end was shown";
        } else {
            EXPECT_EQ(Record.Shown, -1);
            EXPECT_EQ(Whole.End, Record.End) << "a blocking run ends where the coordinator raised its end";
        }
        const double Timed = P.Units / H.Ends[0].Seconds;
        EXPECT_NEAR(Whole.Measured, Timed, CRateSlack * Timed)
            << "the summary's rate is not the rate the front end timed";
    }
}

// Closing mid-run: every line a posted worker queued is shown once the
// workers are joined (as the joins show a blocking worker's), none twice,
// and what was shown is the start of a run by the line rules.
TEST(PostedHandOver, CloseMidRunShowsEveryQueuedLineOnce)
{
    for (const TJJHandOverMode Mode : {TJJHandOverMode::hmBlocking, TJJHandOverMode::hmPosted}) {
        SCOPED_TRACE(HandOverName(Mode));
        THost H(Mode, 64, Fast(), 1ms);
        H.FrontEnd.StartRun(*H.Mgt);
        ASSERT_TRUE(WaitUntil([&] { return H.Lines.size() >= 30; }, CRunGuard)) << "waiting for 30 lines";
        {
            TWatchdog Guard("closing mid-run");
            H.Mgt.reset();
            H.FrontEnd.TakeQueued();
        }
        EXPECT_EQ(H.FrontEnd.Posted().Queued(), 0u);
        EXPECT_TRUE(H.Ends.empty()) << "a close is no end of run: " << (H.Ends.empty() ? "" : H.Ends[0].Reason) << " after " << H.Lines.size() << " lines";
        // Completed with made-up finishing lines, the partial log must be a
        // prefix no rule objects to: each line's numbers follow the last.
        int LastFinished = 0;
        for (const std::string& L : H.Lines) {
            runcheck::TCount Count;
            if (runcheck::ParseCount(L, Count)) {
                EXPECT_EQ(Count.Done, LastFinished + 1) << "a count line lost or shown twice: " << L;
                LastFinished = Count.Done;
            }
        }
        EXPECT_GT(LastFinished, 0);
    }
}

}  // namespace
