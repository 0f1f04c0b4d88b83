// Wall time of one whole run (100 units, 5 workers) against its schedule
// floor: 105 requests over 5 workers is 21 cycles each, so 20 pauses of
// 100 ms. The "vs_floor" counter is the ratio to that floor (2.0 s). Runs
// start from idle; a restart inside the previous run's wind-down is slower
// by up to one pause, as workers still in their pause join late.
// Lines are handed to this thread, the UI thread, as the window does.
// Argument 1 turns the recorder on (what the window and --trace use); the
// goal is on/off <= 1.01. BM_CeilingRun makes the same comparison without
// pauses, where the lock and the hand-overs are all there is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/Method.h"
#include "platform/Thread.h"
#include "work/uJJMgt.h"

namespace {

struct TSink {
    bool Ended = false;   // UI thread only
    long Lines = 0;       // UI thread only
    void ThreadDispMsg(const std::string&)
    {
        plat::TThread::Synchronize([this] { ++Lines; });
    }
    void OnMgtStatusTing(TJJMgt*, TMgtStatus)
    {
        plat::TThread::Synchronize([this] { Ended = true; });
    }
};

void BM_WholeRun(benchmark::State& AState)
{
    plat::TThread::SetMainThread(std::this_thread::get_id());
    TSink Sink;
    auto Mgt = plat::New<TJJMgt>();
    Mgt->OnMsg = plat::Bind<&TSink::ThreadDispMsg>(&Sink);
    Mgt->OnMgtStatus = plat::Bind<&TSink::OnMgtStatusTing>(&Sink);
    std::shared_ptr<TJJRecorder> Recorder;
    if (AState.range(0) != 0)
        Recorder = Mgt->Record();
    double Seconds = 0;
    for (auto _ : AState) {
        // Each run starts from idle: the previous run's workers have made
        // their last request and parked.
        AState.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * TJJMgtParams{}.PauseMs / 2));
        AState.ResumeTiming();
        const auto Start = std::chrono::steady_clock::now();
        Sink.Ended = false;
        Mgt->StartWork();
        while (!Sink.Ended)
            plat::TThread::CheckSynchronize(plat::INFINITE);
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        AState.PauseTiming();
        if (Recorder)
            Recorder->Take();
        AState.ResumeTiming();
    }
    Mgt.reset();
    constexpr double CFloorSeconds = 20 * TJJMgtParams{}.PauseMs / 1000.0;
    AState.counters["vs_floor"] = Seconds / (CFloorSeconds * static_cast<double>(AState.iterations()));
    AState.counters["lines_per_run"] =
        static_cast<double>(Sink.Lines) / static_cast<double>(AState.iterations());
}
BENCHMARK(BM_WholeRun)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// No pauses, 20000 units: the pattern's ceiling, one lock and blocking
// hand-overs. Alternates off and on per iteration so that drift in the
// machine's load falls on both alike; on_vs_off is the ratio of their sums.
void BM_CeilingRun(benchmark::State& AState)
{
    plat::TThread::SetMainThread(std::this_thread::get_id());
    const TJJMgtParams Params{5, 20'000, 18, 0};
    double Seconds[2] = {0, 0};
    long Units = 0;
    int Iteration = 0;
    for (auto _ : AState) {
        const int On = Iteration++ % 2;
        AState.PauseTiming();
        TSink Sink;
        auto Mgt = plat::New<TJJMgt>(Params);
        Mgt->OnMsg = plat::Bind<&TSink::ThreadDispMsg>(&Sink);
        Mgt->OnMgtStatus = plat::Bind<&TSink::OnMgtStatusTing>(&Sink);
        std::shared_ptr<TJJRecorder> Recorder = On ? Mgt->Record() : nullptr;
        AState.ResumeTiming();
        const auto Start = std::chrono::steady_clock::now();
        Mgt->StartWork();
        while (!Sink.Ended)
            plat::TThread::CheckSynchronize(plat::INFINITE);
        Seconds[On] += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        Units += Params.Units;
        AState.PauseTiming();
        Mgt.reset();
        AState.ResumeTiming();
    }
    AState.counters["on_vs_off"] = Seconds[1] / Seconds[0];
    AState.counters["units_per_s"] = static_cast<double>(Units) / (Seconds[0] + Seconds[1]);
}
BENCHMARK(BM_CeilingRun)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
