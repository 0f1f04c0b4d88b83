// Faults injected through test seams into the coordinator and its front-end
// contract: a failing sink, StartWork at the worst moments, exceptions that
// end worker threads. Each test shows that no unit is lost and no run hangs.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RunCheck.h"
#include "RunHarness.h"
#include "TestUtil.h"
#include "platform/Thread.h"
#include "work/uJJMgt.h"

using namespace testutil;

namespace {

constexpr auto CRunGuard = 30s;   // a whole run takes about two seconds

struct ESinkFailed : std::runtime_error {
    ESinkFailed() : std::runtime_error("sink failed: 写日志失败") {}
};

// Every unit finished with the right sum, as the coordinator holds them.
::testing::AssertionResult AllUnitsFinished(TJJMgt& AMgt)
{
    std::lock_guard Guard(AMgt.JJAppleList());
    for (const TJJApple* A : AMgt.JJAppleList())
        if (!A->Selected || !A->Worked || A->Sum != A->Param * (A->Param + 1) / 2)
            return ::testing::AssertionFailure() << "unit " << A->Index << " not finished";
    return ::testing::AssertionSuccess();
}

int WorkerOfThisThread(TJJMgt& AMgt)
{
    for (const TJJThread* W : AMgt.JJThreadList())
        if (W->ThreadID() == std::this_thread::get_id())
            return W->Index;
    return -1;
}

// ---- StartWork at the worst moments ---------------------------------------

// Inside a hand-over the worker that handed it over may hold the unit lock
// until the closure returns: StartWork must refuse, not wait.
TEST(StartWorkFault, InsideAHandOverClosureThrowsInsteadOfHanging)
{
    TRunHarness H;
    bool Refused = false, StillIdle = false;
    {
        // Any hand-over, from a thread that is not a worker.
        std::atomic<bool> Done{false};
        std::thread Other([&] {
            plat::TThread::Synchronize([&] {
                EXPECT_THROW(H.Mgt->StartWork(), std::logic_error);
                StillIdle = !H.Mgt->RunActive();
            });
            Done = true;
        });
        TWatchdog Guard("StartWork inside a plain hand-over");
        EXPECT_TRUE(WaitUntil([&] { return Done.load(); }));
        Other.join();
    }
    EXPECT_TRUE(StillIdle);

    // The end-of-run hand-over, whose worker holds the unit lock.
    H.OnEndServed = [&] {
        try {
            H.Mgt->StartWork();
        } catch (const std::logic_error&) {
            Refused = true;
        }
        StillIdle = !H.Mgt->RunActive();
    };
    H.Mgt->StartWork();
    {
        TWatchdog Guard("StartWork inside the end-of-run hand-over");
        ASSERT_TRUE(WaitUntil([&] { return H.Ends == 1; }, CRunGuard));
    }
    EXPECT_TRUE(Refused);
    EXPECT_TRUE(StillIdle);
    H.OnEndServed = nullptr;

    // Once the closure has returned, the same start works.
    H.Mgt->StartWork();
    ASSERT_TRUE(WaitUntil([&] { return H.Ends == 2; }, CRunGuard));
    const auto Runs = runcheck::SplitRuns(H.Lines);
    ASSERT_EQ(Runs.size(), 2u);
    for (const auto& R : Runs)
        EXPECT_TRUE(runcheck::CheckRun(R));
}

// A UI thread that starts the next run as soon as it sees RunActive() turn
// false finds the end-of-run hand-over still pending and the lock held by
// its worker; waiting for the lock must serve that hand-over.
TEST(StartWorkFault, TheMomentRunActiveTurnsFalseCompletes)
{
    TRunHarness H;
    constexpr int CRestarts = 2;
    H.Mgt->StartWork();
    for (int Restart = 1; Restart <= CRestarts; ++Restart) {
        // Serve up to the end line, then stop serving: the end hand-over
        // comes after RunActive() turns false and must still be pending.
        ASSERT_TRUE(WaitUntil([&] { return H.DoneLines() == Restart; }, CRunGuard)) << "run " << Restart;
        const auto Deadline = TClock::now() + CHangGuard;
        while (H.Mgt->RunActive() && TClock::now() < Deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_FALSE(H.Mgt->RunActive());
        // A posted end line does not hold its worker back, so the end
        // hand-over may have been served with it already.
        if (H.FrontEnd.HandOverMode() == TJJHandOverMode::hmBlocking) {
            EXPECT_EQ(H.Ends, Restart - 1);
        }
        {
            TWatchdog Guard("StartWork while the end hand-over is pending");
            H.Mgt->StartWork();
        }
        EXPECT_EQ(H.Ends, Restart) << "the pending end hand-over was served during StartWork";
    }
    ASSERT_TRUE(WaitUntil([&] { return H.Ends == CRestarts + 1; }, CRunGuard));
    const auto Runs = runcheck::SplitRuns(H.Lines);
    ASSERT_EQ(Runs.size(), std::size_t{CRestarts + 1});
    for (const auto& R : Runs)
        EXPECT_TRUE(runcheck::CheckRun(R));
}

// ---- A sink that throws ---------------------------------------------------

// Which line the sink fails on, counting the lines of one run as the
// coordinator sends them.
struct TSinkFault {
    const char* Name;
    bool (*Matches)(const std::string& ALine, int AFinishedBefore, const std::string& APrevious);
    bool EndsWithError;   // the run ends with mtErr instead of completing
};

bool IsDetailOfFinished(const std::string& ALine)
{
    runcheck::TDetail D;
    return runcheck::ParseDetail(ALine, D) && D.State == "已处理";
}

bool IsLastCount(const std::string& ALine)
{
    runcheck::TCount C;
    return runcheck::ParseCount(ALine, C) && C.Done == 100;
}

void PrintTo(const TSinkFault& AFault, std::ostream* AOut)
{
    *AOut << AFault.Name;
}

const TSinkFault CSinkFaults[] = {
    {"FailureLine", [](const std::string& L, int, const std::string&) { return L == CFailedLine; },
     false},
    {"FinishedLine",
     [](const std::string& L, int Finished, const std::string&) {
         return IsDetailOfFinished(L) && Finished == 10;
     },
     false},
    {"LastDetailLine",
     [](const std::string& L, int Finished, const std::string&) {
         return IsDetailOfFinished(L) && Finished == 99;
     },
     true},
    {"LastCountLine", [](const std::string& L, int, const std::string&) { return IsLastCount(L); }, true},
    {"LastSeparator",
     [](const std::string& L, int, const std::string& Previous) {
         return L == CSeparatorLine && IsLastCount(Previous);
     },
     true},
    {"EndLine", [](const std::string& L, int, const std::string&) { return L == CAllDoneLine; }, true},
};

class SinkFault : public ::testing::TestWithParam<TSinkFault> {};

// The sink fails once, on one line. The unit's state never depends on the
// line; the worker that sent it parks for the rest of the run; the run either
// completes or, when the last unit was being reported, ends with mtErr and
// the reason. The next run is complete and uses the parked worker again.
TEST_P(SinkFault, NoUnitIsLostAndTheRunEnds)
{
    const TSinkFault& Fault = GetParam();
    TRunHarness H;
    // Written on the workers under the coordinator's lock, read afterwards.
    std::atomic<bool> Thrown{false};
    std::atomic<int> Sent{0}, SentBeforeThrow{-1}, Thrower{-1}, Finished{0};
    std::string Previous;   // guarded by the coordinator's lock, which serialises BeforeLine
    H.BeforeLine = [&](const std::string& ALine) {
        const std::string Before = std::exchange(Previous, ALine);
        if (!Thrown && Fault.Matches(ALine, Finished, Before)) {
            Thrown = true;
            SentBeforeThrow = Sent.load();
            Thrower = WorkerOfThisThread(*H.Mgt);
            throw ESinkFailed();
        }
        Finished += IsDetailOfFinished(ALine);
        ++Sent;
    };

    H.Mgt->StartWork();
    ASSERT_TRUE(WaitUntil([&] { return H.Ends + static_cast<int>(H.Errors.size()) == 1; }, CRunGuard))
        << "the run neither completed nor ended with an error";
    EXPECT_FALSE(H.Mgt->RunActive());
    ASSERT_TRUE(Thrown);
    ASSERT_GE(Thrower, 0);
    EXPECT_TRUE(AllUnitsFinished(*H.Mgt));
    if (Fault.EndsWithError) {
        EXPECT_EQ(H.Ends, 0);
        EXPECT_EQ(H.Errors, std::vector<std::string>{ESinkFailed().what()});
        EXPECT_EQ(H.Mgt->ErrorReason(), ESinkFailed().what());
        EXPECT_EQ(H.DoneLines(), 0);
    } else {
        EXPECT_TRUE(H.Errors.empty());
        EXPECT_EQ(H.DoneLines(), 1);
        EXPECT_EQ(H.Mgt->ErrorReason(), "");
    }
    // Lines the sink took are all in the log, and none came from the worker
    // that failed after its failure.
    ASSERT_EQ(static_cast<int>(H.Lines.size()), Sent.load());
    for (std::size_t I = static_cast<std::size_t>(SentBeforeThrow.load()); I < H.LineWorkers.size(); ++I)
        EXPECT_NE(H.LineWorkers[I], Thrower) << "line " << I << " came from the parked worker";
    std::set<int> Shown;
    for (const auto& L : H.Lines) {
        runcheck::TDetail D;
        if (IsDetailOfFinished(L) && runcheck::ParseDetail(L, D)) {
            EXPECT_TRUE(Shown.insert(D.Index).second) << "unit " << D.Index << " finished twice";
        }
    }

    const std::size_t FirstRunLines = H.Lines.size();
    H.Mgt->StartWork();
    ASSERT_TRUE(WaitUntil([&] { return H.DoneLines() == (Fault.EndsWithError ? 1 : 2); }, CRunGuard));
    const std::vector<std::string> Second(H.Lines.begin() + static_cast<std::ptrdiff_t>(FirstRunLines),
                                          H.Lines.end());
    EXPECT_TRUE(runcheck::CheckRun(Second));
    const std::vector<int> SecondWorkers(H.LineWorkers.begin() + static_cast<std::ptrdiff_t>(FirstRunLines),
                                         H.LineWorkers.end());
    EXPECT_NE(std::find(SecondWorkers.begin(), SecondWorkers.end(), Thrower.load()), SecondWorkers.end())
        << "the worker that failed did not come back for the next run";
}

INSTANTIATE_TEST_SUITE_P(Lines, SinkFault, ::testing::ValuesIn(CSinkFaults),
                         [](const ::testing::TestParamInfo<TSinkFault>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

// A sink that fails on every finished unit parks each worker after its first
// unit: when the last one leaves, units are unfinished and nobody is left to
// take them, so the run ends with mtErr instead of hanging.
TEST(WorkerFault, NoWorkerLeftEndsTheRunWithAnError)
{
    TRunHarness H;
    std::atomic<bool> Failing{true};
    H.BeforeLine = [&](const std::string& ALine) {
        if (Failing && IsDetailOfFinished(ALine))
            throw ESinkFailed();
    };
    H.Mgt->StartWork();
    ASSERT_TRUE(WaitUntil([&] { return !H.Errors.empty(); }, CRunGuard));
    EXPECT_FALSE(H.Mgt->RunActive());
    EXPECT_EQ(H.Ends, 0);
    ASSERT_EQ(H.Errors.size(), 1u);
    EXPECT_EQ(H.Errors[0],
              "工作线程已全部停止,未完成工作量:95,错误:" + std::string(ESinkFailed().what()));
    {
        std::lock_guard Guard(H.Mgt->JJAppleList());
        int Worked = 0, Held = 0;
        for (const TJJApple* A : H.Mgt->JJAppleList()) {
            Worked += A->Worked;
            Held += A->Selected && !A->Worked;
        }
        EXPECT_EQ(Worked, 5);
        EXPECT_EQ(Held, 0) << "a parked worker kept a unit";
    }

    Failing = false;
    H.Mgt->StartWork();
    ASSERT_TRUE(WaitUntil([&] { return H.Ends == 1; }, CRunGuard));
    // Five requests, no failure, and every finished line failed: the first
    // run showed nothing, so the log is the second run alone.
    EXPECT_TRUE(runcheck::CheckRun(H.Lines));
}

// Something that is not a std::exception ends the worker's thread (kept as
// its FatalException). The process goes on; the run ends with mtErr once
// all five have ended, and StartWork then refuses instead of starting a run
// that nobody could work.
TEST(WorkerFault, NonStdExceptionsEndEveryWorkerAndStartWorkRefuses)
{
    TRunHarness H;
    H.BeforeLine = [&](const std::string& ALine) {
        if (IsDetailOfFinished(ALine))
            throw 42;
    };
    H.Mgt->StartWork();
    ASSERT_TRUE(WaitUntil([&] { return !H.Errors.empty(); }, CRunGuard));
    EXPECT_NE(H.Errors[0].find("未知异常"), std::string::npos) << H.Errors[0];
    for (const TJJThread* W : H.Mgt->JJThreadList()) {
        ASSERT_TRUE(WaitUntil([&] { return W->Finished(); })) << "worker " << W->Index;
        EXPECT_THROW(std::rethrow_exception(W->FatalException()), int);
    }
    EXPECT_THROW(H.Mgt->StartWork(), std::runtime_error);
    EXPECT_FALSE(H.Mgt->RunActive());
}

}  // namespace
