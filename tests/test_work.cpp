#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RunCheck.h"
#include "RunHarness.h"
#include "TestUtil.h"
#include "platform/Event.h"
#include "platform/Method.h"
#include "platform/Random.h"
#include "platform/Thread.h"
#include "work/uJJApple.h"
#include "work/uJJMgt.h"
#include "work/uJJThread.h"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace testutil;

namespace {

// The CPU time the process has used, in ms. std::clock() counts it on POSIX
// but wall time on Windows.
double ProcessCpuMs()
{
#ifdef _WIN32
    FILETIME Created, Exited, Kernel, User;
    if (!GetProcessTimes(GetCurrentProcess(), &Created, &Exited, &Kernel, &User))
        throw std::runtime_error("GetProcessTimes failed");
    const auto Ticks = [](const FILETIME& AFile) {
        return (static_cast<std::uint64_t>(AFile.dwHighDateTime) << 32) | AFile.dwLowDateTime;
    };
    return static_cast<double>(Ticks(Kernel) + Ticks(User)) / 1e4;   // 100 ns ticks
#else
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

// ---- Units ---------------------------------------------------------------

TEST(JJApple, DetailLine)
{
    struct TCase {
        std::int32_t Index, Param, Sum;
        bool Worked;
        const char* Expected;
    };
    const TCase Cases[] = {
        {0, 0, 0, false, "任务信息:Index:0,Param:0,Sum:0,状态:未计算"},
        {3, 103, 5356, true, "任务信息:Index:3,Param:103,Sum:5356,状态:已处理"},
        {3, 103, 0, false, "任务信息:Index:3,Param:103,Sum:0,状态:未计算"},
        {-1, -2147483647 - 1, 2147483647, true,
         "任务信息:Index:-1,Param:-2147483648,Sum:2147483647,状态:已处理"},
    };
    for (const auto& C : Cases) {
        TJJApple A;
        A.Index = C.Index;
        A.Param = C.Param;
        A.Sum = C.Sum;
        A.Worked = C.Worked;
        A.Selected = !C.Worked;   // Selected never shows in the line
        EXPECT_EQ(A.ToDetail(), C.Expected);
    }
    EXPECT_EQ(TJJApple().ToDetail(), "任务信息:Index:0,Param:0,Sum:0,状态:未计算");
}

TEST(JJAppleList, InitCreatesNumbersAndResets)
{
    TJJAppleList L;
    L.Init(100);
    ASSERT_EQ(L.Count(), 100);
    for (std::int32_t I = 0; I < 100; ++I) {
        EXPECT_EQ(L.Items(I)->Index, I);
        EXPECT_EQ(L.Items(I)->Param, I + 100);
    }

    std::vector<const TJJApple*> Before(L.begin(), L.end());
    for (TJJApple* A : L) {
        A->Sum = 7;
        A->Selected = true;
        A->Worked = true;
    }
    L.Shuffle();
    L.Init(100);
    ASSERT_EQ(L.Count(), 100);
    std::set<const TJJApple*> Same(L.begin(), L.end());
    EXPECT_EQ(Same, std::set<const TJJApple*>(Before.begin(), Before.end())) << "Init replaced units";
    for (const TJJApple* A : L) {
        EXPECT_EQ(A->Param, A->Index + 100) << "Init renumbered a shuffled unit";
        EXPECT_EQ(A->Sum, 0);
        EXPECT_FALSE(A->Selected);
        EXPECT_FALSE(A->Worked);
    }
}

TEST(JJAppleList, InitNeverShrinks)
{
    TJJAppleList L;
    L.Init(5);
    L.Items(4)->Selected = true;
    L.Init(3);
    EXPECT_EQ(L.Count(), 5);
    EXPECT_FALSE(L.Items(4)->Selected) << "units past ACount must be reset too";
    L.Init(0);
    EXPECT_EQ(L.Count(), 5);
}

TEST(JJAppleList, GetUnSelectAppleGivesTheFirstFreeUnit)
{
    TJJAppleList L;
    EXPECT_EQ(L.GetUnSelectApple(), nullptr);
    L.Init(4);
    for (TJJApple* A : L)
        A->Selected = true;
    EXPECT_EQ(L.GetUnSelectApple(), nullptr);
    L.PutBack(L.Items(2));
    EXPECT_EQ(L.GetUnSelectApple(), L.Items(2));
    L.PutBack(L.Items(3));
    EXPECT_EQ(L.GetUnSelectApple(), L.Items(2));
    L.PutBack(L.Items(1));
    EXPECT_EQ(L.GetUnSelectApple(), L.Items(1));
    EXPECT_FALSE(L.Items(1)->Selected) << "GetUnSelectApple must not mark the unit";
}

TEST(JJAppleList, PutBackFreesTheUnit)
{
    TJJAppleList L;
    L.Init(2);
    TJJApple* const A = L.GetUnSelectApple();
    A->Selected = true;
    A->Worked = true;
    L.PutBack(A);
    EXPECT_FALSE(A->Selected);
    EXPECT_FALSE(A->Worked);
    EXPECT_EQ(L.GetUnSelectApple(), A);
}

// The list's remembered scan position must always give the unit a plain
// scan from the start gives, through hand-outs, put-backs (which lower the
// position), reshuffles and single exchanges (which reset it).
TEST(JJAppleList, RememberedScanGivesThePlainScansUnit)
{
    const auto PlainScan = [](const TJJAppleList& AList) -> TJJApple* {
        for (TJJApple* A : AList)
            if (!A->Selected)
                return A;
        return nullptr;
    };
    plat::RandSeed(7);
    for (const std::int32_t Count : {1, 2, 17, 300}) {
        SCOPED_TRACE(Count);
        TJJAppleList L;
        L.Init(Count);
        std::vector<TJJApple*> Held;
        for (int Step = 0; Step < 20 * Count; ++Step) {
            const int Op = plat::Random(11);
            if (Op < 6) {
                TJJApple* const Free = L.GetUnSelectApple();
                ASSERT_EQ(Free, PlainScan(L)) << "step " << Step;
                if (Free != nullptr) {
                    Free->Selected = true;
                    Held.push_back(Free);
                }
            } else if (Op < 9 && !Held.empty()) {
                const auto I = static_cast<std::size_t>(plat::Random(static_cast<std::int32_t>(Held.size())));
                L.PutBack(Held[I]);
                Held.erase(Held.begin() + static_cast<std::ptrdiff_t>(I));
            } else if (Op == 9) {
                L.Init(Count);
                L.Shuffle();
                Held.clear();
            } else if (Count > 1) {
                // Shuffle's single step: a free unit may move in front.
                L.Shuffle();
            }
        }
    }
}

TEST(JJAppleList, ToTextJoinsLinesWithoutTrailingBreak)
{
    TJJAppleList L;
    EXPECT_EQ(L.ToText(), "");
    L.Init(2);
    L.Items(1)->Worked = true;
    L.Items(1)->Sum = 5151;
    EXPECT_EQ(L.ToText(),
              "任务信息:Index:0,Param:100,Sum:0,状态:未计算\r\n"
              "任务信息:Index:1,Param:101,Sum:5151,状态:已处理");
}

// ---- Work threads --------------------------------------------------------

TEST(JJThread, SumWrapsIn32Bits)
{
    struct TCase {
        std::int32_t Param, Sum;
    };
    const TCase Cases[] = {
        {100, 5050}, {199, 19900}, {1, 1}, {0, 0}, {-5, 0}, {-2147483647 - 1, 0},
        {65535, 2147450880},
        {65536, -2147450880},   // 2147516416 wrapped
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TJJThread::SumTo(C.Param), C.Sum) << "Param " << C.Param;
}

// Records the statuses one worker raises; on jsGetData it hands out Unit
// with ForceErr as set.
struct TRecorder {
    std::mutex Lock;
    std::vector<TJJStatus> Statuses;   // guarded by Lock
    TJJApple* Unit = nullptr;
    bool ForceErr = false;

    void OnStatus(TJJThread* Sender, TJJStatus AStatus)
    {
        std::lock_guard Guard(Lock);
        Statuses.push_back(AStatus);
        if (AStatus == TJJStatus::jsGetData) {
            Sender->JJApple = Unit;
            Sender->ForceErr = ForceErr;
            Unit = nullptr;   // one unit per test
        } else if (AStatus == TJJStatus::jsNoData) {
            Sender->StopThread();
        }
    }
    std::vector<TJJStatus> Taken()
    {
        std::lock_guard Guard(Lock);
        return Statuses;
    }
};

TEST(JJThread, OutcomeOfACycle)
{
    using S = TJJStatus;
    struct TCase {
        const char* Name;
        bool GiveUnit, ForceErr;
        std::vector<S> Expected;
        std::int32_t Sum;
        bool Worked;
    };
    const TCase Cases[] = {
        {"unit", true, false, {S::jsGetData, S::jsFinished, S::jsGetData, S::jsNoData}, 5050, true},
        {"forced failure", true, true, {S::jsGetData, S::jsErr, S::jsGetData, S::jsNoData}, 0, false},
        {"forced, no unit", false, true, {S::jsGetData, S::jsNoData}, 0, false},
    };
    for (const auto& C : Cases) {
        TJJApple Unit;
        Unit.Param = 100;
        TRecorder R;
        R.Unit = C.GiveUnit ? &Unit : nullptr;
        R.ForceErr = C.ForceErr;
        auto W = plat::New<TJJThread>();
        W->OnJJStatus = plat::Bind<&TRecorder::OnStatus>(&R);
        W->StartThread();
        EXPECT_TRUE(WaitUntil([&] { return R.Taken().size() >= C.Expected.size(); })) << C.Name;
        EXPECT_TRUE(WaitUntil([&] { return W->WaitStop(); })) << C.Name;
        RunGuarded([&] { W.reset(); }, "freeing a worker");
        EXPECT_EQ(R.Taken(), C.Expected) << C.Name;
        EXPECT_EQ(Unit.Sum, C.Sum) << C.Name;
        EXPECT_EQ(Unit.Worked, C.Worked) << C.Name;
    }
}

// Counts wake-ups and statuses, and says when the worker goes back to wait
// after a cycle that raised no status: a cycle that found its stop flag set
// and so posted nothing. From then on it is parked for good.
class TCountingJJThread : public TJJThread {
public:
    TCountingJJThread() { OnJJStatus = plat::Bind<&TCountingJJThread::CountStatus>(this); }

    std::atomic<int> WakeUps{0};
    plat::TEvent Parked;

protected:
    void ProcessExecute() override
    {
        ++WakeUps;
        FStatusesAtWake = FStatuses;
    }
    void PauseExecute() override
    {
        if (WakeUps > 0 && FStatuses == FStatusesAtWake)
            Parked.SetEvent();
    }

private:
    // Gives no unit, so every cycle reports jsNoData; never stops the worker.
    void CountStatus(TJJThread*, TJJStatus) { ++FStatuses; }

    int FStatuses = 0;         // worker thread only
    int FStatusesAtWake = 0;   // worker thread only
};

TEST(JJThread, ItCyclesEvery100msUntilStoppedThenParks)
{
    auto W = plat::New<TCountingJJThread>();
    const auto Start = TClock::now();
    W->StartThread();
    ASSERT_TRUE(WaitUntil([&] { return W->WakeUps >= 4; }));
    // Four wake-ups are three full cycles, each with its 100 ms pause.
    constexpr long long CClockSlackMs = 5;
    EXPECT_GE(ElapsedMs(Start).count(), 300 - CClockSlackMs);
    EXPECT_EQ(W->Parked.WaitFor(0), plat::TWaitResult::wrTimeout) << "parked while cycling";

    W->StopThread();
    // The cycle in progress ends its pause at the slice end and posts once
    // more; that cycle sees the flag, raises nothing and posts nothing.
    ASSERT_EQ(W->Parked.WaitFor(static_cast<std::uint32_t>(std::chrono::milliseconds(CHangGuard).count())),
              plat::TWaitResult::wrSignaled);
    const int Settled = W->WakeUps;
    // No event can mark a wake-up that must never come, so this waits longer
    // than a cycle, in which a worker that kept cycling would wake.
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(W->WakeUps, Settled) << "a stopped worker kept cycling";
    RunGuarded([&] { W.reset(); }, "freeing a worker");
}

// Notes how many threads of the list have ended, and in which order.
std::mutex GEndLock;
std::vector<std::int32_t> GEnded;   // guarded by GEndLock

class TEndNotingJJThread : public TJJThread {
protected:
    void AfterExecute() override
    {
        std::lock_guard Guard(GEndLock);
        GEnded.push_back(Index);
    }
};

class TNotingThreadList : public TJJThreadList {
public:
    TJJThread* AddNewOne() override
    {
        auto W = plat::New<TEndNotingJJThread>();
        Add(W.get());
        return W.release();
    }
};

TEST(JJThreadList, InitNumbersOnceAndFreeingJoinsFromLastToFirst)
{
    {
        std::lock_guard Guard(GEndLock);
        GEnded.clear();
    }
    auto L = std::make_unique<TNotingThreadList>();
    L->Init(5);
    L->Init(5);
    L->Init(3);
    ASSERT_EQ(L->Count(), 5);
    for (std::int32_t I = 0; I < 5; ++I)
        EXPECT_EQ(L->Items(I)->Index, I);

    L->StartWork();   // no handler: every worker keeps cycling
    for (TJJThread* W : *L)
        EXPECT_FALSE(W->WaitStop());
    RunGuarded([&] { L.reset(); }, "freeing a cycling thread list");
    std::lock_guard Guard(GEndLock);
    EXPECT_EQ(GEnded, (std::vector<std::int32_t>{4, 3, 2, 1, 0}));
}

// ---- Coordinator ---------------------------------------------------------

// The coordinator's lines as a user reads them; everything else (the run
// checker included) uses these names.
TEST(JJMgtLines, TextsAreAsDesigned)
{
    EXPECT_STREQ(CFailedLine, "模拟线程出错!");
    EXPECT_STREQ(CPutBackLine, "出错数据已放回List");
    EXPECT_STREQ(CAllDoneLine, "全部工作完成!");
    EXPECT_STREQ(CRunAbortedPrefix, "运行出错中止:");
    EXPECT_EQ(CFailureRule, "****************************************");
    EXPECT_EQ(CSeparatorLine, "------------------------------------------------------------");
    EXPECT_EQ(CountLine(100, 12, 16), "总工作量:100,已完成工作量:12,总执行次数:16");
    EXPECT_EQ(CountLine(100, 100, 105), "总工作量:100,已完成工作量:100,总执行次数:105");
}

TEST(JJMgt, CreateBuildsItsPoolsIdle)
{
    TRunHarness H;
    EXPECT_EQ(H.Mgt->JJThreadList().Count(), 5);
    EXPECT_EQ(H.Mgt->JJAppleList().Count(), 100);
    EXPECT_FALSE(H.Mgt->RunActive());
    for (std::int32_t I = 0; I < 100; ++I)
        EXPECT_EQ(H.Mgt->JJAppleList().Items(I)->Param, I + 100);
    EXPECT_TRUE(H.Lines.empty());
}

TEST(JJMgt, RunsBackToBackEachCompleteRestartedAtOnce)
{
    TRunHarness H;
    constexpr int CRuns = 3;
    for (int Run = 1; Run <= CRuns; ++Run) {
        // Restart the moment the end arrives, inside the previous run's
        // wind-down, as a user who clicks at once would. StartWork runs on
        // this (the UI) thread, so a start that blocks is caught by a
        // watchdog, which names it and aborts.
        const std::string Starting = "StartWork of run " + std::to_string(Run) + " (and the refused second start)";
        {
            TWatchdog Guard(Starting.c_str());
            H.Mgt->StartWork();
            EXPECT_THROW(H.Mgt->StartWork(), std::logic_error) << "a second start during a run";
        }
        ASSERT_TRUE(WaitUntil([&] { return H.Ends == Run; }, 30s)) << "waiting for the end of run " << Run;
        EXPECT_FALSE(H.Mgt->RunActive());
    }
    const auto Runs = runcheck::SplitRuns(H.Lines);
    ASSERT_EQ(Runs.size(), std::size_t{CRuns});
    for (const auto& R : Runs)
        EXPECT_TRUE(runcheck::CheckRun(R));
    {
        TWatchdog Guard("locking the units after the last run");
        H.Mgt->JJAppleList().Lock();
    }
    for (const TJJApple* A : H.Mgt->JJAppleList()) {
        EXPECT_TRUE(A->Worked && A->Selected);
        EXPECT_EQ(A->Sum, A->Param * (A->Param + 1) / 2);
    }
    H.Mgt->JJAppleList().Unlock();
    TWatchdog Guard("freeing the coordinator after the last run");
    H.Mgt.reset();
}

// Counts the coordinator's unit requests on its own: every jsGetData that
// has taken the coordinator's lock since the current run started, served or
// not (a late request that takes the lock after StartWork counts for the new
// run, as the coordinator counts it). Also knows whether a status callback
// is in progress.
class TRequestCounter final : public TJJObserver {
public:
    explicit TRequestCounter(std::int32_t AWorkers) : FAsking(static_cast<std::size_t>(AWorkers), 0) {}

    // Exact under the coordinator's lock, or once no callback is in progress.
    int Requests() const noexcept { return FRequests.load(); }
    int InCallbacks() const noexcept { return FInCallbacks.load(); }

    void StatusBegin(std::int32_t AWorker, TJJStatus AStatus) noexcept override
    {
        ++FInCallbacks;
        FAsking[static_cast<std::size_t>(AWorker)] = AStatus == TJJStatus::jsGetData ? 1 : 0;
    }
    void Locked(std::int32_t AWorker, std::uint32_t) noexcept override
    {
        if (FAsking[static_cast<std::size_t>(AWorker)] != 0)
            ++FRequests;
    }
    void StatusEnd(std::int32_t) noexcept override { --FInCallbacks; }
    void RunStarted(std::uint32_t, const TJJAppleList&) noexcept override { FRequests = 0; }
    void UnitFailed(std::int32_t, const TJJApple&) noexcept override {}
    void HandOverBegin(std::int32_t) noexcept override {}
    void HandOverEnd(std::int32_t) noexcept override {}
    void RunEnded(std::int32_t, std::uint32_t, TMgtStatus, const TJJRunStats&) noexcept override {}
    void Unlocking(std::int32_t, const TJJApple*, bool, const TJJRunStats&) noexcept override {}
    void UiBegin() noexcept override {}
    void UiLine(std::int64_t) noexcept override {}
    void UiEnd() noexcept override {}

private:
    // Each worker's slot is touched by that worker's thread only: a byte
    // each, since the bits of a std::vector<bool> share words.
    std::vector<char> FAsking;
    std::atomic<int> FRequests{0};   // written under the coordinator's lock
    std::atomic<int> FInCallbacks{0};
};

// 总执行次数 and the statistics count every request, whether it found a unit
// or not: each count line has exactly the requests that had taken the lock
// when it was written, and once every worker has stopped Stats() has all of
// them, each worker's last one (which found nothing) included.
TEST(JJMgt, RequestCountsAreExact)
{
    struct TCase {
        const char* Name;
        TJJMgtParams Params;
    };
    const TCase Cases[] = {
        {"designed", {}},
        // The last units' work outlasts the others' pauses, so requests that
        // find no unit come before the last count line.
        {"slow work", {5, 12, 4, 0, 20}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRunHarness H(true, C.Params);
        const auto Counter = std::make_shared<TRequestCounter>(C.Params.Workers);
        H.Mgt->SetObserver(Counter);
        // Appended on the worker under the coordinator's lock, before the
        // line is handed over, so it runs in step with H.Lines.
        std::vector<int> CountedAtLine;
        H.BeforeLine = [&](const std::string&) { CountedAtLine.push_back(Counter->Requests()); };
        {
            TWatchdog Guard("StartWork");
            H.Mgt->StartWork();
        }
        ASSERT_TRUE(WaitUntil([&] { return H.Ends == 1; }, 30s)) << "waiting for the end of the run";
        ASSERT_EQ(CountedAtLine.size(), H.Lines.size());
        int CountLines = 0;
        for (std::size_t I = 0; I < H.Lines.size(); ++I) {
            runcheck::TCount N;
            if (!runcheck::ParseCount(H.Lines[I], N))
                continue;
            ++CountLines;
            EXPECT_EQ(N.Requests, CountedAtLine[I])
                << "line " << I + 1 << " '" << H.Lines[I] << "' counts " << N.Requests
                << " requests, but the coordinator had taken " << CountedAtLine[I]
                << " under its lock by then, served or not";
        }
        EXPECT_EQ(CountLines, C.Params.Units);
        // The wind-down: every worker asks once more, finds nothing and stops.
        ASSERT_TRUE(WaitUntil([&] {
            for (const TJJThread* W : H.Mgt->JJThreadList())
                if (!W->WaitStop())
                    return false;
            return Counter->InCallbacks() == 0;
        })) << "waiting for every worker to stop after the run";
        const TJJRunStats Stats = H.Mgt->Stats();
        EXPECT_EQ(Stats.Requests, Counter->Requests())
            << "Stats() counts " << Stats.Requests << " requests, but the coordinator had taken "
            << Counter->Requests() << " under its lock, each worker's last one finding no unit";
        EXPECT_EQ(Stats.Finished, C.Params.Units);
        TWatchdog Guard("freeing the coordinator");
        H.Mgt.reset();
    }
}

TEST(JJMgt, RunFinishesWithoutAnEndHandler)
{
    TRunHarness H(false);
    H.Start("StartWork without an end handler");
    ASSERT_TRUE(WaitUntil([&] { return H.DoneLines() == 1; }, 30s));
    EXPECT_TRUE(runcheck::CheckRun(H.Lines));
}

TEST(JJMgt, FreeingMidRunStopsAndJoinsPromptly)
{
    TRunHarness H;
    H.Start("StartWork of the run to be freed");
    ASSERT_TRUE(WaitUntil([&] { return H.Lines.size() >= 30; }));
    {
        TWatchdog Guard("freeing the coordinator mid-run");
        H.Close();   // on the UI thread: the join keeps serving hand-overs
    }
    EXPECT_EQ(H.DoneLines(), 0);
    std::vector<std::string> Partial;
    runcheck::SplitRuns(H.Lines, &Partial);
    EXPECT_EQ(Partial.size(), H.Lines.size());
}

// A stop hands out no new unit: every worker finishes at most the report it
// is in. Twenty workers and a sink that takes 5 ms a line keep a queue at the
// lock; workers still waiting for their join must not take units meanwhile.
TEST(JJMgt, FreeingMidRunHandsOutNoNewUnit)
{
    const TJJMgtParams Params{20, 1000, 18, 0, 0};
    TRunHarness H(true, Params);
    H.BeforeLine = [](const std::string&) { std::this_thread::sleep_for(5ms); };
    H.Start("StartWork with twenty workers");
    ASSERT_TRUE(WaitUntil([&] { return H.Lines.size() >= 60; })) << "waiting for the run's first lines";
    const auto Finished = [&H] {
        int N = 0;
        for (const auto& L : H.Lines) {
            runcheck::TDetail D;
            N += runcheck::ParseDetail(L, D) && D.State == "已处理";
        }
        return N;
    };
    const int Before = Finished();
    {
        TWatchdog Guard("freeing the coordinator with twenty workers queued at the lock");
        H.Close();
    }
    EXPECT_LE(Finished() - Before, Params.Workers)
        << "units were handed out after the stop: " << Finished() - Before << " finished during the joins";
    EXPECT_EQ(H.DoneLines(), 0);
    EXPECT_TRUE(H.Errors.empty()) << "a stop is no failure, yet the run ended with: " << H.Errors.front();
}

// The work step's what-if time is spent blocked, as a job that waits for a
// disk or a server would: the run lasts at least the work the units take
// one after the other on each worker, while the process uses far less CPU.
TEST(JJMgt, WorkTimeBlocksWithoutSpinning)
{
    constexpr std::uint32_t CWorkMs = 40;
    const TJJMgtParams Params{2, 6, 0, 0, CWorkMs};
    TRunHarness H(true, Params);
    for (const TJJThread* W : H.Mgt->JJThreadList())
        EXPECT_EQ(W->WorkMs, CWorkMs);
    const auto Start = TClock::now();
    const double CpuStart = ProcessCpuMs();
    H.Start("StartWork of the blocking work");
    ASSERT_TRUE(WaitUntil([&] { return H.Ends == 1; }));
    const double CpuMs = ProcessCpuMs() - CpuStart;
    // Six units on two workers: three units' work one after the other.
    EXPECT_GE(ElapsedMs(Start).count(), 3 * CWorkMs);
    // Spinning would burn the whole 6 x 40 ms; a blocked wait burns next to
    // nothing. Half of it leaves room for a busy machine's noise.
    constexpr double CSpinShare = 0.5;
    EXPECT_LT(CpuMs, CSpinShare * 6 * CWorkMs);
    std::set<int> Finished;
    for (const auto& L : H.Lines) {
        runcheck::TDetail D;
        if (runcheck::ParseDetail(L, D) && D.State == "已处理")
            Finished.insert(D.Index);
    }
    EXPECT_EQ(Finished.size(), 6u);
}

TEST(JJMgtParams, NumbersThatCannotMakeARunAreRefused)
{
    struct TCase {
        TJJMgtParams Params;
        const char* Names;   // what the refusal must mention; null: accepted
    };
    const TCase Cases[] = {
        {{}, nullptr},
        {{1, 1, 0, 0}, nullptr},
        {{256, 1'000'000, 2, 60'000}, nullptr},
        {{0, 100, 18, 100}, "workers"},
        {{257, 100, 18, 100}, "workers"},
        {{5, 0, 18, 100}, "units"},
        {{5, 1'000'000'000, 18, 100}, "units"},
        {{5, 100, 1, 100}, "fail-every"},
        {{5, 100, -2, 100}, "fail-every"},
        {{5, 100, 18, 60'001}, "pause"},
        {{5, 100, 18, 100, 60'000}, nullptr},
        {{5, 100, 18, 100, 60'001}, "work"},
    };
    for (const auto& C : Cases) {
        const auto Problem = C.Params.Problem();
        if (C.Names == nullptr) {
            EXPECT_FALSE(Problem) << *Problem;
            continue;
        }
        ASSERT_TRUE(Problem) << C.Names;
        EXPECT_NE(Problem->find(C.Names), std::string::npos) << *Problem;
        EXPECT_THROW(plat::New<TJJMgt>(C.Params), std::invalid_argument) << C.Names;
    }
}

TEST(JJMgt, ParamsShapeTheRun)
{
    TRunHarness H(true, {3, 11, 2, 0});
    EXPECT_EQ(H.Mgt->JJThreadList().Count(), 3);
    EXPECT_EQ(H.Mgt->JJAppleList().Count(), 11);
    for (const TJJThread* W : H.Mgt->JJThreadList())
        EXPECT_EQ(W->PauseMs, 0u);
    H.Start("StartWork with three workers and eleven units");
    ASSERT_TRUE(WaitUntil([&] { return H.Ends == 1; }));
    const TJJRunStats Stats = H.Mgt->Stats();
    EXPECT_EQ(Stats.Finished, 11);
    // Every second request that gets a unit fails. Before request k at most
    // ceil((k-1)/2) units are finished and two are held by the other workers,
    // so requests 2, 4, ..., 16 always find a unit: at least 8 failures.
    EXPECT_GE(Stats.Failures, 8);
    EXPECT_LE(Stats.Failures + Stats.Finished, Stats.Requests);
    int Failed = 0;
    std::set<int> Finished;
    for (const auto& L : H.Lines) {
        runcheck::TDetail D;
        if (runcheck::ParseDetail(L, D) && D.State == "已处理")
            Finished.insert(D.Index);
        Failed += L == CFailedLine;
    }
    EXPECT_EQ(Failed, Stats.Failures);
    EXPECT_EQ(Finished.size(), 11u);
}

// A request of the previous run whose jsNoData arrives after StartWork must
// not stop its worker for the new run; one of the current run must.
TEST(JJMgt, LateNoDataOfThePreviousRunStopsNobody)
{
    TRunHarness H;
    H.Start("StartWork of run 1");
    ASSERT_TRUE(WaitUntil([&] { return H.Ends == 1; }, 30s)) << "waiting for the end of run 1";

    // Outsiders that report straight into the handler, from this thread.
    auto Late = plat::New<TJJThread>();
    auto Current = plat::New<TJJThread>();
    H.Mgt->OnJJStatusTing(Current.get(), TJJStatus::jsGetData);
    EXPECT_EQ(Current->JJApple, nullptr) << "every unit is done";
    H.Mgt->OnJJStatusTing(Current.get(), TJJStatus::jsNoData);
    EXPECT_TRUE(Current->WaitStop());

    H.Mgt->OnJJStatusTing(Late.get(), TJJStatus::jsGetData);
    ASSERT_EQ(Late->JJApple, nullptr);
    H.Start("StartWork of run 2, a late request of run 1 still out");
    H.Mgt->OnJJStatusTing(Late.get(), TJJStatus::jsNoData);
    EXPECT_FALSE(Late->WaitStop());

    ASSERT_TRUE(WaitUntil([&] { return H.Ends == 2; }, 30s)) << "waiting for the end of run 2";
    const auto Runs = runcheck::SplitRuns(H.Lines);
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_TRUE(runcheck::CheckRun(Runs[1]));
}

}  // namespace
