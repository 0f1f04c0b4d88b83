// Cost of the two hand-overs the design rests on, each against a bare
// condition-variable round trip between two threads as the baseline (the Qt
// path of Synchronize is measured by bench_qt_handover):
//   post     - ExeProcInThread to a parked TSimpleThread, which signals back;
//   sync     - a worker's Synchronize served by a UI thread waiting in
//              CheckSynchronize.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Event.h"
#include "platform/Thread.h"
#include "threads/uSimpleThread.h"

namespace {

// Ping-pong over one mutex and two condition variables, written as a careful
// hand-written hand-over would be: each side notifies after unlocking, so the
// woken thread does not block again at once on the mutex still held.
void BM_Baseline_CondVarRoundTrip(benchmark::State& AState)
{
    std::mutex Lock;
    std::condition_variable ToWorker, ToMain;
    bool Ping = false, Pong = false, Quit = false;   // guarded by Lock
    std::thread Worker([&] {
        std::unique_lock Guard(Lock);
        for (;;) {
            ToWorker.wait(Guard, [&] { return Ping || Quit; });
            if (Quit)
                return;
            Ping = false;
            Pong = true;
            Guard.unlock();
            ToMain.notify_one();
            Guard.lock();
        }
    });
    for (auto _ : AState) {
        {
            std::lock_guard Guard(Lock);
            Ping = true;
        }
        ToWorker.notify_one();
        std::unique_lock Guard(Lock);
        ToMain.wait(Guard, [&] { return Pong; });
        Pong = false;
    }
    {
        std::lock_guard Guard(Lock);
        Quit = true;
    }
    ToWorker.notify_one();
    Worker.join();
}
BENCHMARK(BM_Baseline_CondVarRoundTrip)->UseRealTime();

void BM_PostToParkedThread(benchmark::State& AState)
{
    auto Worker = plat::New<TSimpleThread>();
    plat::TEvent Done;
    const TSimpleThread::TAnonymousProc Job = [&Done] { Done.SetEvent(); };
    for (auto _ : AState) {
        Done.ResetEvent();
        Worker->ExeProcInThread(Job);
        Done.WaitFor(plat::INFINITE);
    }
}
BENCHMARK(BM_PostToParkedThread)->UseRealTime();

// The benchmark thread is the UI thread: it serves the hand-overs.
void BM_SynchronizeHandOver(benchmark::State& AState)
{
    plat::TThread::SetMainThread(std::this_thread::get_id());
    std::atomic<bool> Quit{false}, WorkerDone{false};
    std::atomic<long> Served{0};
    std::thread Worker([&] {
        while (!Quit.load(std::memory_order_acquire))
            plat::TThread::Synchronize([&] { Served.fetch_add(1, std::memory_order_relaxed); });
        WorkerDone.store(true, std::memory_order_release);
        plat::TThread::WakeMainThread();
    });
    for (auto _ : AState)
        while (!plat::TThread::CheckSynchronize(plat::INFINITE)) {
        }
    Quit.store(true, std::memory_order_release);
    while (!WorkerDone.load(std::memory_order_acquire))
        plat::TThread::CheckSynchronize(plat::INFINITE);
    Worker.join();
    AState.counters["served"] = static_cast<double>(Served.load());
}
BENCHMARK(BM_SynchronizeHandOver)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
