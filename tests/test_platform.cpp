#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestUtil.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Finally.h"
#include "platform/Method.h"
#include "platform/Monitor.h"
#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/Thread.h"

using namespace testutil;

namespace {

// ---- Event ---------------------------------------------------------------

TEST(Event, ManualResetKeepsSignalUntilReset)
{
    plat::TEvent Event;
    EXPECT_EQ(Event.WaitFor(0), plat::TWaitResult::wrTimeout);
    Event.SetEvent();
    EXPECT_EQ(Event.WaitFor(0), plat::TWaitResult::wrSignaled);
    EXPECT_EQ(Event.WaitFor(0), plat::TWaitResult::wrSignaled) << "a wait must not consume the signal";
    Event.ResetEvent();
    EXPECT_EQ(Event.WaitFor(0), plat::TWaitResult::wrTimeout);
}

TEST(Event, TimedWaitWaitsAtLeastItsTimeOut)
{
    plat::TEvent Event;
    constexpr int CTimeOut = 30;
    constexpr int CClockSlack = 2;
    const auto Start = TClock::now();
    EXPECT_EQ(Event.WaitFor(CTimeOut), plat::TWaitResult::wrTimeout);
    EXPECT_GE(ElapsedMs(Start).count(), CTimeOut - CClockSlack);
}

TEST(Event, SetReleasesEveryWaiter)
{
    plat::TEvent Event;
    std::atomic<int> Ready{0};
    std::atomic<int> Released{0};
    std::vector<std::thread> Waiters;
    for (int I = 0; I < 4; ++I)
        Waiters.emplace_back([&] {
            ++Ready;
            if (Event.WaitFor(plat::INFINITE) == plat::TWaitResult::wrSignaled)
                ++Released;
        });
    ASSERT_TRUE(WaitUntil([&] { return Ready == 4; }));
    // The set must find the waiters inside their wait, which signals
    // nothing; 20 ms give them the time to get there.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(Released, 0) << "released before the event was set";
    Event.SetEvent();
    EXPECT_TRUE(WaitUntil([&] { return Released == 4; }));
    TWatchdog Guard("joining the waiters");
    for (auto& W : Waiters)
        W.join();
}

// ---- Monitor -------------------------------------------------------------

TEST(Monitor, ReentrantEnterNeedsMatchingExits)
{
    plat::TMonitor Monitor;
    Monitor.Enter();
    Monitor.Enter();
    Monitor.Exit();
    EXPECT_TRUE(Monitor.HeldByCurrentThread()) << "one Exit of two Enters must keep the lock";

    std::atomic<bool> OtherGotIt{false};
    plat::TEvent OtherEntering;
    std::thread Other([&] {
        OtherEntering.SetEvent();
        Monitor.Enter();
        OtherGotIt = true;
        Monitor.Exit();
    });
    // Whatever the checks find, the other thread is joined: a monitor
    // released too early lets it through, and the outer Exit below, which
    // would then throw, is left out.
    auto Join = plat::Finally([&] {
        TWatchdog Guard("joining the other thread");
        Other.join();
    });
    EXPECT_EQ(OtherEntering.WaitFor(CHangGuardMs), plat::TWaitResult::wrSignaled);
    // A thread blocked in Enter signals nothing, so a wrong entry gets 20 ms to show.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(OtherGotIt) << "another thread entered a held monitor";
    if (Monitor.HeldByCurrentThread())
        Monitor.Exit();
    EXPECT_TRUE(WaitUntil([&] { return OtherGotIt.load(); })) << "the outer Exit did not let the other thread in";
}

TEST(Monitor, ExitByNonHolderThrowsAndChangesNothing)
{
    plat::TMonitor Monitor;
    EXPECT_THROW(Monitor.Exit(), plat::ELockError) << "exit without any enter";

    Monitor.Enter();
    std::thread Other([&] { EXPECT_THROW(Monitor.Exit(), plat::ELockError); });
    Other.join();
    EXPECT_TRUE(Monitor.HeldByCurrentThread());
    Monitor.Exit();
    EXPECT_FALSE(Monitor.HeldByCurrentThread());
}

// A worker holds the monitor while it waits for the UI thread; the UI
// thread's Enter must serve that hand-over, and the worker's Exit must wake
// it afterwards, or the two wait for each other for good.
TEST(Monitor, EnterOnTheUiThreadServesHandOversAndIsWokenByExit)
{
    ASSERT_TRUE(plat::TThread::IsMainThread());
    plat::TMonitor Monitor;
    plat::TEvent Held;
    std::atomic<bool> Served{false};
    std::atomic<bool> Done{false};
    std::thread Worker([&] {
        Monitor.Enter();
        Held.SetEvent();
        plat::TThread::Synchronize([&] { Served = true; });
        // The release below must find the UI thread back in its wait inside
        // Enter, so that it has to wake it; that wait signals nothing, so
        // 20 ms give the UI thread the time to get there.
        std::this_thread::sleep_for(20ms);
        Monitor.Exit();
        Done = true;
    });
    const bool WorkerHolds = Held.WaitFor(CHangGuardMs) == plat::TWaitResult::wrSignaled;
    EXPECT_TRUE(WorkerHolds);
    if (WorkerHolds) {
        {
            TWatchdog Guard("entering a monitor held by a worker waiting for the UI thread");
            Monitor.Enter();
        }
        EXPECT_TRUE(Served);
        EXPECT_TRUE(Monitor.HeldByCurrentThread());
        Monitor.Exit();
    }
    // A failed check above must not leave the worker waiting for its
    // hand-over, nor destroy it unjoined.
    EXPECT_TRUE(WaitUntil([&] { return Done.load(); }));
    TWatchdog Guard("joining the worker");
    Worker.join();
}

// After the inner Exit of a nested Enter the holder still holds the monitor:
// another thread's Enter stays blocked until the outermost Exit. A thread
// blocked in Enter signals nothing, so it gets CWindow to show a wrong entry.
TEST(Monitor, InnerExitOfANestedEnterKeepsOtherThreadsOut)
{
    constexpr auto CWindow = 50ms;
    for (const int Depth : {2, 3}) {
        SCOPED_TRACE("entered " + std::to_string(Depth) + " times");
        plat::TMonitor Monitor;
        for (int I = 0; I < Depth; ++I)
            Monitor.Enter();
        // Only a holder may exit: a monitor released too early would throw.
        for (int I = 1; I < Depth && Monitor.HeldByCurrentThread(); ++I) {
            Monitor.Exit();
            EXPECT_TRUE(Monitor.HeldByCurrentThread()) << "Exit " << I << " of " << Depth << " released the monitor";
        }

        std::atomic<bool> OtherGotIt{false};
        plat::TEvent OtherEntering;
        plat::TEvent OtherMayLeave;
        std::thread Other([&] {
            OtherEntering.SetEvent();
            Monitor.Enter();
            OtherGotIt = true;
            OtherMayLeave.WaitFor(CHangGuardMs);
            Monitor.Exit();
        });
        // Whatever the checks find, the monitor is released and the other
        // thread let go and joined.
        auto Join = plat::Finally([&] {
            while (Monitor.HeldByCurrentThread())
                Monitor.Exit();
            OtherMayLeave.SetEvent();
            TWatchdog Guard("joining the thread that entered");
            Other.join();
        });
        ASSERT_EQ(OtherEntering.WaitFor(CHangGuardMs), plat::TWaitResult::wrSignaled);
        const auto Start = TClock::now();
        const bool Entered = WaitUntil([&] { return OtherGotIt.load(); }, CWindow);
        EXPECT_FALSE(Entered) << "another thread entered " << ElapsedMs(Start).count() << " ms after the inner Exit of "
                              << Depth << " nested Enters, while the outer Enter still holds the monitor";
        if (Monitor.HeldByCurrentThread())
            Monitor.Exit();
        EXPECT_TRUE(WaitUntil([&] { return OtherGotIt.load(); })) << "the outermost Exit did not release the monitor";
    }
}

// ---- Random and clock ----------------------------------------------------

TEST(Random, StaysInRangeAndCoversIt)
{
    struct TCase {
        std::int32_t Range;
        std::set<std::int32_t> Expected;
    };
    const TCase Cases[] = {{1, {0}}, {3, {0, 1, 2}}, {0, {0}}, {-5, {0}}};
    for (const auto& C : Cases) {
        std::set<std::int32_t> Seen;
        for (int I = 0; I < 1000; ++I)
            Seen.insert(plat::Random(C.Range));
        EXPECT_EQ(Seen, C.Expected) << "range " << C.Range;
    }
}

TEST(Random, FixedSeedRepeatsTheSequence)
{
    auto Draw = [] {
        std::vector<std::int32_t> V;
        for (int I = 0; I < 20; ++I)
            V.push_back(plat::Random(1000));
        return V;
    };
    plat::RandSeed(42);
    const auto First = Draw();
    plat::RandSeed(42);
    EXPECT_EQ(Draw(), First);
    plat::Randomize();
}

TEST(Clock, TickCounterAdvancesAtLeastBySleep)
{
    constexpr std::uint32_t CSleep = 30;
    constexpr std::uint32_t CClockSlack = 2;
    const std::uint32_t Start = plat::GetTickCount();
    plat::Sleep(CSleep);
    EXPECT_GE(plat::GetTickCount() - Start, CSleep - CClockSlack);
}

// ---- Method pointers -----------------------------------------------------

struct TReceiver {
    std::string Got;
    void Take(const std::string& AMsg) { Got += AMsg; }
    int Twice(int A) const { return 2 * A; }
};

TEST(Method, BindsMembersAndCallables)
{
    TReceiver R;
    plat::TMethod<void(const std::string&)> M;
    EXPECT_FALSE(M);
    EXPECT_THROW(M("x"), std::bad_function_call);
    M = plat::Bind<&TReceiver::Take>(&R);
    ASSERT_TRUE(M);
    M("ab");
    M("c");
    EXPECT_EQ(R.Got, "abc");
    EXPECT_EQ(M, plat::Bind<&TReceiver::Take>(&R));

    const TReceiver& CR = R;
    EXPECT_EQ(plat::Bind<&TReceiver::Twice>(&CR)(21), 42);

    int Count = 0;
    auto Counter = [&Count](int AStep) { Count += AStep; };
    auto C = plat::BindCallable(Counter);
    C(2);
    C(3);
    EXPECT_EQ(Count, 5);
}

// ---- Two-phase objects and TThread --------------------------------------

struct TNamedObject : plat::TObject {};
namespace inner {
struct TNested : plat::TObject {};
}

TEST(Object, ClassNameIsTheUnqualifiedDynamicName)
{
    auto A = plat::New<TNamedObject>();
    auto B = plat::New<inner::TNested>();
    const plat::TObject& AsBase = *B;
    EXPECT_EQ(A->ClassName(), "TNamedObject");
    EXPECT_EQ(AsBase.ClassName(), "TNested");
}

struct TFailingStart : plat::TObject {
    explicit TFailingStart(std::vector<std::string>& ALog) : Log(ALog) {}
    ~TFailingStart() override { Log.push_back("destructor"); }
    void AfterConstruction() override { throw std::runtime_error("start failed"); }
    void BeforeDestruction() override { Log.push_back("BeforeDestruction"); }
    std::vector<std::string>& Log;
};

TEST(Object, ThrowingAfterConstructionStillRunsBeforeDestruction)
{
    std::vector<std::string> Log;
    EXPECT_THROW(plat::New<TFailingStart>(Log), std::runtime_error);
    EXPECT_EQ(Log, (std::vector<std::string>{"BeforeDestruction", "destructor"}));
}

// The body records whether the most-derived constructor had finished when
// it started, and the destructor whether the body had already returned.
class TOrderThread : public plat::TThread {
public:
    explicit TOrderThread(std::atomic<bool>& ABodyDoneInDtor) : FBodyDoneInDtor(ABodyDoneInDtor)
    {
        // Nothing signals that a body has not started, so an early one gets 20 ms to show.
        std::this_thread::sleep_for(20ms);
        FConstructed = true;
    }
    ~TOrderThread() override { FBodyDoneInDtor = Finished(); }

    std::atomic<bool> SawConstructed{false};
    std::atomic<bool> BodyStarted{false};

protected:
    void Execute() override
    {
        SawConstructed = FConstructed.load();
        BodyStarted = true;
        while (!Terminated())
            std::this_thread::sleep_for(1ms);
    }

private:
    std::atomic<bool> FConstructed{false};
    std::atomic<bool>& FBodyDoneInDtor;
};

TEST(Thread, BodyRunsOnlyBetweenConstructionAndDestruction)
{
    std::atomic<bool> BodyDoneInDtor{false};
    auto T = plat::New<TOrderThread>(BodyDoneInDtor);
    ASSERT_TRUE(WaitUntil([&] { return T->BodyStarted.load(); }));
    EXPECT_TRUE(T->SawConstructed);
    EXPECT_NE(T->ThreadID(), std::this_thread::get_id());
    RunGuarded([&] { T.reset(); }, "freeing a running TThread");
    EXPECT_TRUE(BodyDoneInDtor);
}

class TThrowingThread : public plat::TThread {
public:
    explicit TThrowingThread(bool AStdException) : FStd(AStdException) {}

protected:
    void Execute() override
    {
        if (FStd)
            throw std::runtime_error("body failed");
        throw 42;
    }

private:
    bool FStd;
};

TEST(Thread, WhateverEscapesTheBodyIsKeptAsFatalException)
{
    for (bool Std : {true, false}) {
        auto T = plat::New<TThrowingThread>(Std);
        RunGuarded([&] { T->WaitFor(); }, "joining a failed thread");
        auto Fatal = T->FatalException();
        ASSERT_TRUE(Fatal) << "std exception: " << Std;
        if (Std)
            EXPECT_THROW(std::rethrow_exception(Fatal), std::runtime_error);
        else
            EXPECT_THROW(std::rethrow_exception(Fatal), int);
    }
}

class TSelfJoinThread : public plat::TThread {
public:
    std::atomic<bool> Threw{false};

protected:
    void Execute() override
    {
        try {
            WaitFor();
        } catch (const std::logic_error&) {
            Threw = true;
        }
    }
};

TEST(Thread, WaitForFromItsOwnBodyThrows)
{
    auto T = plat::New<TSelfJoinThread>();
    RunGuarded([&] { T->WaitFor(); }, "joining");
    EXPECT_TRUE(T->Threw);
    EXPECT_FALSE(T->FatalException());
}

// ---- Synchronize ---------------------------------------------------------

TEST(Synchronize, OnTheUiThreadRunsAtOnce)
{
    ASSERT_TRUE(plat::TThread::IsMainThread());
    int Ran = 0;
    plat::TThread::Synchronize([&] { ++Ran; });
    EXPECT_EQ(Ran, 1);
    EXPECT_THROW(plat::TThread::Synchronize([] { throw std::runtime_error("direct"); }),
                 std::runtime_error);
}

TEST(Synchronize, RunsOnUiThreadAndBlocksTheCaller)
{
    std::vector<std::string> Lines;   // touched only on the UI thread
    constexpr int CThreads = 5;
    constexpr int CLines = 200;
    std::atomic<int> Finished{0};
    std::atomic<bool> OffUiThread{false};
    std::vector<std::thread> Workers;
    for (int W = 0; W < CThreads; ++W)
        Workers.emplace_back([&, W] {
            for (int I = 0; I < CLines; ++I) {
                const std::string Line = "worker " + std::to_string(W) + " line " + std::to_string(I);
                plat::TThread::Synchronize([&] {
                    if (!plat::TThread::IsMainThread())
                        OffUiThread = true;
                    Lines.push_back(Line);
                });
                // Returning means the line is already in: the caller was blocked.
            }
            ++Finished;
        });
    EXPECT_TRUE(WaitUntil([&] { return Finished == CThreads; }));
    {
        TWatchdog Guard("joining the workers");
        for (auto& W : Workers)
            W.join();
    }
    EXPECT_FALSE(OffUiThread);
    ASSERT_EQ(Lines.size(), std::size_t{CThreads * CLines});
    std::vector<int> Next(CThreads, 0);
    for (const auto& L : Lines) {
        int W = -1, I = -1;
        ASSERT_EQ(std::sscanf(L.c_str(), "worker %d line %d", &W, &I), 2) << L;
        ASSERT_EQ(I, Next[W]) << "worker " << W << " out of order";
        ++Next[W];
    }
}

// What the closure wrote is there the moment Synchronize returns: the caller
// waits until the closure has run, not merely until the UI thread has taken
// it from the queue. Each closure takes CClosureHold before its write, so a
// caller let go when its closure leaves the queue reads the value before.
TEST(Synchronize, ReturnsOnlyOnceTheClosureHasRun)
{
    static constexpr auto CClosureHold = 30ms;
    constexpr int CCalls = 3;
    int Written = 0;   // by the closures, on the UI thread
    // Kept here, so that they outlive the calls whatever Synchronize does.
    std::vector<plat::TThread::TSyncProc> Closures;
    for (int I = 1; I <= CCalls; ++I)
        Closures.emplace_back([&Written, I] {
            std::this_thread::sleep_for(CClosureHold);
            Written = I;
        });
    std::vector<int> ReadBack;   // by the caller, right after each return
    std::atomic<bool> Done{false};
    std::thread Caller([&] {
        for (const auto& Closure : Closures) {
            plat::TThread::Synchronize(Closure);
            ReadBack.push_back(Written);
        }
        Done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return Done.load(); }));
    {
        TWatchdog Guard("joining the caller");
        Caller.join();
    }
    EXPECT_EQ(ReadBack, (std::vector<int>{1, 2, 3}))
        << "Synchronize returned before its closure had run: the caller read what the earlier closure wrote";
}

TEST(Synchronize, ExceptionFromTheClosureIsRaisedInTheCaller)
{
    std::string Caught;
    std::atomic<bool> Done{false};
    std::thread Worker([&] {
        try {
            plat::TThread::Synchronize([] { throw std::runtime_error("from the UI thread"); });
        } catch (const std::runtime_error& E) {
            Caught = E.what();
        }
        Done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return Done.load(); }));
    {
        TWatchdog Guard("joining the worker");
        Worker.join();
    }
    EXPECT_EQ(Caught, "from the UI thread");
}

TEST(Synchronize, WakeHookIsCalledForEachQueuedCall)
{
    std::atomic<int> Wakes{0};
    plat::TThread::SetWakeMainThreadHook([&] { ++Wakes; });
    std::atomic<bool> Done{false};
    std::thread Worker([&] {
        plat::TThread::Synchronize([] {});
        Done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return Done.load(); }));
    {
        TWatchdog Guard("joining the worker");
        Worker.join();
    }
    plat::TThread::SetWakeMainThreadHook({});
    EXPECT_EQ(Wakes, 1);
}

struct EHookFailed : std::runtime_error {
    EHookFailed() : std::runtime_error("wake hook failed") {}
};

// A hook that throws before the UI thread has seen the request: the request
// must leave the queue with the exception, or the next CheckSynchronize runs
// a closure from a dead stack frame.
TEST(Synchronize, ThrowingWakeHookTakesTheRequestBack)
{
    plat::TThread::SetWakeMainThreadHook([] { throw EHookFailed(); });
    const auto Unhook = plat::Finally([] { plat::TThread::SetWakeMainThreadHook({}); });
    std::atomic<bool> Ran{false};
    std::exception_ptr Error;
    RunGuarded(
        [&] {
            try {
                plat::TThread::Synchronize([&] { Ran = true; });
            } catch (...) {
                Error = std::current_exception();
            }
        },
        "Synchronize with a throwing hook");
    ASSERT_TRUE(Error);
    EXPECT_THROW(std::rethrow_exception(Error), EHookFailed);
    EXPECT_FALSE(plat::TThread::CheckSynchronize()) << "the request stayed queued";
    EXPECT_FALSE(Ran);
}

// A throwing hook takes its request back from behind or between other queued
// requests: those stay queued in order, and a request queued afterwards is
// still reached (the queue's end must not stay at the request taken back).
struct TTakeBackCase {
    const char* Name;
    bool ThrowAfterNextQueued;   // whether the request taken back sits between two others
};

class SynchronizeTakeBack : public testing::TestWithParam<TTakeBackCase> {};

TEST_P(SynchronizeTakeBack, OthersStayQueuedInOrder)
{
    std::atomic<int> Queued{0};                 // hook calls so far, one per queued request
    std::atomic<std::thread::id> Failing{};     // whose hook throws
    plat::TThread::SetWakeMainThreadHook([&] {
        const int Mine = ++Queued;
        // Once only: a later thread may be given the same id.
        std::thread::id Me = std::this_thread::get_id();
        if (!Failing.compare_exchange_strong(Me, std::thread::id()))
            return;
        if (GetParam().ThrowAfterNextQueued)
            while (Queued.load() == Mine)
                std::this_thread::sleep_for(1ms);
        throw EHookFailed();
    });
    const auto Unhook = plat::Finally([] { plat::TThread::SetWakeMainThreadHook({}); });
    // Waits without serving, so that the queue builds up.
    const auto WaitQueued = [&](int ACount) {
        const auto Deadline = TClock::now() + CHangGuard;
        while (Queued.load() < ACount && TClock::now() < Deadline)
            std::this_thread::sleep_for(1ms);
        return Queued.load() >= ACount;
    };

    std::vector<std::string> Ran;   // by the closures, on the UI thread
    std::atomic<int> Returned{0};
    auto Hand = [&](const char* AName) {
        return std::thread([&, AName] {
            plat::TThread::Synchronize([&, AName] { Ran.emplace_back(AName); });
            ++Returned;
        });
    };
    std::thread First = Hand("first");
    ASSERT_TRUE(WaitQueued(1));
    std::exception_ptr Error;
    std::thread Failed([&] {
        Failing = std::this_thread::get_id();
        try {
            plat::TThread::Synchronize([&] { Ran.emplace_back("taken back"); });
        } catch (...) {
            Error = std::current_exception();
        }
    });
    ASSERT_TRUE(WaitQueued(2));
    std::thread Last;
    {
        // Nothing is served until the request is taken back.
        TWatchdog Guard("the throwing hook's caller");
        if (GetParam().ThrowAfterNextQueued)
            Last = Hand("last");
        Failed.join();
        if (!GetParam().ThrowAfterNextQueued)
            Last = Hand("last");
    }
    EXPECT_TRUE(WaitUntil([&] { return Returned.load() == 2; })) << "a queued request was lost";
    {
        TWatchdog Guard("joining the callers");
        First.join();
        Last.join();
    }
    EXPECT_EQ(Ran, (std::vector<std::string>{"first", "last"}));
    ASSERT_TRUE(Error);
    EXPECT_THROW(std::rethrow_exception(Error), EHookFailed);
}

INSTANTIATE_TEST_SUITE_P(Queue, SynchronizeTakeBack,
                         testing::Values(TTakeBackCase{"FromTheEnd", false}, TTakeBackCase{"FromBetween", true}),
                         [](const testing::TestParamInfo<TTakeBackCase>& AInfo) { return std::string(AInfo.param.Name); });

// A hook that throws after the UI thread has taken the request: the closure
// runs (or ran) and Synchronize answers as if the hook had succeeded, so the
// caller sees the closure's own outcome.
TEST(Synchronize, HookThrowingAfterTheRequestWasTakenLeavesTheClosuresOutcome)
{
    for (const bool ClosureThrows : {false, true}) {
        SCOPED_TRACE(ClosureThrows ? "closure throws" : "closure succeeds");
        plat::TEvent ClosureRan;
        plat::TThread::SetWakeMainThreadHook([&] {
            ClosureRan.WaitFor(CHangGuardMs);
            throw EHookFailed();
        });
        const auto Unhook = plat::Finally([] { plat::TThread::SetWakeMainThreadHook({}); });
        std::atomic<bool> Done{false};
        std::exception_ptr Error;
        std::thread Worker([&] {
            try {
                plat::TThread::Synchronize([&] {
                    ClosureRan.SetEvent();
                    if (ClosureThrows)
                        throw std::logic_error("closure failed");
                });
            } catch (...) {
                Error = std::current_exception();
            }
            Done = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return Done.load(); }));
        {
            TWatchdog Guard("joining the worker");
            Worker.join();
        }
        if (ClosureThrows)
            EXPECT_THROW(std::rethrow_exception(Error), std::logic_error);
        else
            EXPECT_FALSE(Error);
    }
}

TEST(Synchronize, InHandOverOnlyInsideAHandedOverClosure)
{
    EXPECT_FALSE(plat::TThread::InHandOver());
    bool Direct = true;
    plat::TThread::Synchronize([&] { Direct = plat::TThread::InHandOver(); });
    EXPECT_FALSE(Direct) << "a closure the UI thread runs itself is no hand-over";

    std::atomic<bool> Inside{false}, OnWorker{true}, Done{false};
    std::thread Worker([&] {
        OnWorker = plat::TThread::InHandOver();
        plat::TThread::Synchronize([&] { Inside = plat::TThread::InHandOver(); });
        Done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return Done.load(); }));
    {
        TWatchdog Guard("joining the worker");
        Worker.join();
    }
    EXPECT_TRUE(Inside);
    EXPECT_FALSE(OnWorker);
    EXPECT_FALSE(plat::TThread::InHandOver()) << "the marker outlived the closure";
}

TEST(Synchronize, CheckSynchronizeOffTheUiThreadThrows)
{
    std::thread Worker([] {
        EXPECT_THROW(plat::TThread::CheckSynchronize(), std::logic_error);
        EXPECT_THROW(plat::TThread::CheckSynchronizeFor(1ms), std::logic_error);
    });
    Worker.join();
}

// CheckSynchronizeFor is how the UI thread waits for the next request of a
// burst: a request that comes while it waits runs at once, on the UI thread,
// whether it comes in the wait's awake start or once the UI thread sleeps;
// without one it waits its whole length and runs nothing.
TEST(Synchronize, CheckSynchronizeForRunsARequestThatComesWhileItWaits)
{
    for (const auto Delay : {0us, 5us, 10'000us}) {
        SCOPED_TRACE("request after " + std::to_string(Delay.count()) + " us");
        std::atomic<bool> RanOnUiThread{false};
        std::thread Worker([&] {
            std::this_thread::sleep_for(Delay);
            plat::TThread::Synchronize([&] { RanOnUiThread = plat::TThread::IsMainThread(); });
        });
        const bool Ran = plat::TThread::CheckSynchronizeFor(CHangGuard);
        if (!Ran)
            plat::TThread::CheckSynchronize(CHangGuardMs);   // lets the worker go so that it can be joined
        Worker.join();
        EXPECT_TRUE(Ran) << "the wait ended without the request";
        EXPECT_TRUE(RanOnUiThread);
    }
}

TEST(Synchronize, CheckSynchronizeForWithoutARequestWaitsItsLengthAndRunsNothing)
{
    // A wait shorter than its awake start ends by this thread's own reading
    // of the steady clock; a longer one ends asleep, where the clock's
    // reading may trail the wait's own by a tick.
    struct TCase {
        std::chrono::microseconds Wait, ClockSlack;
    };
    for (const TCase& C : {TCase{5us, 0us}, TCase{20'000us, 1'000us}}) {
        SCOPED_TRACE("a wait of " + std::to_string(C.Wait.count()) + " us");
        const auto Start = TClock::now();
        EXPECT_FALSE(plat::TThread::CheckSynchronizeFor(C.Wait));
        EXPECT_GE(TClock::now() - Start, C.Wait - C.ClockSlack);
    }
}

TEST(Synchronize, WakeMainThreadEndsAWaitingCheck)
{
    std::thread Waker([] {
        // The UI thread's wait inside CheckSynchronize signals nothing, so the wake waits 10 ms to find it waiting.
        std::this_thread::sleep_for(10ms);
        plat::TThread::WakeMainThread();
    });
    const auto Start = TClock::now();
    EXPECT_FALSE(plat::TThread::CheckSynchronize(CHangGuardMs));
    EXPECT_LT(ElapsedMs(Start), CHangGuard);
    Waker.join();
}

}  // namespace

namespace {

// Queue joins Synchronize's queue without waiting: a worker's queued
// closures and its next Synchronize run on the UI thread in the order sent,
// and the worker is past both Queue calls before the UI thread serves any.
// On the UI thread a queued closure waits for the next CheckSynchronize.
TEST(Queue, RunsInOrderWithSynchronizeWithoutWaiting)
{
    std::vector<int> Order;   // UI thread only
    std::atomic<bool> Queued{false};
    std::thread Worker([&] {
        plat::TThread::Queue([&] { Order.push_back(1); });
        plat::TThread::Queue([&] { Order.push_back(2); });
        Queued = true;
        plat::TThread::Synchronize([&] { Order.push_back(3); });
    });
    {
        testutil::TWatchdog Guard("a worker's two Queue calls, with nobody serving");
        while (!Queued)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(Order.empty()) << "a queued closure ran before the UI thread served it";
    EXPECT_TRUE(testutil::WaitUntil([&] { return Order.size() == 3; })) << "waiting for the three closures";
    Worker.join();
    EXPECT_EQ(Order, (std::vector<int>{1, 2, 3}));

    plat::TThread::Queue([&] { Order.push_back(4); });
    EXPECT_EQ(Order.size(), 3u) << "Queue on the UI thread ran its closure at once";
    EXPECT_TRUE(plat::TThread::CheckSynchronize());
    EXPECT_EQ(Order.back(), 4);
}

}  // namespace
