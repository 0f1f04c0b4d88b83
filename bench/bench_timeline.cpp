// What the window's reading of a run costs, off the workers' path: deriving
// the lock's and the UI thread's rows, the line links and the arrows from
// the recorded spans (TJJStory::Of), laying out a timeline (FromTrace),
// painting it whole and zoomed into a 1100 x 520 picture, and feeding the
// live trails. The spans are those of real runs without pauses, 1,000 and
// 20,000 units, recorded once. Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "front/uJJFrontEnd.h"
#include "platform/Thread.h"
#include "trace/uJJStory.h"
#include "trace/uJJTrace.h"
#include "ui/uLiveTrail.h"
#include "ui/uTimeline.h"
#include "ui/uTimelinePaint.h"
#include "work/uJJMgt.h"

namespace {

// One recorded run of AUnits units on five workers without pauses.
const TJJTrace& Recorded(std::int32_t AUnits)
{
    static std::map<std::int32_t, TJJTrace> Traces;
    auto Found = Traces.find(AUnits);
    if (Found != Traces.end())
        return Found->second;
    const TJJMgtParams Params{5, AUnits, 18, 0};
    bool Ended = false;
    long Lines = 0;
    TJJFrontEnd FrontEnd([&](const std::string&) { ++Lines; }, [&](const TJJRunEnd&) { Ended = true; });
    auto Recorder = std::make_shared<TJJRecorder>(Params.Workers);
    {
        auto Mgt = plat::New<TJJMgt>(Params);
        Mgt->SetObserver(Recorder);
        FrontEnd.Connect(*Mgt);
        FrontEnd.StartRun(*Mgt);
        while (!Ended)
            plat::TThread::CheckSynchronize(plat::INFINITE);
    }
    return Traces.emplace(AUnits, Recorder->Take()).first->second;
}

void BM_StoryOf(benchmark::State& AState)
{
    const TJJTrace& T = Recorded(static_cast<std::int32_t>(AState.range(0)));
    for (auto _ : AState)
        benchmark::DoNotOptimize(TJJStory::Of(T.Spans));
    AState.counters["spans"] = static_cast<double>(T.Spans.size());
    AState.counters["ns_per_span"] = benchmark::Counter(static_cast<double>(T.Spans.size()),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoryOf)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_TimelineFromTrace(benchmark::State& AState)
{
    const TJJTrace& T = Recorded(static_cast<std::int32_t>(AState.range(0)));
    for (auto _ : AState)
        benchmark::DoNotOptimize(TTimeline::FromTrace(T));
}
BENCHMARK(BM_TimelineFromTrace)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Argument 2: 0 paints the whole run, 1 a millisecond from its middle.
void BM_PaintTimeline(benchmark::State& AState)
{
    const TTimeline T = TTimeline::FromTrace(Recorded(static_cast<std::int32_t>(AState.range(0))));
    TTimeView View = TTimeView::Whole(T);
    if (AState.range(1) != 0) {
        const std::int64_t Mid = (View.From + View.To) / 2;
        View = {Mid, Mid + 1'000'000};
    }
    QImage Image(1100, 520, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : AState) {
        QPainter P(&Image);
        PaintTimeline(P, QRectF(0, 0, 1100, 520), T, View);
    }
}
BENCHMARK(BM_PaintTimeline)->Args({1000, 0})->Args({20000, 0})->Args({20000, 1})->Unit(benchmark::kMillisecond);

// The live view's share per sample: the spans of one 40 ms sample into the
// trail (all of a run's spans here, counted per span).
void BM_LiveTrailAdd(benchmark::State& AState)
{
    const TJJTrace& T = Recorded(20000);
    for (auto _ : AState) {
        TLiveTrail Trail(T.Workers);
        for (const TJJSpan& S : T.Spans)
            Trail.Add(S);
        benchmark::DoNotOptimize(Trail.Newest());
    }
    AState.counters["ns_per_span"] = benchmark::Counter(static_cast<double>(T.Spans.size()),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_LiveTrailAdd)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    plat::TThread::SetMainThread(std::this_thread::get_id());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
