#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestUtil.h"
#include "platform/Event.h"
#include "platform/Finally.h"
#include "platform/Method.h"
#include "threads/uSimpleThread.h"

using namespace testutil;

namespace {

// A worker that counts its hooks and keeps its exception reports.
class TProbeThread : public TSimpleThread {
public:
    std::atomic<int> Parks{0};   // PauseExecute calls: each comes just before the worker waits
    std::atomic<int> AfterExecuteCalls{0};
    std::atomic<int> ProcErrCalls{0};
    std::mutex ReportLock;
    std::vector<std::string> Reports;   // guarded by ReportLock

    TProbeThread() { OnDebugMsg = plat::Bind<&TProbeThread::TakeReport>(this); }

    std::vector<std::string> TakenReports()
    {
        std::lock_guard Guard(ReportLock);
        return Reports;
    }

protected:
    void PauseExecute() override { ++Parks; }
    void AfterExecute() override { ++AfterExecuteCalls; }
    void OnThreadProcErr(const std::exception&) override { ++ProcErrCalls; }

private:
    void TakeReport(const std::string& AMsg)
    {
        std::lock_guard Guard(ReportLock);
        Reports.push_back(AMsg);
    }
};

// Globals for the plain-procedure kind, which cannot carry state.
std::atomic<int> GSimpleRuns{0};
std::atomic<std::thread::id> GSimpleThreadId{};
void SimpleJob()
{
    GSimpleThreadId = std::this_thread::get_id();
    ++GSimpleRuns;
}

struct TObjectJob {
    std::atomic<int> Runs{0};
    std::atomic<std::thread::id> RanOn{};
    void Run()
    {
        RanOn = std::this_thread::get_id();
        ++Runs;
    }
};

TEST(SimpleThread, EachProcKindRunsOnTheWorker)
{
    auto T = plat::New<TProbeThread>();
    TObjectJob Obj;
    std::atomic<int> AnoRuns{0};
    std::atomic<std::thread::id> AnoThread{};

    GSimpleRuns = 0;
    T->ExeProcInThread(&SimpleJob);
    ASSERT_TRUE(WaitUntil([] { return GSimpleRuns == 1; }));
    T->ExeProcInThread(plat::Bind<&TObjectJob::Run>(&Obj));
    ASSERT_TRUE(WaitUntil([&] { return Obj.Runs == 1; }));
    T->ExeProcInThread(TSimpleThread::TAnonymousProc([&] {
        AnoThread = std::this_thread::get_id();
        ++AnoRuns;
    }));
    ASSERT_TRUE(WaitUntil([&] { return AnoRuns == 1; }));

    EXPECT_EQ(GSimpleThreadId.load(), T->ThreadID());
    EXPECT_EQ(Obj.RanOn.load(), T->ThreadID());
    EXPECT_EQ(AnoThread.load(), T->ThreadID());
    EXPECT_NE(T->ThreadID(), std::this_thread::get_id());
    RunGuarded([&] { T.reset(); }, "freeing the worker");
    EXPECT_EQ(GSimpleRuns, 1) << "a kind ran again after another kind was posted";
    EXPECT_EQ(Obj.Runs, 1);
    EXPECT_EQ(AnoRuns, 1);
}

// A worker held inside its body before it ever waits, so posts made now
// land before the first wait for certain.
class TGatedStartThread : public TSimpleThread {
public:
    plat::TEvent Gate;
    std::atomic<bool> InBefore{false};
    std::atomic<int> Parks{0};   // PauseExecute calls

    // Opens the gate first, so a failed test can still free the worker.
    void BeforeDestruction() override
    {
        Gate.SetEvent();
        TSimpleThread::BeforeDestruction();
    }

protected:
    void BeforeExecute() override
    {
        InBefore = true;
        Gate.WaitFor(plat::INFINITE);
    }
    void PauseExecute() override { ++Parks; }
};

// Posts made before the first wait run as soon as the worker gets there, and
// two of them coalesce into one run of the last.
TEST(SimpleThread, PostsBeforeTheFirstWaitRunCoalescedIntoTheLastOne)
{
    auto T = plat::New<TGatedStartThread>();
    ASSERT_TRUE(WaitUntil([&] { return T->InBefore.load(); }));
    std::atomic<int> First{0}, Second{0};
    T->ExeProcInThread(TSimpleThread::TAnonymousProc([&] { ++First; }));
    T->ExeProcInThread(TSimpleThread::TAnonymousProc([&] { ++Second; }));
    T->Gate.SetEvent();
    ASSERT_TRUE(WaitUntil([&] { return Second >= 1; }));
    // Back before its wait after the run: the first park came before the run.
    ASSERT_TRUE(WaitUntil([&] { return T->Parks >= 2; }));
    // A worker that stays parked signals nothing, so a wrong second wake-up gets 30 ms to show.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(T->Parks, 2) << "the worker woke again with nothing new posted";
    RunGuarded([&] { T.reset(); }, "freeing the worker");
    EXPECT_EQ(First, 0);
    EXPECT_EQ(Second, 1);
}

TEST(SimpleThread, PostDuringARunRunsOnceMore)
{
    auto T = plat::New<TProbeThread>();
    plat::TEvent Release;
    const auto OpenOnExit = plat::Finally([&] { Release.SetEvent(); });   // runs before T is freed
    std::atomic<int> Runs{0};
    std::atomic<bool> Inside{false};
    T->ExeProcInThread(TSimpleThread::TAnonymousProc([&] {
        ++Runs;
        Inside = true;
        Release.WaitFor(plat::INFINITE);
    }));
    ASSERT_TRUE(WaitUntil([&] { return Inside.load(); }));
    std::atomic<int> Later{0};
    T->ExeProcInThread(TSimpleThread::TAnonymousProc([&] { ++Later; }));
    Release.SetEvent();
    ASSERT_TRUE(WaitUntil([&] { return Later >= 1; }));
    // Parked before the first run, before the post's run and after it.
    ASSERT_TRUE(WaitUntil([&] { return T->Parks >= 3; }));
    // A worker that stays parked signals nothing, so a wrong extra wake-up gets 30 ms to show.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(T->Parks, 3) << "the worker woke again with nothing new posted";
    RunGuarded([&] { T.reset(); }, "freeing the worker");
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(Later, 1);
}

TEST(SimpleThread, AJobThatRepostsItselfKeepsCycling)
{
    auto T = plat::New<TProbeThread>();
    std::atomic<int> Cycles{0};
    TProbeThread* Raw = T.get();
    std::function<void()> Cycle = [&] {
        if (++Cycles < 50)
            Raw->ExeProcInThread(TSimpleThread::TAnonymousProc(Cycle));
    };
    T->ExeProcInThread(TSimpleThread::TAnonymousProc(Cycle));
    EXPECT_TRUE(WaitUntil([&] { return Cycles == 50; }));
    RunGuarded([&] { T.reset(); }, "freeing the worker");
    EXPECT_EQ(Cycles, 50);
}

class TTaggedWorker : public TProbeThread {};

TEST(SimpleThread, StdExceptionIsReportedAndTheThreadGoesOn)
{
    auto T = plat::New<TTaggedWorker>();
    T->TagID = -7;
    T->ExeProcInThread(TSimpleThread::TAnonymousProc([] { throw std::runtime_error("任务失败 boom"); }));
    ASSERT_TRUE(WaitUntil([&] { return T->ProcErrCalls == 1; }));
    const auto Reports = T->TakenReports();
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0], "ClassName:TTaggedWorker\r\nTagID:-7\r\nErrMsg:任务失败 boom\r\n");

    std::atomic<int> Next{0};
    T->ExeProcInThread(TSimpleThread::TAnonymousProc([&] { ++Next; }));
    EXPECT_TRUE(WaitUntil([&] { return Next == 1; }));
    RunGuarded([&] { T.reset(); }, "freeing the worker");
}

TEST(SimpleThread, NonStdExceptionEndsTheBodyAndIsKept)
{
    auto T = plat::New<TProbeThread>();
    T->ExeProcInThread(TSimpleThread::TAnonymousProc([] { throw 42; }));
    ASSERT_TRUE(WaitUntil([&] { return T->Finished(); }));
    auto Fatal = T->FatalException();
    ASSERT_TRUE(Fatal);
    EXPECT_THROW(std::rethrow_exception(Fatal), int);
    EXPECT_EQ(T->AfterExecuteCalls, 0) << "the body must end at once, without AfterExecute";
    EXPECT_EQ(T->ProcErrCalls, 0);
    RunGuarded([&] { T.reset(); }, "freeing a dead worker");
}

TEST(SimpleThread, StartAndStopOnlyFlipTheFlag)
{
    auto T = plat::New<TProbeThread>();
    EXPECT_FALSE(T->WaitStop());
    T->StopThread();
    EXPECT_TRUE(T->WaitStop());
    std::atomic<int> Runs{0};
    T->ExeProcInThread(TSimpleThread::TAnonymousProc([&] { ++Runs; }));
    EXPECT_TRUE(WaitUntil([&] { return Runs == 1; })) << "a stopped worker still runs posted jobs";
    T->StartThread();
    EXPECT_FALSE(T->WaitStop());
    RunGuarded([&] { T.reset(); }, "freeing the worker");
}

// ---- SleepExceptStopped --------------------------------------------------

class SleepTest : public ::testing::Test {
protected:
    // Runs SleepExceptStopped(ATimeOut) on the worker, never stopped.
    std::chrono::milliseconds SleepOnWorker(std::uint32_t ATimeOut)
    {
        auto T = plat::New<TProbeThread>();
        TProbeThread* Raw = T.get();
        std::atomic<bool> Started{false}, Done{false};
        std::atomic<long long> ElapsedMsValue{0};
        T->ExeProcInThread(TSimpleThread::TAnonymousProc([&] {
            const auto Start = TClock::now();
            Started = true;
            Raw->SleepExceptStopped(ATimeOut);
            ElapsedMsValue = ElapsedMs(Start).count();
            Done = true;
        }));
        EXPECT_TRUE(WaitUntil([&] { return Started.load(); }));
        EXPECT_TRUE(WaitUntil([&] { return Done.load(); }));
        RunGuarded([&] { T.reset(); }, "freeing the worker");
        return std::chrono::milliseconds(ElapsedMsValue.load());
    }

    struct TStopped {
        std::chrono::steady_clock::duration StoppedAfterStart, EndedAfterStart;
    };

    // Runs SleepExceptStopped(ATimeOut) on the worker and stops it 20 ms
    // after the worker said it was about to sleep.
    TStopped SleepStoppedOnWorker(std::uint32_t ATimeOut)
    {
        auto T = plat::New<TProbeThread>();
        TProbeThread* Raw = T.get();
        std::atomic<TClock::time_point> Start{}, End{};
        std::atomic<bool> Started{false};
        T->ExeProcInThread(TSimpleThread::TAnonymousProc([&] {
            Start = TClock::now();
            Started = true;
            Raw->SleepExceptStopped(ATimeOut);
            End = TClock::now();
        }));
        EXPECT_TRUE(WaitUntil([&] { return Started.load(); }));
        // SleepExceptStopped signals nothing once inside, so 20 ms make the stop land in the sleep, not before it.
        std::this_thread::sleep_for(20ms);
        const auto Stopped = TClock::now();
        T->StopThread();
        EXPECT_TRUE(WaitUntil([&] { return End.load() != TClock::time_point{}; }));
        RunGuarded([&] { T.reset(); }, "freeing the worker");
        return {Stopped - Start.load(), End.load() - Start.load()};
    }
};

constexpr long long CClockSlackMs = 3;
constexpr auto CLongSleep = 3'600'000u;   // an hour: only a stop can end it in a test

TEST_F(SleepTest, ZeroReturnsAtOnce)
{
    EXPECT_LT(SleepOnWorker(0), CHangGuard);
}

TEST_F(SleepTest, SleepsItsTimeWhenNotStopped)
{
    EXPECT_GE(SleepOnWorker(100).count(), 100 - CClockSlackMs);
}

// An hour-long sleep can only end early because of the stop, so it must end
// after the stop and well within the hang guard. How long after depends on
// where in its 50 ms slice the stop found it, which the test cannot know
// without assuming how soon the worker starts sleeping; that part is left
// to the worker-settle and whole-run tests.
TEST_F(SleepTest, StopEndsALongSleep)
{
    const auto Result = SleepStoppedOnWorker(CLongSleep);
    EXPECT_GE(Result.EndedAfterStart, Result.StoppedAfterStart);
    EXPECT_LT(Result.EndedAfterStart, CHangGuard);
}

TEST_F(SleepTest, TimeOutsOfTwoToTheThirtyFirstOrMoreReturnAtOnce)
{
    // The time left is a signed 32-bit value: these time-outs are negative.
    for (std::uint32_t TimeOut : {0x8000'0000u, 0xFFFF'FFFFu})
        EXPECT_LT(SleepOnWorker(TimeOut), CHangGuard) << TimeOut;
}

TEST(SimpleThread, AlreadyStoppedSleepReturnsAtOnce)
{
    auto T = plat::New<TProbeThread>();
    T->StopThread();
    const auto Start = TClock::now();
    T->SleepExceptStopped(CLongSleep);   // the flag is read on the calling thread
    EXPECT_LT(ElapsedMs(Start), CHangGuard);
    RunGuarded([&] { T.reset(); }, "freeing the worker");
}

// ---- Destruction ---------------------------------------------------------

TEST(SimpleThread, FreeingAParkedThreadReturnsAndRunsAfterExecute)
{
    auto T = plat::New<TProbeThread>();
    ASSERT_FALSE(T->Finished());
    int After = -1;
    RunGuarded(
        [&] {
            TProbeThread* Raw = T.get();
            Raw->BeforeDestruction();   // the first phase of Free, observable before delete
            After = Raw->AfterExecuteCalls.load();
            EXPECT_TRUE(Raw->Finished());
            EXPECT_TRUE(Raw->WaitStop());
            EXPECT_TRUE(Raw->Terminated());
            delete T.release();
        },
        "freeing a parked worker");
    EXPECT_EQ(After, 1);
}

TEST(SimpleThread, FreeingDuringSleepExceptStoppedLetsTheJobFinish)
{
    auto T = plat::New<TProbeThread>();
    TProbeThread* Raw = T.get();
    std::atomic<bool> Sleeping{false}, JobDone{false};
    T->ExeProcInThread(TSimpleThread::TAnonymousProc([&] {
        Sleeping = true;
        Raw->SleepExceptStopped(CLongSleep);
        JobDone = true;
    }));
    ASSERT_TRUE(WaitUntil([&] { return Sleeping.load(); }));
    const auto Start = TClock::now();
    RunGuarded([&] { T.reset(); }, "freeing a sleeping worker");
    EXPECT_TRUE(JobDone) << "the running job must be allowed to finish";
    EXPECT_LT(ElapsedMs(Start), CHangGuard);
}

// A UI-thread join keeps serving the hand-overs of the thread it joins.
TEST(SimpleThread, FreeingOnTheUiThreadServesItsSynchronizeCalls)
{
    ASSERT_TRUE(plat::TThread::IsMainThread());
    plat::TEvent InJob;   // before T: the job may still set it while T is freed
    std::vector<int> Shown;   // UI thread only
    auto T = plat::New<TProbeThread>();
    T->ExeProcInThread(TSimpleThread::TAnonymousProc([&] {
        InJob.SetEvent();
        for (int I = 0; I < 3; ++I)
            plat::TThread::Synchronize([&, I] { Shown.push_back(I); });
    }));
    // Do not pump here: the worker blocks in its first Synchronize.
    ASSERT_EQ(InJob.WaitFor(CHangGuardMs), plat::TWaitResult::wrSignaled);
    {
        TWatchdog Guard("freeing a worker blocked in Synchronize");
        T.reset();
    }
    EXPECT_EQ(Shown, (std::vector<int>{0, 1, 2}));
}

}  // namespace
