// Synchronize served through the Qt event loop (TQtSyncHook): every request
// of many workers, exceptions raised again in the worker, one hook at most,
// and the event loop's own work served while requests stream.

#include <QWidget>

#include "WindowFixture.h"

namespace {

using namespace std::chrono_literals;
using namespace testutil;

// Many workers hand over at once, so wake events are posted and consumed
// while others are queued: a request whose wake was taken by an earlier event
// must still be served (a lost one would leave its worker, and then all,
// blocked until the hang guard).
TEST(QtSync, EveryRequestOfManyWorkersIsServedThroughTheEventLoop)
{
    constexpr int CWorkers = 8;
    constexpr int CCallsEach = 3000;
    std::vector<int> Served(CWorkers, 0);   // UI thread only
    std::atomic<int> OffUiThread{0};
    TPumpedThreads Workers;
    for (int W = 0; W < CWorkers; ++W)
        Workers.Start([&, W] {
            for (int I = 0; I < CCallsEach; ++I)
                plat::TThread::Synchronize([&, W] {
                    if (!plat::TThread::IsMainThread())
                        OffUiThread.fetch_add(1);
                    ++Served[static_cast<std::size_t>(W)];
                });
        });
    ASSERT_TRUE(Workers.Join()) << "a hand-over was left without a wake-up";
    EXPECT_EQ(Served, std::vector<int>(CWorkers, CCallsEach));
    EXPECT_EQ(OffUiThread.load(), 0);
}

TEST(QtSync, ExceptionOnTheUiThreadIsRaisedInTheWorker)
{
    std::string Caught;
    std::atomic<bool> RanOnUiThread{false};
    TPumpedThreads Workers;
    Workers.Start([&] {
        try {
            plat::TThread::Synchronize([&] {
                RanOnUiThread.store(plat::TThread::IsMainThread());
                throw std::runtime_error("closure failed");
            });
        } catch (const std::runtime_error& E) {
            Caught = E.what();
        }
    });
    ASSERT_TRUE(Workers.Join());
    EXPECT_TRUE(RanOnUiThread.load());
    EXPECT_EQ(Caught, "closure failed");
}

// A widget that notes its paints and one posted event of its own type.
class TLoopProbe : public QWidget {
public:
    static inline const QEvent::Type CPosted = static_cast<QEvent::Type>(QEvent::registerEventType());
    bool Painted = false;   // UI thread only
    bool Posted = false;    // UI thread only
    std::function<void()> OnChange;

protected:
    void paintEvent(QPaintEvent*) override
    {
        Painted = true;
        Changed();
    }
    bool event(QEvent* AEvent) override
    {
        if (AEvent->type() != CPosted)
            return QWidget::event(AEvent);
        Posted = true;
        Changed();
        return true;
    }

private:
    void Changed()
    {
        if (OnChange)
            OnChange();
    }
};

// Workers that hand over without a pause keep the UI thread serving bursts
// of requests; the loop must still get its turn between them, or timers,
// posted events (input arrives that way) and paints would wait as long as
// the stream lasts. The stream stops only once all three were served, or
// when the hang guard runs out.
TEST(QtSync, TimersPostedEventsAndPaintsAreServedWhileRequestsStream)
{
    TLoopProbe Probe;
    Probe.resize(80, 40);
    Probe.show();
    ASSERT_TRUE(PumpUntil([&] { return Probe.Painted; })) << "the probe was never painted";
    Probe.Painted = false;

    std::atomic<bool> Stop{false};
    std::atomic<long> Served{0};
    TPumpedThreads Workers;
    for (int W = 0; W < 2; ++W)
        Workers.Start([&] {
            while (!Stop.load())
                plat::TThread::Synchronize([&] { Served.fetch_add(1); });
        });
    std::atomic<bool> StoppedByGuard{false};
    std::thread Guard([&] {
        if (!WaitUntil([&] { return Stop.load(); })) {
            StoppedByGuard.store(true);
            Stop.store(true);
            plat::TThread::WakeMainThread();   // ends a wait for requests that no longer come
        }
    });

    bool TimerFired = false;   // UI thread only
    auto StopWhenAllServed = [&] {
        if (TimerFired && Probe.Posted && Probe.Painted)
            Stop.store(true);
    };
    Probe.OnChange = StopWhenAllServed;
    // Once the stream runs, ask for all three at once.
    const bool Streaming = PumpUntil([&] { return Served.load() > 1000; });
    const long ServedBeforeProbes = Served.load();
    QTimer::singleShot(5, &Probe, [&] {
        TimerFired = true;
        StopWhenAllServed();
    });
    QCoreApplication::postEvent(&Probe, new QEvent(TLoopProbe::CPosted));
    Probe.update();
    const bool Joined = Workers.Join();
    Guard.join();
    Probe.OnChange = nullptr;
    ASSERT_TRUE(Joined) << "a hand-over was left without a wake-up";
    ASSERT_TRUE(Streaming) << "the workers' requests never streamed";
    EXPECT_FALSE(StoppedByGuard.load()) << "served while requests streamed: timer " << TimerFired << ", posted event "
                                        << Probe.Posted << ", paint " << Probe.Painted;
    EXPECT_GT(Served.load(), ServedBeforeProbes) << "the requests did not stream while the loop was asked for work";
}

TEST(QtSync, SecondHookIsRefused)
{
    EXPECT_THROW({ TQtSyncHook Second; }, std::logic_error);
}

}  // namespace
