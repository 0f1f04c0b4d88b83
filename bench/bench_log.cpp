// Adding one line to the window's log when it is empty and when it already
// holds 30,000 lines: the program's own window (TForm1) and log, shown, with
// the event loop serviced after every line as the hand-overs do, so the
// display-rate repaints are part of the cost. A fixed count of lines per
// measurement keeps the empty case close to empty.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <array>
#include <string>

#include "ui/QtSync.h"
#include "ui/Unit1.h"
#include "ui/uLogMemo.h"

namespace {

// The shapes of line a run writes.
const std::array<QString, 3> CLines = {
    QString::fromUtf8("任务信息:Index:57,Param:4242,Sum:8999403,状态:True"),
    QString::fromUtf8("总工作量:100,已完成工作量:57,总执行次数:60"),
    QString(60, QLatin1Char('-')),
};

void Settle(TLogMemo& AMemo)
{
    while (AMemo.PaintPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QEventLoop Loop;
    QTimer::singleShot(50, &Loop, &QEventLoop::quit);
    Loop.exec();
}

void BM_LogAppendLine(benchmark::State& AState)
{
    TForm1 Form;
    auto& Memo = *Form.findChild<TLogMemo*>(QStringLiteral("memMsg"));
    for (long I = 0; I < AState.range(0); ++I)
        Memo.AppendLine(CLines[static_cast<std::size_t>(I) % CLines.size()]);
    Form.show();
    Settle(Memo);
    std::size_t Next = 0;
    for (auto _ : AState) {
        Memo.AppendLine(CLines[Next++ % CLines.size()]);
        QCoreApplication::processEvents();
    }
    Settle(Memo);   // after the timed loop: the final repaint, not measured
}
BENCHMARK(BM_LogAppendLine)->Arg(0)->Arg(30'000)->Iterations(3'000)->UseRealTime();

}  // namespace

int main(int argc, char* argv[])
{
    QApplication App(argc, argv);
    TQtSyncHook SyncHook;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
