// The window's live view against none: whole designed runs started with the
// button, alternately with the run panel shown (sampling the recorder on its
// timer) and hidden (no timer). shown_vs_hidden is the ratio of the summed
// run times, click to the button coming back; the goal is <= 1.01. Runs on
// Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <chrono>

#include "ui/QtSync.h"
#include "ui/Unit1.h"
#include "ui/uRunView.h"

namespace {

template <class TPredicate>
void PumpUntil(TPredicate APredicate)
{
    while (!APredicate()) {
        QEventLoop Turn;
        QTimer::singleShot(1, &Turn, &QEventLoop::quit);
        Turn.exec();
    }
}

void BM_WindowRun(benchmark::State& AState)
{
    TForm1 Form;
    Form.show();
    auto* Button = Form.findChild<QPushButton*>(QStringLiteral("Button1"));
    auto* View = Form.findChild<TRunView*>(QStringLiteral("RunView"));
    double Seconds[2] = {0, 0};
    int Iteration = 0;
    for (auto _ : AState) {
        const int Shown = Iteration++ % 2;
        AState.PauseTiming();
        View->setVisible(Shown != 0);
        // Start from idle: the previous run's workers have stopped.
        const auto Idle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        PumpUntil([&] { return std::chrono::steady_clock::now() > Idle; });
        AState.ResumeTiming();
        const auto Start = std::chrono::steady_clock::now();
        Button->click();
        PumpUntil([&] { return Button->isEnabled(); });
        Seconds[Shown] += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    }
    AState.counters["shown_vs_hidden"] = Seconds[1] / Seconds[0];
}
BENCHMARK(BM_WindowRun)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    TQtSyncHook SyncHook;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
