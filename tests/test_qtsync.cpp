// Synchronize served through the Qt event loop (TQtSyncHook): every request
// of many workers, exceptions raised again in the worker, one hook at most.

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

TEST(QtSync, SecondHookIsRefused)
{
    EXPECT_THROW({ TQtSyncHook Second; }, std::logic_error);
}

}  // namespace
