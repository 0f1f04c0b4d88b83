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
#include <stdexcept>
#include <string>
#include <thread>

#include "front/uJJFrontEnd.h"
#include "platform/Thread.h"
#include "trace/uJJTrace.h"
#include "work/uJJMgt.h"

namespace {

// The UI side of a run: the program's front end, counting lines.
struct TSink {
    long Lines = 0;        // UI thread only
    bool Ended = false;    // UI thread only
    double Seconds = 0;    // the last run's, as the front end timed it
    TJJFrontEnd FrontEnd{[this](const std::string&) { ++Lines; },
                         [this](const TJJRunEnd& AEnd) {
                             Ended = true;
                             Seconds = AEnd.Seconds;
                         }};

    void Run(TJJMgt& AMgt)
    {
        Ended = false;
        FrontEnd.StartRun(AMgt);
        while (!Ended)
            plat::TThread::CheckSynchronize(plat::INFINITE);
    }
};

// Every worker has asked once more after the run, found nothing and been
// told to stop; it parks a moment later.
void WaitForTheWindDown(TJJMgt& AMgt)
{
    const auto Guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (TJJThread* Worker : AMgt.JJThreadList())
        while (!Worker->WaitStop()) {
            if (std::chrono::steady_clock::now() > Guard)
                throw std::runtime_error("the workers did not wind down");
            plat::TThread::CheckSynchronize(1);
        }
}

void BM_WholeRun(benchmark::State& AState)
{
    plat::TThread::SetMainThread(std::this_thread::get_id());
    TSink Sink;
    auto Mgt = plat::New<TJJMgt>();
    std::shared_ptr<TJJRecorder> Recorder;
    if (AState.range(0) != 0) {
        Recorder = std::make_shared<TJJRecorder>(Mgt->Params().Workers);
        Mgt->SetObserver(Recorder);
    }
    Sink.FrontEnd.Connect(*Mgt);
    double Seconds = 0;
    bool First = true;
    for (auto _ : AState) {
        // Each run starts from idle: the previous run's workers have made
        // their last request and stopped.
        AState.PauseTiming();
        if (!First)
            WaitForTheWindDown(*Mgt);
        First = false;
        AState.ResumeTiming();
        Sink.Run(*Mgt);
        Seconds += Sink.Seconds;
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
        if (On)
            Mgt->SetObserver(std::make_shared<TJJRecorder>(Params.Workers));
        Sink.FrontEnd.Connect(*Mgt);
        AState.ResumeTiming();
        Sink.Run(*Mgt);
        Seconds[On] += Sink.Seconds;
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
