// The Qt path of the Synchronize hand-over against Qt's own blocking round
// trip, in one process: a worker thread (the benchmark's) hands a closure to
// the UI thread, which runs a QCoreApplication event loop, and waits for it.
//   qt_blocking - QMetaObject::invokeMethod with Qt::BlockingQueuedConnection;
//   synchronize - plat::TThread::Synchronize through TQtSyncHook.
// Both closures do the same work; the loop runs nothing else. The CPU time
// is the whole process's (both threads), per hand-over.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <thread>

#include "platform/Thread.h"
#include "ui/QtSync.h"

namespace {

QObject* GTarget = nullptr;   // lives on the UI thread for the whole run
long GServed = 0;             // UI thread only

void BM_Qt_BlockingQueuedConnection(benchmark::State& AState)
{
    for (auto _ : AState)
        QMetaObject::invokeMethod(GTarget, [] { ++GServed; }, Qt::BlockingQueuedConnection);
}
BENCHMARK(BM_Qt_BlockingQueuedConnection)->MeasureProcessCPUTime()->UseRealTime();

void BM_Qt_Synchronize(benchmark::State& AState)
{
    for (auto _ : AState)
        plat::TThread::Synchronize([] { ++GServed; });
}
BENCHMARK(BM_Qt_Synchronize)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication App(argc, argv);
    TQtSyncHook SyncHook;
    QObject Target;
    GTarget = &Target;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The benchmarks run on a worker; this thread, the UI thread, serves them.
    std::thread Runner([] {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int Result = QCoreApplication::exec();
    Runner.join();
    return Result;
}
