// bench_window: one process of the window figures that scripts/bench measures
// from outside. It shows the program's window (TForm1, set up as ui/main.cpp
// does) or, with --bare, a bare Qt window with the same controls and nothing
// behind them, does what its options ask and prints key=value lines:
//   --startup            shown_ns=: CLOCK_MONOTONIC when the window's first
//                        paint has been flushed; then it exits
//   --runs N             clicks Button1 N times, each run from idle, and
//                        prints run_s= for each (from the click until the
//                        button is enabled again, i.e. the end signal)
//   --idle-ms N          after the runs, idle_cpu_ms=: the process's CPU time
//                        over N ms of an idle event loop; idle_from_ns=, its
//                        start (CLOCK_MONOTONIC), to cut a profile made with
//                        perf record -k mono to the idle part
//   --dump-log FILE      at the end, the log's lines to FILE
//   --lines-from FILE    (--bare) the log gets FILE's lines, then paints
//   --close-after-ms N   starts a run, closes the window N ms later and prints
//                        close_ns= (CLOCK_MONOTONIC) just before; the caller
//                        times the rest until the process has exited
//   --plain-app          a plain QApplication, which records none of the UI
//                        thread's own work (the program's TTimedApplication
//                        does): the figure of what that recording costs
//   --count-events       with --runs, events=: the events the application
//                        delivered on the UI thread during each run; with
//                        --idle-ms, idle_paints=: the widgets painted in the
//                        idle time, each as name:times (class when unnamed)
//   --event-cost N       event_ns=: what sending one empty event costs on
//                        the UI thread, over N, with a recorder attached
//                        (compare with --plain-app); then it exits
// --units, --workers and --pause-ms change the coordinator's numbers, --ui-ms
// the UI thread's what-if time per line and --handover blocking|posted how
// lines reach it; the designed ones are the default. Peak memory is measured by the caller.
#include <CLI/CLI.hpp>

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ui/QtSync.h"
#include "ui/Unit1.h"
#include "ui/uUiWork.h"

namespace {

std::int64_t MonotonicNs()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return std::int64_t{Now.tv_sec} * 1'000'000'000 + Now.tv_nsec;
}

double CpuMs()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    auto Ms = [](const timeval& T) { return static_cast<double>(T.tv_sec) * 1e3 + static_cast<double>(T.tv_usec) / 1e3; };
    return Ms(Usage.ru_utime) + Ms(Usage.ru_stime);
}

// Runs the event loop for AMs.
void Serve(int AMs)
{
    QEventLoop Loop;
    QTimer::singleShot(AMs, &Loop, &QEventLoop::quit);
    Loop.exec();
}

// Calls a function when a watched object gets an event of one type.
class TEventHook : public QObject {
public:
    TEventHook(QObject* AWatched, QEvent::Type AType, std::function<void()> AOnEvent)
        : FType(AType), FOnEvent(std::move(AOnEvent))
    {
        AWatched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == FType)
            FOnEvent();
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FOnEvent;
};

// The program's controls at their designed places, with no coordinator.
std::unique_ptr<QWidget> BareWindow()
{
    auto Window = std::make_unique<QWidget>();
    Window->resize(991, 905);
    auto* Memo = new QPlainTextEdit(Window.get());
    Memo->setObjectName(QStringLiteral("memMsg"));
    Memo->setGeometry(24, 64, 577, 769);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setPlainText(QStringLiteral("memMsg"));
    auto* Button = new QPushButton(QString::fromUtf8("多线程测试"), Window.get());
    Button->setObjectName(QStringLiteral("Button1"));
    Button->setGeometry(688, 80, 113, 49);
    return Window;
}

struct TOptions {
    bool Bare = false;
    bool PlainApp = false;
    bool CountEvents = false;
    int EventCost = 0;
    bool Startup = false;
    int Runs = 0;
    int IdleMs = 0;
    int CloseAfterMs = -1;
    std::string DumpLog;
    std::string LinesFrom;
    TJJMgtParams Params;
    int UiMs = 0;
    std::string HandOver = "blocking";
};

}  // namespace

int main(int argc, char* argv[])
{
    TOptions O;
    {
        CLI::App Cli("window benchmark probe");
        Cli.add_flag("--bare", O.Bare);
        Cli.add_flag("--plain-app", O.PlainApp);
        Cli.add_flag("--count-events", O.CountEvents);
        Cli.add_option("--event-cost", O.EventCost);
        Cli.add_flag("--startup", O.Startup);
        Cli.add_option("--runs", O.Runs);
        Cli.add_option("--idle-ms", O.IdleMs);
        Cli.add_option("--close-after-ms", O.CloseAfterMs);
        Cli.add_option("--dump-log", O.DumpLog);
        Cli.add_option("--lines-from", O.LinesFrom);
        Cli.add_option("--units", O.Params.Units);
        Cli.add_option("--workers", O.Params.Workers);
        Cli.add_option("--pause-ms", O.Params.PauseMs);
        Cli.add_option("--ui-ms", O.UiMs);
        Cli.add_option("--handover", O.HandOver)->check(CLI::IsMember({"blocking", "posted"}));
        CLI11_PARSE(Cli, argc, argv);
    }

    std::unique_ptr<QApplication> App =
        O.PlainApp ? std::make_unique<QApplication>(argc, argv) : std::make_unique<TTimedApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    TQtSyncHook SyncHook;

    if (O.EventCost > 0) {
        auto Recorder = std::make_shared<TJJRecorder>(1);
        TTimedApplication::Attach(Recorder);
        QObject Target;
        QEvent Empty(QEvent::User);
        const auto Start = std::chrono::steady_clock::now();
        for (int I = 0; I < O.EventCost; ++I)
            QCoreApplication::sendEvent(&Target, &Empty);
        const double Ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - Start).count();
        std::printf("event_ns=%.1f\n", Ns / O.EventCost);
        return 0;
    }
    std::unique_ptr<QWidget> Window =
        O.Bare ? BareWindow()
               : std::make_unique<TForm1>(nullptr, O.Params, std::chrono::milliseconds(O.UiMs),
                                          *HandOverFromName(O.HandOver));
    auto* Memo = Window->findChild<QPlainTextEdit*>(QStringLiteral("memMsg"));
    auto* Button = Window->findChild<QPushButton*>(QStringLiteral("Button1"));

    if (O.Startup) {
        // The first paint of the window; the flush follows in the same pass,
        // so the zero-time call after it runs once the picture is out.
        bool Reported = false;
        TEventHook Painted(Window.get(), QEvent::Paint, [&] {
            if (std::exchange(Reported, true))
                return;
            QTimer::singleShot(0, [] {
                std::printf("shown_ns=%" PRId64 "\n", MonotonicNs());
                std::fflush(stdout);
                QApplication::quit();
            });
        });
        Window->show();
        return QApplication::exec();
    }

    Window->show();
    Serve(50);

    if (!O.LinesFrom.empty()) {
        std::ifstream In(O.LinesFrom);
        for (std::string Line; std::getline(In, Line);)
            Memo->appendPlainText(QString::fromStdString(Line));
        Serve(50);
    }

    bool RunEnded = false;
    TEventHook Enabled(Button, QEvent::EnabledChange, [&] {
        if (Button->isEnabled())
            RunEnded = true;
    });
    const int WindDownMs = std::max<int>(20, static_cast<int>(3 * O.Params.PauseMs / 2));

    if (O.CloseAfterMs >= 0) {
        Button->click();
        QTimer::singleShot(O.CloseAfterMs, Window.get(), [&] {
            std::printf("close_ns=%" PRId64 "\n", MonotonicNs());
            std::fflush(stdout);
            Window->close();
        });
        const int Result = QApplication::exec();
        Window.reset();   // stops and joins the workers, as the program's exit does
        return Result;
    }

    // Every event the application delivers on the UI thread, as its own
    // filter sees it.
    long Events = 0;
    class TCounter : public QObject {
    public:
        explicit TCounter(long& ACount) : FCount(ACount) {}

    protected:
        bool eventFilter(QObject*, QEvent*) override
        {
            ++FCount;
            return false;
        }

    private:
        long& FCount;
    } EventCounter(Events);
    if (O.CountEvents)
        QCoreApplication::instance()->installEventFilter(&EventCounter);
    for (int Run = 0; Run < O.Runs; ++Run) {
        RunEnded = false;
        Events = 0;
        const auto Start = std::chrono::steady_clock::now();
        Button->click();
        while (!RunEnded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        std::printf("run_s=%.6f\n", Seconds);
        if (O.CountEvents)
            std::printf("events=%ld\n", Events);
        std::fflush(stdout);
        if (Run + 1 < O.Runs)
            Serve(WindDownMs);
    }

    // The widgets painted while idle, by name.
    std::map<std::string, int> Paints;
    class TPaintCounter : public QObject {
    public:
        explicit TPaintCounter(std::map<std::string, int>& APaints) : FPaints(APaints) {}

    protected:
        bool eventFilter(QObject* AObject, QEvent* AEvent) override
        {
            if (AEvent->type() == QEvent::Paint) {
                const QString Name = AObject->objectName();
                ++FPaints[(Name.isEmpty() ? QString::fromLatin1(AObject->metaObject()->className()) : Name).toStdString()];
            }
            return false;
        }

    private:
        std::map<std::string, int>& FPaints;
    } PaintCounter(Paints);
    if (O.IdleMs > 0) {
        if (O.CountEvents)
            QCoreApplication::instance()->installEventFilter(&PaintCounter);
        const std::int64_t From = MonotonicNs();
        const double Before = CpuMs();
        Serve(O.IdleMs);
        std::printf("idle_cpu_ms=%.3f\n", CpuMs() - Before);
        std::printf("idle_from_ns=%" PRId64 "\n", From);
        if (O.CountEvents) {
            QCoreApplication::instance()->removeEventFilter(&PaintCounter);
            std::string Line;
            for (const auto& [Name, Times] : Paints)
                Line += (Line.empty() ? "" : ",") + Name + ':' + std::to_string(Times);
            std::printf("idle_paints=%s\n", Line.c_str());
        }
    }

    if (!O.DumpLog.empty()) {
        std::ofstream Out(O.DumpLog);
        for (QTextBlock Block = Memo->document()->begin(); Block.isValid(); Block = Block.next())
            Out << Block.text().toStdString() << '\n';
    }
    std::printf("lines=%d\n", Memo->document()->blockCount());
    std::fflush(stdout);
    return 0;
}
