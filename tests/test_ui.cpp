// Tests of the main window and of the hand-over of lines to the UI thread.
// The binary has its own main(): one QApplication for all tests, with the
// Synchronize wake hook installed, on the thread that ran static
// initialisation (the platform's UI thread).

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolTip>
#include <QWheelEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Child.h"
#include "RunCheck.h"
#include "RunHarness.h"
#include "TestUtil.h"
#include "platform/Method.h"
#include "platform/Thread.h"
#include "ui/AppSetup.h"
#include "ui/QtSync.h"
#include "ui/Unit1.h"
#include "ui/uKnobs.h"
#include "ui/uLegend.h"
#include "ui/uLiveTrail.h"
#include "ui/uLogMemo.h"
#include "ui/uRunView.h"
#include "ui/uTimeline.h"
#include "version/Version.h"

namespace {

using namespace std::chrono_literals;

using testutil::CHangGuard;

std::vector<std::string> Lines(const QPlainTextEdit& AMemo)
{
    std::vector<std::string> Result;
    for (QTextBlock Block = AMemo.document()->begin(); Block.isValid(); Block = Block.next())
        Result.push_back(Block.text().toStdString());
    return Result;
}

// Runs the event loop in short turns until APredicate holds; false if the
// hang guard ran out first.
template <class TPredicate>
bool PumpUntil(TPredicate APredicate)
{
    const auto Deadline = std::chrono::steady_clock::now() + CHangGuard;
    while (!APredicate()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        QEventLoop Turn;
        QTimer::singleShot(5ms, &Turn, &QEventLoop::quit);
        Turn.exec();
    }
    return true;
}

// Plain std::threads whose Join keeps the Qt event loop running, so that
// their Synchronize calls are served the way the program serves them: through
// the wake hook's posted calls.
class TPumpedThreads {
public:
    TPumpedThreads() = default;
    TPumpedThreads(const TPumpedThreads&) = delete;
    TPumpedThreads& operator=(const TPumpedThreads&) = delete;
    ~TPumpedThreads() { Release(); }

    void Start(std::function<void()> ABody)
    {
        FThreads.emplace_back([this, Body = std::move(ABody)] {
            Body();
            FFinished.fetch_add(1);
            QMetaObject::invokeMethod(&FLoop, [this] { QuitWhenAllFinished(); }, Qt::QueuedConnection);
        });
    }

    // Runs the event loop until every body has returned; false if the hang
    // guard ran out first.
    [[nodiscard]] bool Join()
    {
        if (!AllFinished()) {
            QTimer Guard;
            Guard.setSingleShot(true);
            QObject::connect(&Guard, &QTimer::timeout, &FLoop, &QEventLoop::quit);
            Guard.start(CHangGuard);
            FLoop.exec();
        }
        const bool Result = AllFinished();
        Release();
        return Result;
    }

private:
    bool AllFinished() const { return FFinished.load() == FThreads.size(); }
    void QuitWhenAllFinished()
    {
        if (AllFinished())
            FLoop.quit();
    }
    // Serves any Synchronize call still waiting, so a failed test ends
    // instead of leaving its threads blocked, then joins them.
    void Release()
    {
        while (!AllFinished())
            plat::TThread::CheckSynchronize(50);
        for (auto& Thread : FThreads)
            Thread.join();
        FThreads.clear();
        FFinished.store(0);
    }

    QEventLoop FLoop;
    std::vector<std::thread> FThreads;
    std::atomic<std::size_t> FFinished{0};
};

}  // namespace

// Opens the window's own operations; its controls are found by their
// object names, as a user's tools would find them.
class TTestForm1 : public TForm1 {
public:
    using TForm1::DispMsg;
    using TForm1::FormDestroy;
    using TForm1::JJMgt;
    using TForm1::ThreadDispMsg;
};

class TForm1Test : public testing::Test {
protected:
    void SetUp() override
    {
        FForm = std::make_unique<TTestForm1>();
        FForm->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { FForm.reset(); }

    TForm1& Form() { return *FForm; }
    TLogMemo& Memo() { return *Child<TLogMemo>("memMsg"); }
    QPushButton& Button() { return *Child<QPushButton>("Button1"); }
    TRunView& RunView() { return *Child<TRunView>("RunView"); }
    void DispMsg(const std::string& AMsg) { FForm->DispMsg(AMsg); }
    void CloseForm() { FForm.reset(); }
    // A new window in place of the one open, as a user starting the program again.
    void Reopen()
    {
        FForm.reset();
        SetUp();
    }
    void ThreadDispMsg(const std::string& AMsg) { FForm->ThreadDispMsg(AMsg); }
    TJJMgt& Mgt() { return *FForm->JJMgt(); }
    // The second half of closing the window, leaving the log to look at.
    void FormDestroy() { FForm->FormDestroy(); }
    // A control of the window by its object name.
    QWidget& Control(const char* AName) { return *Child<QWidget>(AName); }

    // Any control of the window by its object name, however deep.
    template <class T>
    T& Find(const char* AName)
    {
        T* const Found = FForm->findChild<T*>(QString::fromLatin1(AName));
        if (Found == nullptr)
            throw std::logic_error(std::string("the window has no ") + AName);
        return *Found;
    }
    // Sets the knobs as a user would, from the next run.
    void SetKnobs(const TJJMgtParams& AParams, int AUiMs = 0)
    {
        Find<QSpinBox>("KnobWorkers").setValue(AParams.Workers);
        Find<QSpinBox>("KnobUnits").setValue(AParams.Units);
        Find<QSpinBox>("KnobFailEvery").setValue(AParams.FailEvery);
        Find<QSpinBox>("KnobPauseMs").setValue(static_cast<int>(AParams.PauseMs));
        Find<QSpinBox>("KnobWorkMs").setValue(static_cast<int>(AParams.WorkMs));
        Find<QSpinBox>("KnobUiMs").setValue(AUiMs);
    }
    // Clicks the button and waits for the run's timeline.
    [[nodiscard]] bool RunToTimeline()
    {
        Button().click();
        return PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); });
    }

private:
    template <class T>
    T* Child(const char* AName)
    {
        T* const Found = FForm->findChild<T*>(QString::fromLatin1(AName), Qt::FindDirectChildrenOnly);
        if (Found == nullptr)
            throw std::logic_error(std::string("the window has no ") + AName);
        return Found;
    }

    std::unique_ptr<TTestForm1> FForm;
};

namespace {

// The next widget Tab moves to: children of a composite control (the memo's
// viewport and scroll bars) are part of the chain but not stops of their own.
QWidget* NextTabStop(QWidget* AFrom)
{
    for (QWidget* W = AFrom->nextInFocusChain(); W != AFrom; W = W->nextInFocusChain()) {
        const bool Stop = (W->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && W->isEnabled();
        if (Stop && !AFrom->isAncestorOf(W))
            return W;
    }
    return AFrom;
}

TEST_F(TForm1Test, CaptionNamesProgramVersionAuthorAndDate)
{
    const std::string Caption = Form().windowTitle().toStdString();
    const std::string Head = "多线程任务通用写法参考 1.0 by ";
    const std::string Tail = "  20210806";
    ASSERT_GT(Caption.size(), Head.size() + Tail.size()) << Caption;
    EXPECT_EQ(Caption.substr(0, Head.size()), Head);
    EXPECT_EQ(Caption.substr(Caption.size() - Tail.size()), Tail);
    EXPECT_EQ(Caption.find("  "), Caption.size() - Tail.size()) << "two spaces only before the date";
}

TEST_F(TForm1Test, ControlsSitAtTheirDesignedPlaces)
{
    struct TCase {
        const char* Name;
        QWidget* Widget;
        QRect Geometry;
    };
    const TCase Cases[] = {
        {"memMsg", &Memo(), QRect(24, 64, 577, 769)},
        {"Button1", &Button(), QRect(688, 80, 113, 49)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(Case.Widget->parentWidget(), &Form());
        EXPECT_EQ(Case.Widget->geometry(), Case.Geometry);
        EXPECT_TRUE(Case.Widget->isVisible());
    }
    EXPECT_EQ(Form().size(), QSize(991, 905));
    EXPECT_EQ(Form().layout(), nullptr);
}

// A bigger window (maximised on 1920×1200, say) gives its room to the run
// panel alone: the designed controls keep their places and sizes, the panel
// its top left corner and its margins to the window's right and bottom
// edges; back at the designed size, or smaller, it is as designed again.
TEST_F(TForm1Test, TheRunPanelAloneTakesTheRoomAWindowGains)
{
    const QRect Designed = RunView().geometry();
    ASSERT_EQ(Designed, QRect(620, 150, 350, 730));
    std::vector<std::pair<const char*, QRect>> Fixed;
    for (const char* Name : {"memMsg", "Button1", "Knobs"})
        Fixed.emplace_back(Name, Control(Name).geometry());
    struct TCase {
        const char* Name;
        QSize Window;
        QSize Panel;
    };
    const TCase Cases[] = {
        {"maximised on 1920×1200", {1920, 1160}, {350 + 1920 - 991, 730 + 1160 - 905}},
        {"only wider", {1400, 905}, {350 + 1400 - 991, 730}},
        {"only taller", {991, 1100}, {350, 730 + 1100 - 905}},
        {"back to the designed size", {991, 905}, {350, 730}},
        {"smaller than designed", {800, 700}, {350, 730}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Form().resize(C.Window);
        QCoreApplication::processEvents();
        ASSERT_EQ(Form().size(), C.Window);
        for (const auto& [Name, Geometry] : Fixed)
            EXPECT_EQ(Control(Name).geometry(), Geometry) << Name;
        EXPECT_EQ(RunView().geometry(), QRect(Designed.topLeft(), C.Panel));
        // The timeline takes the panel's room too.
        EXPECT_GE(RunView().Canvas()->width(), C.Panel.width() - 2);
    }
}

// Run once as is and once more at QT_SCALE_FACTOR=2 (the "scale2:" tests):
// the designed places are device-independent pixels, so at twice the
// density every control covers twice the physical pixels at twice the offset.
TEST_F(TForm1Test, KeepsItsProportionsAtTheScreensDensity)
{
    const qreal Scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                            ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                            : 1.0;
    EXPECT_DOUBLE_EQ(Form().devicePixelRatioF(), Scale);
    const QImage Shot = Form().grab().toImage();
    EXPECT_EQ(Shot.size(), QSize(991, 905) * Scale);
    // A designed point, in the physical pixels of the picture.
    const auto At = [&](int AX, int AY) { return Shot.pixelColor(qRound(AX * Scale), qRound(AY * Scale)); };
    const QColor LogColour = Memo().palette().color(QPalette::Base);
    const QColor FormColour = Form().palette().color(QPalette::Window);
    ASSERT_NE(LogColour, FormColour);
    // Either point lands on the other colour if the log is drawn unscaled.
    EXPECT_EQ(At(500, 700), LogColour) << "inside the log, near its lower right";
    EXPECT_EQ(At(300, 40), FormColour) << "above the log";
    const QFontMetrics Metrics(Button().font());
    EXPECT_LT(Metrics.horizontalAdvance(Button().text()), Button().width()) << "the label fits its button";
}

TEST_F(TForm1Test, TabGoesFromTheLogToTheButtonAndBack)
{
    EXPECT_EQ(NextTabStop(&Memo()), &Button());
    EXPECT_EQ(NextTabStop(&Button()), &Memo());
}

TEST_F(TForm1Test, ButtonIsLabelledAndUsable)
{
    EXPECT_EQ(Button().text().toStdString(), "多线程测试");
    EXPECT_TRUE(Button().isEnabled());
}

// What the user sees of the font: eight points wherever it is used, one
// font for the whole window, and a button label that fits its button.
TEST_F(TForm1Test, OneEightPointFontWhoseLabelFitsTheButton)
{
    for (QWidget* W : {static_cast<QWidget*>(&Form()), static_cast<QWidget*>(&Memo()),
                       static_cast<QWidget*>(&Button())}) {
        SCOPED_TRACE(W->objectName().toStdString());
        EXPECT_EQ(QFontInfo(W->font()).pointSize(), 8);
        EXPECT_EQ(W->font(), Form().font());
    }
    const int LabelWidth = QFontMetrics(Button().font()).horizontalAdvance(Button().text());
    EXPECT_GT(LabelWidth, 0);
    EXPECT_LT(LabelWidth, Button().width());
}

TEST_F(TForm1Test, LogStartsWithItsNameAndShowsBothScrollBarsFromTheStart)
{
    EXPECT_EQ(Lines(Memo()), std::vector<std::string>{"memMsg"});
    EXPECT_FALSE(Memo().isReadOnly());
    EXPECT_TRUE(Memo().horizontalScrollBar()->isVisible());
    EXPECT_TRUE(Memo().verticalScrollBar()->isVisible());
}

TEST_F(TForm1Test, LongLineScrollsSideways)
{
    DispMsg(std::string(2000, 'x'));
    // The scroll bars follow the log's lines once per frame.
    ASSERT_TRUE(PumpUntil([&] { return !Memo().PaintPending(); }));
    EXPECT_EQ(Memo().document()->lineCount(), 2) << "a wrapped line would count more than once";
    EXPECT_GT(Memo().horizontalScrollBar()->maximum(), 0);
}

struct TDispCase {
    const char* Name;
    std::string Msg;
};

// Names the case, so the listed test parameters do not depend on addresses.
void PrintTo(const TDispCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TForm1DispMsg : public TForm1Test, public testing::WithParamInterface<TDispCase> {};

TEST_P(TForm1DispMsg, AddsExactlyOneLastLine)
{
    DispMsg("before");
    DispMsg(GetParam().Msg);
    EXPECT_EQ(Lines(Memo()), (std::vector<std::string>{"memMsg", "before", GetParam().Msg}));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, TForm1DispMsg,
    testing::Values(TDispCase{"Empty", ""}, TDispCase{"Ascii", "Apple 7 done"},
                    TDispCase{"Chinese", "全部工作完成!"}, TDispCase{"Blanks", "  kept as sent  "},
                    TDispCase{"Separator", "-------------------------------"}),
    [](const testing::TestParamInfo<TDispCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(TForm1Test, LogKeepsAccumulating)
{
    std::vector<std::string> Expected{"memMsg"};
    for (int I = 0; I < 3000; ++I) {
        Expected.push_back("line " + std::to_string(I));
        DispMsg(Expected.back());
    }
    EXPECT_EQ(Lines(Memo()), Expected);
    QCoreApplication::processEvents();
    EXPECT_GT(Memo().verticalScrollBar()->maximum(), 0) << "the log must scroll, not grow";
}

TEST_F(TForm1Test, DispMsgOffTheUiThreadIsRefused)
{
    std::exception_ptr Error;
    std::thread Worker([&] {
        try {
            DispMsg("from a worker");
        } catch (...) {
            Error = std::current_exception();
        }
    });
    Worker.join();
    EXPECT_THROW(std::rethrow_exception(Error), std::logic_error);
    EXPECT_EQ(Lines(Memo()), std::vector<std::string>{"memMsg"});
}

TEST_F(TForm1Test, ThreadDispMsgOnTheUiThreadShowsTheLineAtOnce)
{
    ThreadDispMsg("direct");
    EXPECT_EQ(Lines(Memo()), (std::vector<std::string>{"memMsg", "direct"}));
}

TEST_F(TForm1Test, ThreadDispMsgFromFiveWorkersShowsEveryLineOnceInOrder)
{
    constexpr int CWorkers = 5;
    constexpr int CLinesEach = 200;
    auto LineOf = [](int AWorker, int ALine) {
        return "线程" + std::to_string(AWorker) + " 第" + std::to_string(ALine) + "行 " +
               std::string(static_cast<std::size_t>(20 + AWorker), static_cast<char>('a' + AWorker));
    };

    // What the log holds, as the UI thread sees it after every change; the
    // workers use it to check that ThreadDispMsg returned only once their
    // line was in.
    std::mutex ShownLock;
    std::unordered_set<std::string> Shown;   // guarded by ShownLock
    QObject Watch;   // declared after Shown: the connection ends before Shown does
    QObject::connect(Memo().document(), &QTextDocument::contentsChanged, &Watch, [&] {
        std::lock_guard Guard(ShownLock);
        Shown.insert(Memo().document()->lastBlock().text().toStdString());
    });

    std::atomic<int> NotYetShown{0};
    TPumpedThreads Workers;
    for (int W = 0; W < CWorkers; ++W)
        Workers.Start([&, W] {
            for (int L = 0; L < CLinesEach; ++L) {
                const std::string Line = LineOf(W, L);
                ThreadDispMsg(Line);
                std::lock_guard Guard(ShownLock);
                if (Shown.count(Line) == 0)
                    NotYetShown.fetch_add(1);
            }
        });
    ASSERT_TRUE(Workers.Join()) << "workers still blocked after the hang guard";
    EXPECT_EQ(NotYetShown.load(), 0) << "ThreadDispMsg returned before its line was shown";

    const auto Log = Lines(Memo());
    ASSERT_EQ(Log.size(), 1u + CWorkers * CLinesEach);
    EXPECT_EQ(Log.front(), "memMsg");
    // Each log line must be the next expected line of exactly one worker.
    std::vector<int> NextOf(CWorkers, 0);
    for (std::size_t I = 1; I < Log.size(); ++I) {
        int Owner = -1;
        for (int W = 0; W < CWorkers && Owner < 0; ++W)
            if (NextOf[W] < CLinesEach && Log[I] == LineOf(W, NextOf[W]))
                Owner = W;
        ASSERT_GE(Owner, 0) << "line " << I << " is out of order, doubled or torn: " << Log[I];
        ++NextOf[Owner];
    }
    EXPECT_EQ(NextOf, std::vector<int>(CWorkers, CLinesEach));
}

// The log without its first line, "memMsg".
std::vector<std::string> RunLines(const QPlainTextEdit& AMemo)
{
    auto All = Lines(AMemo);
    All.erase(All.begin());
    return All;
}

TEST_F(TForm1Test, EachClickRunsAWholeRunWithTheButtonDisabledUntilItsEnd)
{
    for (std::size_t Run = 1; Run <= 2; ++Run) {
        SCOPED_TRACE("run " + std::to_string(Run));
        Button().click();
        EXPECT_FALSE(Button().isEnabled());
        bool EnabledEarly = false;
        ASSERT_TRUE(PumpUntil([&] {
            const auto Runs = runcheck::SplitRuns(RunLines(Memo()));
            if (Runs.size() < Run && Button().isEnabled())
                EnabledEarly = true;
            return Runs.size() == Run && Button().isEnabled();
        }));
        EXPECT_FALSE(EnabledEarly) << "the button came back before the end of the run";
    }
    const auto All = Lines(Memo());
    EXPECT_EQ(All.front(), "memMsg");
    std::vector<std::string> Tail;
    const auto Runs = runcheck::SplitRuns(RunLines(Memo()), &Tail);
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_TRUE(Tail.empty());
    for (const auto& R : Runs)
        EXPECT_TRUE(runcheck::CheckRun(R));
}

// When each worker's thread ends, noted by a thread-local object that the
// status seam below creates on the worker.
struct TThreadEnds {
    std::mutex Lock;
    std::vector<std::pair<std::int32_t, std::chrono::steady_clock::time_point>> Ends;   // guarded by Lock
};
TThreadEnds GThreadEnds;

struct TEndNote {
    std::int32_t Index = -1;
    ~TEndNote()
    {
        std::lock_guard Guard(GThreadEnds.Lock);
        GThreadEnds.Ends.emplace_back(Index, std::chrono::steady_clock::now());
    }
};

TEST_F(TForm1Test, ClosingInTheMiddleOfARunJoinsLastFirstAndKeepsTheirLines)
{
    // Only a hang comes near it: a worker's turn takes a pause slice plus
    // the status it is reporting.
    constexpr auto CJoinGuard = 5s;
    {
        std::lock_guard Guard(GThreadEnds.Lock);
        GThreadEnds.Ends.clear();
    }
    // Seams that forward unchanged: lines as the coordinator sends them,
    // and a note on each worker's thread for its end.
    std::mutex SentLock;
    std::vector<std::string> Sent;   // guarded by SentLock
    auto Sink = [&](const std::string& ALine) {
        {
            std::lock_guard Guard(SentLock);
            Sent.push_back(ALine);
        }
        ThreadDispMsg(ALine);
    };
    TJJMgt* Coordinator = &Mgt();
    auto Status = [Coordinator](TJJThread* Sender, TJJStatus AStatus) {
        thread_local TEndNote Note;
        Note.Index = Sender->Index;
        Coordinator->OnJJStatusTing(Sender, AStatus);
    };
    Mgt().OnMsg = plat::BindCallable(Sink);
    for (TJJThread* Worker : Mgt().JJThreadList())
        Worker->OnJJStatus = plat::BindCallable(Status);

    Button().click();
    ASSERT_TRUE(PumpUntil([&] { return Memo().document()->blockCount() > 30; }));
    std::size_t SentBeforeClosing = 0;
    {
        std::lock_guard Guard(SentLock);
        SentBeforeClosing = Sent.size();
    }
    const auto Start = std::chrono::steady_clock::now();
    {
        testutil::TWatchdog Guard("closing the window mid-run");
        Form().hide();
        FormDestroy();   // stops and joins the five workers, showing their last lines
    }

    std::vector<std::pair<std::int32_t, std::chrono::steady_clock::time_point>> Ends;
    {
        std::lock_guard Guard(GThreadEnds.Lock);
        Ends = GThreadEnds.Ends;
    }
    ASSERT_EQ(Ends.size(), 5u);
    auto Turn = Start;
    for (std::size_t I = 0; I < Ends.size(); ++I) {
        EXPECT_EQ(Ends[I].first, static_cast<std::int32_t>(4 - I)) << "join " << I;
        EXPECT_LT(Ends[I].second - Turn, CJoinGuard) << "worker " << Ends[I].first;
        Turn = Ends[I].second;
    }
    std::lock_guard Guard(SentLock);
    EXPECT_EQ(RunLines(Memo()), Sent) << "a line sent while closing is missing from the log";
    RecordProperty("LinesSentWhileClosing", static_cast<int>(Sent.size() - SentBeforeClosing));
}

// Closing during a slow run ends within the bound docs/usage.md states (the
// line being shown plus TJJFrontEnd::CStopBound), however many workers wait
// at the lock with a report: before it held, this close took about a minute.
TEST_F(TForm1Test, ClosingASlowRunWithTwentyWorkersEndsWithinTheStopBound)
{
    constexpr int CUiMs = 1000;
    // The sanitizer builds and a loaded machine add to every step; a close
    // that waits for the queued reports takes about a minute.
    constexpr auto CStopSlack = 5s;
    TJJMgtParams Params;
    Params.Workers = 20;
    SetKnobs(Params, CUiMs);
    const int Before = Memo().document()->blockCount();
    Button().click();
    ASSERT_TRUE(PumpUntil([&] { return Memo().document()->blockCount() >= Before + 2; }))
        << "waiting for the run's first lines";
    const auto Start = std::chrono::steady_clock::now();
    {
        testutil::TWatchdog Guard("closing a slow run with twenty workers");
        Form().hide();
        FormDestroy();
    }
    const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
    EXPECT_LE(Took, TJJFrontEnd::CStopBound + std::chrono::milliseconds(CUiMs) + CStopSlack)
        << "closing took " << Took.count() << " ms";
}

TEST_F(TForm1Test, RunEndingWithAnErrorShowsTheReasonAndEnablesTheButton)
{
    auto Sink = [this](const std::string& ALine) {
        if (ALine == CAllDoneLine)
            throw std::runtime_error("日志已满");
        ThreadDispMsg(ALine);
    };
    Mgt().OnMsg = plat::BindCallable(Sink);
    Button().click();
    EXPECT_FALSE(Button().isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return Button().isEnabled(); }));
    const auto Log = RunLines(Memo());
    ASSERT_FALSE(Log.empty());
    EXPECT_EQ(Log.back(), "运行出错中止:日志已满");
    EXPECT_EQ(std::count(Log.begin(), Log.end(), Log.back()), 1);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), CAllDoneLine), 0);
    EXPECT_FALSE(Mgt().RunActive());
}

// A key pressed as the platform delivers it: to the window, then to the
// control with the focus, shortcuts first.
void PressKey(QWidget& AWindow, Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
{
    QTest::keyClick(AWindow.windowHandle(), AKey, AModifiers);
}

// Shortcuts and focus changes act only in the active window.
[[nodiscard]] bool Activate(QWidget& AWindow)
{
    AWindow.activateWindow();
    return QTest::qWaitForWindowActive(&AWindow);
}

struct TTabCase {
    const char* Name;
    const char* From;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    const char* To;
};

void PrintTo(const TTabCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TForm1TabKeys : public TForm1Test, public testing::WithParamInterface<TTabCase> {};

// The log is a single-purpose text box: Tab and Shift+Tab move on instead
// of typing a tab, in both directions and from either control.
TEST_P(TForm1TabKeys, MoveTheFocusAndTypeNothing)
{
    const TTabCase& Case = GetParam();
    ASSERT_TRUE(Activate(Form()));
    Control(Case.From).setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &Control(Case.From));
    PressKey(Form(), Case.Key, Case.Modifiers);
    EXPECT_EQ(QApplication::focusWidget(), &Control(Case.To));
    EXPECT_EQ(Lines(Memo()), std::vector<std::string>{"memMsg"});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TForm1TabKeys,
    testing::Values(TTabCase{"TabFromTheLog", "memMsg", Qt::Key_Tab, Qt::NoModifier, "Button1"},
                    TTabCase{"ShiftTabFromTheLog", "memMsg", Qt::Key_Tab, Qt::ShiftModifier, "Button1"},
                    // X11 reports Shift+Tab as Backtab.
                    TTabCase{"BacktabFromTheLog", "memMsg", Qt::Key_Backtab, Qt::ShiftModifier, "Button1"},
                    TTabCase{"TabFromTheButton", "Button1", Qt::Key_Tab, Qt::NoModifier, "memMsg"},
                    TTabCase{"BacktabFromTheButton", "Button1", Qt::Key_Backtab, Qt::ShiftModifier, "memMsg"}),
    [](const testing::TestParamInfo<TTabCase>& AInfo) { return std::string(AInfo.param.Name); });

// Tab leaving the log takes nothing else from it: keys still type into it.
TEST_F(TForm1Test, LogStillTakesTypedTextFromTheKeyboard)
{
    ASSERT_TRUE(Activate(Form()));
    Memo().setFocus();
    Memo().moveCursor(QTextCursor::End);
    PressKey(Form(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &Button());
    Memo().setFocus();
    for (const Qt::Key Key : {Qt::Key_Space, Qt::Key_A, Qt::Key_B})
        PressKey(Form(), Key);
    PressKey(Form(), Qt::Key_Return);
    PressKey(Form(), Qt::Key_C);
    EXPECT_FALSE(Memo().isReadOnly());
    EXPECT_EQ(Lines(Memo()), (std::vector<std::string>{"memMsg ab", "c"}));
}

// Counts the close events a window receives.
class TCloseEvents : public QObject {
public:
    explicit TCloseEvents(QWidget& AWindow) { AWindow.installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        Count += AEvent->type() == QEvent::Close;
        return false;
    }
};

struct TCloseCase {
    const char* Name;
    bool MidRun;
    const char* FocusOn;   // the control with the focus when the window closes
    bool CtrlQ;            // else QWidget::close, as the title bar's close button
};

void PrintTo(const TCloseCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TForm1CloseWays : public TForm1Test, public testing::WithParamInterface<TCloseCase> {};

// The program's own sequence (ui/main.cpp): the event loop runs until the
// last window closes, then the window's destructor hides it and stops and
// joins the workers. Ctrl+Q must take exactly that path, a run going on or
// not: one close event, the loop ends as it does when the window closes, and
// every worker's thread has ended once the window is freed.
TEST_P(TForm1CloseWays, EndTheEventLoopThenTheWorkersAreJoined)
{
    const TCloseCase& Case = GetParam();
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed()) << "ui/main.cpp relies on it";
    {
        std::lock_guard Guard(GThreadEnds.Lock);
        GThreadEnds.Ends.clear();
    }
    // A seam that forwards unchanged and notes each worker thread's end.
    TJJMgt* Coordinator = &Mgt();
    auto NoteEnd = [Coordinator](TJJThread* Sender, TJJStatus AStatus) {
        thread_local TEndNote Note;
        Note.Index = Sender->Index;
        Coordinator->OnJJStatusTing(Sender, AStatus);
    };
    for (TJJThread* Worker : Mgt().JJThreadList())
        Worker->OnJJStatus = plat::BindCallable(NoteEnd);

    ASSERT_TRUE(Activate(Form()));
    TCloseEvents Closes(Form());
    if (Case.MidRun) {
        Button().click();
        ASSERT_TRUE(PumpUntil([&] { return Memo().document()->blockCount() > 30; }));
    }
    Control(Case.FocusOn).setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &Control(Case.FocusOn));

    constexpr int CHung = 99;
    QTimer Guard;
    Guard.setSingleShot(true);
    QObject::connect(&Guard, &QTimer::timeout, [] { QApplication::exit(CHung); });
    Guard.start(CHangGuard);
    QTimer::singleShot(0, &Form(), [&] {
        if (Case.CtrlQ)
            PressKey(Form(), Qt::Key_Q, Qt::ControlModifier);
        else
            Form().close();
    });
    const int Status = QApplication::exec();
    Guard.stop();
    ASSERT_EQ(Status, 0) << "the event loop went on after the window closed";
    EXPECT_EQ(Closes.Count, 1);
    EXPECT_FALSE(Form().isVisible());
    {
        testutil::TWatchdog Hang("freeing the window");
        CloseForm();
    }
    std::lock_guard Ends(GThreadEnds.Lock);
    EXPECT_EQ(GThreadEnds.Ends.size(), Case.MidRun ? 5u : 0u) << "worker threads still running";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TForm1CloseWays,
    testing::Values(TCloseCase{"ClosedMidRun", true, "memMsg", false},
                    TCloseCase{"CtrlQMidRunInTheLog", true, "memMsg", true},
                    TCloseCase{"CtrlQBetweenRunsOnTheButton", false, "Button1", true}),
    [](const testing::TestParamInfo<TCloseCase>& AInfo) { return std::string(AInfo.param.Name); });

// The accessible names in each language, as the translations give them.
struct TNames {
    std::string Window, Log, Button, Progress, Timeline;
    bool operator==(const TNames&) const = default;
};
const TNames CEnglishNames{"Multi-threaded task reference", "Run log", "Multi-threaded test", "Finished units",
                           "Run timeline"};
const TNames CChineseNames{"多线程任务通用写法参考", "运行日志", "多线程测试", "已完成的工作单元", "运行时间线"};

void PrintTo(const TNames& ANames, std::ostream* AOut)
{
    *AOut << ANames.Window << " | " << ANames.Log << " | " << ANames.Button << " | " << ANames.Progress << " | "
          << ANames.Timeline;
}

bool HasChinese(const QString& AText)
{
    return std::any_of(AText.begin(), AText.end(), [](QChar C) { return C.unicode() >= 0x4E00 && C.unicode() <= 0x9FFF; });
}

bool IsAscii(const QString& AText)
{
    return std::all_of(AText.begin(), AText.end(), [](QChar C) { return C.unicode() < 0x80; });
}

// The accessibility tree's node for AObject, reached by walking down from
// ANode as an assistive tool does; null when the tree does not hold it.
// Nothing needs switching on for this: the offscreen platform has no
// accessibility bridge, so QAccessible::isActive() stays false and no
// change events go out, but QtWidgets builds the tree's interfaces on
// demand all the same, and they are what a bridge reads.
QAccessibleInterface* FindInTree(QAccessibleInterface* ANode, const QObject* AObject, int ADepth = 0)
{
    constexpr int CMaxDepth = 8;
    if (ANode == nullptr || ADepth > CMaxDepth)
        return nullptr;
    if (ANode->object() == AObject)
        return ANode;
    for (int I = 0; I < ANode->childCount(); ++I)
        if (QAccessibleInterface* Found = FindInTree(ANode->child(I), AObject, ADepth + 1))
            return Found;
    return nullptr;
}

// What a screen reader is told about AControl of AWindow.
struct TSpoken {
    QString Name, Description;
    QAccessible::Role Role = QAccessible::NoRole;
};

TSpoken Spoken(QWidget& AWindow, QWidget& AControl)
{
    QAccessibleInterface* Node = FindInTree(QAccessible::queryAccessibleInterface(&AWindow), &AControl);
    if (Node == nullptr)
        throw std::logic_error(AControl.objectName().toStdString() + " is not in the accessibility tree");
    return {Node->text(QAccessible::Name), Node->text(QAccessible::Description), Node->role()};
}

TNames SpokenNames(QWidget& AWindow)
{
    auto Name = [&](const char* AControl) {
        QWidget* Control = AControl == nullptr ? &AWindow : AWindow.findChild<QWidget*>(QString::fromLatin1(AControl));
        return Spoken(AWindow, *Control).Name.toStdString();
    };
    return {Name(nullptr), Name("memMsg"), Name("Button1"), Name("RunProgress"), Name("RunCanvas")};
}

// Leaves the program's translation as the test binary's start-up made it.
class TForm1LanguageTest : public TForm1Test {
protected:
    void TearDown() override
    {
        TForm1Test::TearDown();
        InstallTranslation(QLocale::system());
    }
    // Installs ALocale's translation and lets the open windows take it.
    static bool SwitchTo(const char* ALocale)
    {
        const bool Found = InstallTranslation(QLocale(QString::fromLatin1(ALocale)));
        QCoreApplication::processEvents();
        return Found;
    }
};

// Run at QT_SCALE_FACTOR=2 too: the knobs' and the panel's texts fit, in
// English and in Chinese, switched on the open window.
TEST_F(TForm1LanguageTest, NewTextsFitTheirControls)
{
    // A short run: the texts are what is checked, and a designed run at
    // scale 2 under AddressSanitizer beside the whole suite outlasts the
    // hang guard.
    SetKnobs(TJJMgtParams{5, 20, 18, 0, 0});
    ASSERT_TRUE(RunToTimeline());
    for (const char* Locale : {"C", "zh_CN", "C"}) {
        SCOPED_TRACE(Locale);
        SwitchTo(Locale);
        // The layouts take the new texts' sizes when their requests are served.
        ASSERT_TRUE(PumpUntil([] { return true; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QLabel*> Labels = Find<TKnobs>("Knobs").findChildren<QLabel*>();
        Labels.push_back(&Find<QLabel>("RunHint"));
        Labels.push_back(&Find<QLabel>("RunFailures"));
        for (QLabel* Label : Labels) {
            SCOPED_TRACE(Label->text().toStdString() + " in " + Label->objectName().toStdString());
            EXPECT_FALSE(Label->text().isEmpty());
            EXPECT_LE(Label->fontMetrics().horizontalAdvance(Label->text()), Label->width());
        }
        for (QSpinBox* Box : Find<TKnobs>("Knobs").findChildren<QSpinBox*>()) {
            SCOPED_TRACE(Box->objectName().toStdString());
            EXPECT_GE(Box->width(), Box->minimumSizeHint().width());
        }
        for (const char* Name : {"RunFit", "Button1"}) {
            QPushButton& B = Find<QPushButton>(Name);
            EXPECT_LE(B.fontMetrics().horizontalAdvance(B.text()), B.width()) << Name;
        }
        if (std::string(Locale) == "zh_CN") {
            EXPECT_TRUE(HasChinese(Find<QPushButton>("RunFit").text()));
        } else {
            EXPECT_EQ(Find<QPushButton>("RunFit").text().toStdString(), "Fit");
        }
    }
    const QRect Knobs = Find<TKnobs>("Knobs").geometry();
    EXPECT_TRUE(QRect(QPoint(0, 0), Form().size()).contains(Knobs));
    EXPECT_FALSE(Knobs.intersects(Memo().geometry()));
    EXPECT_FALSE(Knobs.intersects(RunView().geometry()));
}


struct TControlCase {
    const char* Name;
    const char* Control;   // null: the window itself
    std::optional<QAccessible::Role> Role;
    std::string TNames::*NameIn;
};

void PrintTo(const TControlCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TForm1Accessible : public TForm1LanguageTest, public testing::WithParamInterface<TControlCase> {};

// Each control tells a screen reader what it is and what it does, in the
// user's language, and follows a change of language on the open window.
TEST_P(TForm1Accessible, NameAndDescriptionInTheUsersLanguage)
{
    const TControlCase& Case = GetParam();
    QWidget& Widget = Case.Control == nullptr ? Form() : Find<QWidget>(Case.Control);
    struct TLanguage {
        const char* Locale;
        const TNames* Names;
    };
    for (const TLanguage Language : {TLanguage{"zh_CN", &CChineseNames}, TLanguage{"en_US", &CEnglishNames},
                                     TLanguage{"C", &CEnglishNames}, TLanguage{"zh_CN", &CChineseNames}}) {
        SCOPED_TRACE(Language.Locale);
        SwitchTo(Language.Locale);
        const TSpoken Said = Spoken(Form(), Widget);
        EXPECT_EQ(Said.Name.toStdString(), Language.Names->*Case.NameIn);
        EXPECT_FALSE(Said.Description.isEmpty());
        EXPECT_NE(Said.Description, Said.Name);
        if (Language.Names == &CChineseNames) {
            EXPECT_TRUE(HasChinese(Said.Description)) << Said.Description.toStdString();
        } else {
            EXPECT_TRUE(IsAscii(Said.Description)) << Said.Description.toStdString();
        }
        if (Case.Role) {
            EXPECT_EQ(Said.Role, *Case.Role);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, TForm1Accessible,
    testing::Values(TControlCase{"Window", nullptr, std::nullopt, &TNames::Window},
                    TControlCase{"Log", "memMsg", QAccessible::EditableText, &TNames::Log},
                    TControlCase{"Button", "Button1", QAccessible::Button, &TNames::Button},
                    TControlCase{"Progress", "RunProgress", QAccessible::ProgressBar, &TNames::Progress},
                    TControlCase{"Timeline", "RunCanvas", QAccessible::Chart, &TNames::Timeline}),
    [](const testing::TestParamInfo<TControlCase>& AInfo) { return std::string(AInfo.param.Name); });

// The numbers a row's sentence holds, read back as a listener hears them.
std::vector<int> NumbersIn(const QString& AText)
{
    std::vector<int> Numbers;
    static const QRegularExpression CNumber(QStringLiteral("\\d+(?:\\.\\d+)?"));
    for (auto It = CNumber.globalMatch(AText); It.hasNext();)
        Numbers.push_back(static_cast<int>(It.next().captured().toDouble()));
    return Numbers;
}

// A screen reader finds the panel's rows under the timeline: during a run
// each says what its thread does now, after the run each tells its whole
// run, and their numbers add up to the run's.
TEST_F(TForm1LanguageTest, ScreenReadersReadEachRowLiveAndAfterTheRun)
{
    SwitchTo("C");
    SetKnobs({3, 12, 5, 100});
    QAccessibleInterface* Canvas = FindInTree(QAccessible::queryAccessibleInterface(&Form()), RunView().Canvas());
    ASSERT_NE(Canvas, nullptr);
    EXPECT_EQ(Canvas->childCount(), 0) << "no rows before the first run";
    const std::vector<std::string> Names{"lock", "UI thread", "worker 1", "worker 2", "worker 3"};
    const auto CheckRows = [&] {
        ASSERT_EQ(Canvas->childCount(), static_cast<int>(Names.size()));
        const QRect Area(RunView().Canvas()->mapToGlobal(QPoint(0, 0)), RunView().Canvas()->size());
        int Below = Area.top();
        for (int I = 0; I < Canvas->childCount(); ++I) {
            QAccessibleInterface* Row = Canvas->child(I);
            ASSERT_NE(Row, nullptr);
            SCOPED_TRACE(Names[static_cast<std::size_t>(I)]);
            EXPECT_EQ(Row->parent(), Canvas);
            EXPECT_EQ(Canvas->indexOfChild(Row), I);
            EXPECT_EQ(Row->text(QAccessible::Name).toStdString(), Names[static_cast<std::size_t>(I)]);
            EXPECT_FALSE(Row->text(QAccessible::Description).isEmpty());
            const QRect R = Row->rect();
            EXPECT_TRUE(Area.contains(R)) << "rows lie on the canvas";
            EXPECT_GE(R.top(), Below) << "top to bottom, apart";
            Below = R.bottom();
            EXPECT_EQ(Canvas->childAt(R.center().x(), R.center().y()), Row);
        }
    };

    Button().click();
    ASSERT_TRUE(RunView().Live());
    EXPECT_TRUE(Canvas->text(QAccessible::Description).startsWith(QStringLiteral("Run in progress: ")))
        << Canvas->text(QAccessible::Description).toStdString();
    CheckRows();
    const QString LockNow = Canvas->child(0)->text(QAccessible::Description);
    EXPECT_TRUE(LockNow.startsWith(QStringLiteral("free")) || LockNow.startsWith(QStringLiteral("held by worker ")))
        << LockNow.toStdString();

    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
    const TTimeline& T = RunView().Timeline();
    EXPECT_EQ(Canvas->text(QAccessible::Description), T.Summary());
    CheckRows();
    // "held N times, ..." and "worked on N units, F failed; ..."
    EXPECT_EQ(NumbersIn(Canvas->child(CLockRow)->text(QAccessible::Description)).front(),
              static_cast<int>(T.Story.Holds.size()));
    int Units = 0, Failed = 0;
    for (int W = 0; W < 3; ++W) {
        const std::vector<int> N = NumbersIn(Canvas->child(CFirstWorkerRow + W)->text(QAccessible::Description));
        ASSERT_GE(N.size(), 2u);
        Units += N[0];
        Failed += N[1];
    }
    EXPECT_EQ(Units, T.Finished + T.Failures);
    EXPECT_EQ(Failed, T.Failures);
    EXPECT_EQ(T.Finished, 12);
    EXPECT_GT(T.Failures, 0);

    // In Chinese too, the live states as much as the run's sentences.
    SwitchTo("zh_CN");
    EXPECT_TRUE(HasChinese(Canvas->child(CFirstWorkerRow)->text(QAccessible::Description)));
    EXPECT_EQ(Canvas->child(CFirstWorkerRow)->text(QAccessible::Name).toStdString(), "工作线程 1");
    Button().click();
    ASSERT_TRUE(RunView().Live());
    for (int I = 0; I < Canvas->childCount(); ++I) {
        EXPECT_TRUE(HasChinese(Canvas->child(I)->text(QAccessible::Description)))
            << Canvas->child(I)->text(QAccessible::Description).toStdString();
    }
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
}

// During a run the panel says what its trails show: a legend below the
// rows, a worker's three stripes first, whole inside the canvas and apart,
// in English and in Chinese; after the run the timeline has its own.
TEST_F(TForm1LanguageTest, LiveViewExplainsItsStripes)
{
    SetKnobs({3, 30, 5, 50});
    EXPECT_TRUE(RunView().LiveLegend().isEmpty()) << "no legend before a run";
    Button().click();
    ASSERT_TRUE(RunView().Live());
    for (const char* Locale : {"C", "zh_CN"}) {
        SCOPED_TRACE(Locale);
        SwitchTo(Locale);
        const QRectF Legend = RunView().LiveLegend();
        ASSERT_FALSE(Legend.isEmpty());
        const QWidget& Canvas = *RunView().Canvas();
        EXPECT_TRUE(QRectF(Canvas.rect()).contains(Legend));
        const auto Items = TLegend::Items(QFontMetricsF(Canvas.font(), &Canvas), Legend, TLegendKind::lkLive);
        ASSERT_GE(Items.size(), 6u) << "a title, three stripes, the pause and the queue";
        for (std::size_t I = 0; I < Items.size(); ++I) {
            SCOPED_TRACE(Items[I].Label.Text.toStdString());
            EXPECT_FALSE(Items[I].Label.Text.isEmpty());
            EXPECT_EQ(HasChinese(Items[I].Label.Text), std::string(Locale) == "zh_CN");
            EXPECT_TRUE(Legend.adjusted(-0.01, -0.01, 0.01, 0.01).contains(Items[I].Label.Rect)) << "cut";
            for (std::size_t J = I + 1; J < Items.size(); ++J)
                EXPECT_FALSE(Items[I].Label.Rect.intersects(Items[J].Label.Rect)) << "overlaps "
                                                                                  << Items[J].Label.Text.toStdString();
        }
        // The three stripes, top to bottom, one under the other.
        EXPECT_LT(Items[1].Swatch.bottom(), Items[2].Swatch.top());
        EXPECT_LT(Items[2].Swatch.bottom(), Items[3].Swatch.top());
    }
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
    EXPECT_TRUE(RunView().LiveLegend().isEmpty());
    SwitchTo("C");
}

struct TLocaleCase {
    const char* Name;
    const char* Before;    // the language the open window had
    const char* Locale;
    bool NewWindow;        // a window opened after the change, else the open one
    bool HasTranslation;   // English is the source language: it needs no file
    const TNames* Names;
};

void PrintTo(const TLocaleCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TForm1Locales : public TForm1LanguageTest, public testing::WithParamInterface<TLocaleCase> {};

// The translation reaches what it is for and nothing else: the caption, the
// button's label and every line of a whole run are the designed texts in
// every language.
TEST_P(TForm1Locales, TranslateTheAccessibleTextsOnlyNeverTheDesignedOnes)
{
    const TLocaleCase& Case = GetParam();
    SwitchTo(Case.Before);
    ASSERT_EQ(SpokenNames(Form()), Case.Before == std::string("zh_CN") ? CChineseNames : CEnglishNames);
    EXPECT_EQ(SwitchTo(Case.Locale), Case.HasTranslation);
    std::unique_ptr<TTestForm1> Fresh;
    if (Case.NewWindow) {
        CloseForm();
        Fresh = std::make_unique<TTestForm1>();
        Fresh->show();
    }
    TForm1& Window = Fresh ? *Fresh : Form();
    auto* Log = Window.findChild<TLogMemo*>(QStringLiteral("memMsg"));
    auto* Start = Window.findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_TRUE(Log != nullptr && Start != nullptr);

    EXPECT_EQ(SpokenNames(Window), *Case.Names);
    EXPECT_EQ(Window.windowTitle().toStdString(), "多线程任务通用写法参考 1.0 by JJ Demo Team  20210806");
    EXPECT_EQ(QApplication::applicationDisplayName(), Window.windowTitle());
    EXPECT_EQ(Start->text().toStdString(), "多线程测试");
    EXPECT_EQ(Lines(*Log), std::vector<std::string>{"memMsg"});
    Start->click();
    ASSERT_TRUE(PumpUntil([&] { return Start->isEnabled(); }));
    const auto Runs = runcheck::SplitRuns(RunLines(*Log));
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_TRUE(runcheck::CheckRun(Runs[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TForm1Locales,
    testing::Values(TLocaleCase{"ChineseOnTheOpenWindow", "C", "zh_CN", false, true, &CChineseNames},
                    TLocaleCase{"ChineseInANewWindow", "C", "zh_CN", true, true, &CChineseNames},
                    TLocaleCase{"EnglishOnTheOpenWindow", "zh_CN", "en_US", false, true, &CEnglishNames},
                    TLocaleCase{"CInANewWindow", "zh_CN", "C", true, false, &CEnglishNames},
                    TLocaleCase{"UntranslatedLanguageReadsEnglish", "zh_CN", "de_DE", false, false, &CEnglishNames}),
    [](const testing::TestParamInfo<TLocaleCase>& AInfo) { return std::string(AInfo.param.Name); });

// What the test binary prints when run with this argument instead of
// tests: the accessible names of a window it opens after the application's
// start-up, one line each.
constexpr const char* CPrintStartUpNames = "--print-start-up-names";

int PrintStartUpNames()
{
    TForm1 Window;
    const TNames Names = SpokenNames(Window);
    for (const std::string* Name : {&Names.Window, &Names.Log, &Names.Button, &Names.Progress, &Names.Timeline})
        std::printf("%s\n", Name->c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

struct TEnvironmentCase {
    const char* Name;
    std::vector<std::string> Set;   // NAME=value, after every locale variable is cleared
    const TNames* Names;
};

void PrintTo(const TEnvironmentCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TStartUpLanguage : public testing::TestWithParam<TEnvironmentCase> {};

// The program picks its language at start-up from the user's locale
// settings, with POSIX's precedence: LC_ALL over LC_MESSAGES over LANG.
TEST_P(TStartUpLanguage, FollowsTheLocaleVariables)
{
    std::vector<std::string> Args;
    for (const char* Variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        Args.emplace_back("-u");
        Args.emplace_back(Variable);
    }
    Args.insert(Args.end(), GetParam().Set.begin(), GetParam().Set.end());
    Args.push_back(QCoreApplication::applicationFilePath().toStdString());
    Args.emplace_back(CPrintStartUpNames);
    testutil::TChild Child("/usr/bin/env", Args);
    std::vector<std::string> Out;
    const auto Deadline = std::chrono::steady_clock::now() + CHangGuard;
    ASSERT_TRUE(Child.ReadAllLines(Out, Deadline));
    const auto Status = Child.Wait(Deadline);
    ASSERT_TRUE(Status.has_value());
    ASSERT_TRUE(testutil::ExitedNormally(*Status) && testutil::ExitCode(*Status) == 0) << Child.Stderr();
    ASSERT_EQ(Out.size(), 5u) << Child.Stderr();
    EXPECT_EQ((TNames{Out[0], Out[1], Out[2], Out[3], Out[4]}), *GetParam().Names);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, TStartUpLanguage,
    testing::Values(TEnvironmentCase{"NoLocaleSet", {}, &CEnglishNames},
                    TEnvironmentCase{"LangChinese", {"LANG=zh_CN.UTF-8"}, &CChineseNames},
                    TEnvironmentCase{"LangEnglish", {"LANG=en_US.UTF-8"}, &CEnglishNames},
                    TEnvironmentCase{"LangUntranslated", {"LANG=fr_FR.UTF-8"}, &CEnglishNames},
                    TEnvironmentCase{"LcMessagesOverLang", {"LANG=en_US.UTF-8", "LC_MESSAGES=zh_CN.UTF-8"}, &CChineseNames},
                    TEnvironmentCase{"LcAllOverLcMessages", {"LC_MESSAGES=zh_CN.UTF-8", "LC_ALL=en_US.UTF-8"}, &CEnglishNames},
                    TEnvironmentCase{"LcAllChinese", {"LANG=C", "LC_ALL=zh_CN.UTF-8"}, &CChineseNames},
                    TEnvironmentCase{"LcAllC", {"LANG=zh_CN.UTF-8", "LC_ALL=C"}, &CEnglishNames}),
    [](const testing::TestParamInfo<TEnvironmentCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(AppSetup, NameVersionEntryAndIconComeFromTheBuild)
{
    EXPECT_EQ(QApplication::applicationName().toStdString(), jjversion::CProgram);
    EXPECT_EQ(QApplication::applicationVersion().toStdString(), jjversion::CVersion);
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), jjversion::CProgram);
    std::set<int> Sizes;
    for (const QSize& Size : QApplication::windowIcon().availableSizes()) {
        EXPECT_EQ(Size.width(), Size.height());
        Sizes.insert(Size.width());
    }
    EXPECT_EQ(Sizes, (std::set<int>{16, 32, 48, 64, 128, 256}));
}

// Qt on X11 and Windows appends the display name to every window title that
// does not already end with it.
TEST_F(TForm1Test, DisplayNameIsTheCaptionSoTheTitleStaysAsDesigned)
{
    EXPECT_EQ(QApplication::applicationDisplayName(), Form().windowTitle());
}

// The panel sits in the free area right of the log and below the button,
// clear of both.
TEST_F(TForm1Test, RunPanelSitsInTheFreeAreaBesideTheLog)
{
    const QRect Panel = RunView().geometry();
    EXPECT_TRUE(RunView().isVisible());
    EXPECT_EQ(RunView().parentWidget(), &Form());
    EXPECT_GE(Panel.left(), Memo().geometry().right() + 10);
    EXPECT_GE(Panel.top(), Button().geometry().bottom() + 10);
    EXPECT_TRUE(QRect(QPoint(0, 0), Form().size()).contains(Panel));
    EXPECT_FALSE(Panel.intersects(Memo().geometry()));
    EXPECT_FALSE(Panel.intersects(Button().geometry()));
    EXPECT_FALSE(RunView().Sampling()) << "no timer before a run";
}

// A click: the view samples live while the run goes on, the bar reaches the
// unit count, and once the workers have wound down the timeline shows the
// run the log shows, sampling stops, and the three saves write their files.
TEST_F(TForm1Test, RunShowsLiveThenTheTimelineWhichSaves)
{
    Button().click();
    EXPECT_TRUE(RunView().Live());
    EXPECT_TRUE(RunView().Sampling());
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live(); }));
    EXPECT_FALSE(RunView().Sampling()) << "the timer must stop after the run";
    const auto* Bar = RunView().findChild<QProgressBar*>(QStringLiteral("RunProgress"));
    ASSERT_NE(Bar, nullptr);
    EXPECT_EQ(Bar->value(), 100);
    EXPECT_EQ(Bar->maximum(), 100);

    const auto Runs = runcheck::SplitRuns(RunLines(Memo()));
    ASSERT_EQ(Runs.size(), 1u);
    int Failures = 0;
    for (const auto& L : Runs[0])
        Failures += L == CFailedLine;
    const TTimeline& T = RunView().Timeline();
    EXPECT_EQ(T.Run, 1u);
    EXPECT_EQ(T.Workers, 5);
    EXPECT_EQ(T.Finished, 100);
    EXPECT_EQ(T.Failures, Failures);
    EXPECT_GE(T.End, T.Start);
    runcheck::TCount Last;
    for (const auto& L : Runs[0])
        runcheck::ParseCount(L, Last);
    EXPECT_EQ(T.Requests, Last.Requests) << "requests up to the end, as the last count line says";

    const QString Dir = QString::fromStdString(testing::TempDir());
    QString Error;
    ASSERT_TRUE(RunView().SavePng(Dir + QStringLiteral("jjdemo-timeline.png"), Error)) << Error.toStdString();
    const QImage Png(Dir + QStringLiteral("jjdemo-timeline.png"));
    EXPECT_EQ(Png.size(), TRunView::CExportSize);
    ASSERT_TRUE(RunView().SaveSvg(Dir + QStringLiteral("jjdemo-timeline.svg"), Error)) << Error.toStdString();
    QFile Svg(Dir + QStringLiteral("jjdemo-timeline.svg"));
    ASSERT_TRUE(Svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Svg.readAll().contains("<svg"));
    ASSERT_TRUE(RunView().SaveTrace(Dir + QStringLiteral("jjdemo-trace.json"), Error)) << Error.toStdString();
    QFile Trace(Dir + QStringLiteral("jjdemo-trace.json"));
    ASSERT_TRUE(Trace.open(QIODevice::ReadOnly));
    const QByteArray Json = Trace.readAll();
    EXPECT_TRUE(Json.startsWith("{") && Json.contains("\"traceEvents\"") && Json.contains("\"end of run\""));
    EXPECT_FALSE(RunView().SavePng(QStringLiteral("/nonexistent-dir/x.png"), Error));
    EXPECT_FALSE(Error.isEmpty());

    // The next run replaces the timeline with the live lanes again.
    Button().click();
    EXPECT_TRUE(RunView().Live());
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live(); }));
    EXPECT_EQ(RunView().Timeline().Run, 2u);
}

// Runs are numbered as the log counts them, whether a click ran the same
// coordinator again or the knobs made a new one (whose own count starts
// again at 1): in the panel's summary, the saved picture and the trace.
TEST_F(TForm1Test, RunsAreNumberedAsTheLogCountsThem)
{
    const TJJMgtParams A{3, 12, 5, 0}, B{2, 10, 4, 0};
    struct TClick {
        TJJMgtParams Knobs;
        bool InWindDown;   // clicked as soon as the button is back, the workers still winding down
    };
    struct TCase {
        const char* Name;
        std::vector<TClick> Clicks;
    };
    const TCase Cases[] = {
        {"the same numbers twice", {{A, false}, {A, false}}},
        {"other numbers on the second click", {{A, false}, {B, false}}},
        {"other numbers on each of three clicks", {{A, false}, {B, false}, {A, false}}},
        {"other numbers clicked during the wind-down", {{A, false}, {B, true}}},
        {"new numbers, then the same again", {{B, false}, {A, false}, {A, false}}},
    };
    const QString Dir = QString::fromStdString(testing::TempDir());
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Reopen();
        for (std::size_t I = 0; I < C.Clicks.size(); ++I) {
            const auto Wanted = static_cast<std::uint32_t>(I + 1);
            SCOPED_TRACE("click " + std::to_string(Wanted));
            SetKnobs(C.Clicks[I].Knobs);
            if (C.Clicks[I].InWindDown) {
                ASSERT_TRUE(PumpUntil([&] { return Button().isEnabled(); }));
                Button().click();
                ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
            } else {
                if (I > 0) {
                    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
                }
                if (I + 1 < C.Clicks.size() && C.Clicks[I + 1].InWindDown) {
                    Button().click();   // the next click comes inside this run's wind-down
                    continue;
                }
                ASSERT_TRUE(RunToTimeline());
            }
            const auto Runs = runcheck::SplitRuns(RunLines(Memo()));
            ASSERT_EQ(Runs.size(), I + 1) << "runs in the log";
            const TTimeline& T = RunView().Timeline();
            EXPECT_EQ(T.Run, Wanted);
            ASSERT_FALSE(NumbersIn(T.Summary()).empty());
            EXPECT_EQ(NumbersIn(T.Summary()).front(), static_cast<int>(Wanted)) << T.Summary().toStdString();
            QString Error;
            const QString Svg = Dir + QStringLiteral("jjdemo-run-number.svg");
            ASSERT_TRUE(RunView().SaveSvg(Svg, Error)) << Error.toStdString();
            QFile File(Svg);
            ASSERT_TRUE(File.open(QIODevice::ReadOnly));
            EXPECT_TRUE(File.readAll().contains(T.Summary().toUtf8())) << "the picture's header";
            const QString Trace = Dir + QStringLiteral("jjdemo-run-number.json");
            ASSERT_TRUE(RunView().SaveTrace(Trace, Error)) << Error.toStdString();
            QFile TraceFile(Trace);
            ASSERT_TRUE(TraceFile.open(QIODevice::ReadOnly));
            const QByteArray Json = TraceFile.readAll();
            EXPECT_TRUE(Json.contains(QStringLiteral("\"run\":%1").arg(Wanted).toUtf8()) ||
                        Json.contains(QStringLiteral("\"run\": %1").arg(Wanted).toUtf8()))
                << "the trace's run";
        }
    }
}

// The summary's counts are the coordinator's, as it ended the latest run,
// whatever the spans hold: here a wind-down request that began waiting
// while the last unit was being reported and took the lock after the end.
TEST(Timeline, TakesItsCountsFromTheCoordinatorsRecordOfTheRun)
{
    TJJTrace Trace;
    Trace.Workers = 2;
    const auto Add = [&](std::int32_t ALane, TJJSpanKind AKind, std::int64_t ABegin, std::int64_t AEnd) {
        TJJSpan S;
        S.Lane = ALane;
        S.Run = 1;
        S.Kind = AKind;
        S.Begin = ABegin;
        S.End = AEnd;
        S.Status = TJJStatus::jsGetData;
        Trace.Spans.push_back(S);
    };
    Add(0, TJJSpanKind::skRunStart, 0, 0);
    // Worker 1: a request served at once, well before the end.
    Add(1, TJJSpanKind::skRequest, 10, 20);
    Add(1, TJJSpanKind::skLockWait, 10, 12);
    Add(1, TJJSpanKind::skLockHeld, 12, 20);
    // Worker 2: asks at 90, while worker 1 holds the lock to report the
    // last unit and end the run at 100, and gets the lock at 110.
    Add(2, TJJSpanKind::skRequest, 90, 115);
    Add(2, TJJSpanKind::skLockWait, 90, 110);
    Add(2, TJJSpanKind::skLockHeld, 110, 115);
    Add(1, TJJSpanKind::skRunEnd, 100, 100);
    Trace.Runs.push_back({1, TMgtStatus::mtOK, {1, 7, 2}});

    TTimeline T = TTimeline::FromTrace(Trace);
    EXPECT_EQ(T.End, 100);
    EXPECT_EQ(T.Requests, 1);
    EXPECT_EQ(T.Finished, 7);
    EXPECT_EQ(T.Failures, 2);

    // The latest run's record, wherever it sits among the records.
    Trace.Runs.insert(Trace.Runs.begin(), {2, TMgtStatus::mtOK, {105, 100, 5}});
    for (TJJSpan& S : Trace.Spans)
        S.Run = 2;
    T = TTimeline::FromTrace(Trace);
    EXPECT_EQ(T.Run, 2u);
    EXPECT_EQ(T.Requests, 105);
    EXPECT_EQ(T.Finished, 100);
}

TEST_F(TForm1Test, HiddenPanelDoesNotSample)
{
    RunView().hide();
    Button().click();
    EXPECT_FALSE(RunView().Sampling());
    ASSERT_TRUE(PumpUntil([&] { return Button().isEnabled(); }));
    RunView().show();
    EXPECT_TRUE(RunView().Sampling()) << "shown again while the workers wind down";
}


// ---- The timeline read across lanes, on a recorded run ---------------------

// One designed run recorded with its lines numbered from 1 (as the console
// numbers them), shared by the tables below.
struct TRecorded {
    TTimeline Timeline;
    std::vector<std::string> Lines;
};

const TRecorded& RecordedRun()
{
    static const TRecorded Recorded = [] {
        testutil::TRunHarness H;
        auto Recorder = std::make_shared<TJJRecorder>(H.Mgt->Params().Workers);
        H.Mgt->SetObserver(Recorder);
        H.FrontEnd.Observe(Recorder);
        H.Mgt->StartWork();
        if (!testutil::WaitUntil([&] { return H.Ends == 1; }))
            throw std::runtime_error("the recorded run did not end");
        H.Mgt.reset();   // its wind-down too
        return TRecorded{TTimeline::FromTrace(Recorder->Take()), H.Lines};
    }();
    return Recorded;
}

const QRectF CPicture(0, 0, 1100, 520);

TTimelineLayout LayoutOf(const TTimeline& AT, const TTimeView& AView)
{
    return TTimelineLayout::Of(QFontMetricsF(QApplication::font()), CPicture, AT, AView);
}

// A view of about three times ASpan's length around it, inside the run.
TTimeView Around(const TTimeline& AT, std::int32_t ASpan)
{
    const TJJSpan& S = AT.Spans[static_cast<std::size_t>(ASpan)];
    const std::int64_t Half = std::max(TTimeView::CMinSpan, 3 * (S.End - S.Begin)) / 2;
    const std::int64_t Mid = (S.Begin + S.End) / 2;
    return TTimeView{Mid - Half, Mid + Half}.Panned(0, TTimeView::Whole(AT));
}

std::int32_t FirstSpan(const TTimeline& AT, const std::function<bool(const TJJSpan&)>& APick)
{
    for (std::size_t I = 0; I < AT.Spans.size(); ++I)
        if (APick(AT.Spans[I]))
            return static_cast<std::int32_t>(I);
    return -1;
}

TEST(TimelineAxis, TimesMapToPixelsAndBack)
{
    const TTimeline& T = RecordedRun().Timeline;
    ASSERT_FALSE(T.Story.Holds.empty());
    const TTimeView Whole = TTimeView::Whole(T);
    const std::int64_t Hold = T.Story.Holds.front().Begin;
    struct TCase {
        const char* Name;
        TTimeView View;
    };
    const TCase Cases[] = {
        {"the whole run", Whole},
        {"its first 10 ms", {T.Start, T.Start + 10'000'000}},
        {"10 µs from the first hold", {Hold, Hold + TTimeView::CMinSpan}},
        {"its last millisecond", {Whole.To - 1'000'000, Whole.To}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TTimelineLayout L = LayoutOf(T, C.View);
        const double NsPerPx = static_cast<double>(C.View.Span()) / L.Plot.width();
        for (const double Share : {0.0, 0.25, 0.5, 1.0}) {
            const auto At = C.View.From + static_cast<std::int64_t>(Share * static_cast<double>(C.View.Span()));
            const double X = L.Axis.X(At);
            EXPECT_NEAR(X, L.Plot.left() + Share * L.Plot.width(), 1e-6) << Share;
            EXPECT_LE(std::abs(static_cast<double>(L.Axis.Time(X) - At)), NsPerPx / 2 + 1) << Share;
        }
        // Every row is inside the plot and found again from its middle.
        for (std::int32_t Row = 0; Row < L.Rows; ++Row)
            EXPECT_EQ(L.RowAt(L.Middle(Row)), Row);
        EXPECT_EQ(L.Rows, T.Workers + 2);
        EXPECT_EQ(L.RowAt(L.Plot.top() - 1), -1);
        EXPECT_EQ(L.RowAt(L.Plot.bottom() + 1), -1);
    }
}

TEST(TimelineAxis, ZoomKeepsThePointUnderThePointerAndPanStaysInTheRun)
{
    const TTimeline& T = RecordedRun().Timeline;
    const TTimeView Whole = TTimeView::Whole(T);
    const std::int64_t Hold = T.Story.Holds[T.Story.Holds.size() / 2].Begin;
    struct TCase {
        const char* Name;
        TTimeView From;
        double Factor;
        std::int64_t Anchor;
    };
    const TCase Cases[] = {
        {"in by 2 at the middle", Whole, 2, (Whole.From + Whole.To) / 2},
        {"in by 10 at a hold", Whole, 10, Hold},
        {"in past the floor", Whole, 1e9, Hold},
        {"out past the run", {Hold, Hold + 1'000'000}, 1e-6, Hold},
        {"in at the start", Whole, 4, Whole.From},
        {"in at the end", Whole, 4, Whole.To},
        {"out by 2 near the start", {Whole.From, Whole.From + 1'000'000}, 0.5, Whole.From + 100'000},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TTimeView V = C.From.Zoomed(C.Factor, C.Anchor, Whole);
        const double Wanted = std::clamp(static_cast<double>(C.From.Span()) / C.Factor,
                                         static_cast<double>(TTimeView::CMinSpan), static_cast<double>(Whole.Span()));
        EXPECT_NEAR(static_cast<double>(V.Span()), Wanted, 1.0);
        EXPECT_GE(V.From, Whole.From);
        EXPECT_LE(V.To, Whole.To);
        // The anchor keeps its place on screen unless an edge of the run
        // stopped the view.
        if (V.From > Whole.From && V.To < Whole.To) {
            const double Before = static_cast<double>(C.Anchor - C.From.From) / static_cast<double>(C.From.Span());
            // Within the nanosecond the view's ends are rounded to.
            EXPECT_NEAR(static_cast<double>(C.Anchor - V.From), Before * static_cast<double>(V.Span()), 1.0);
        }
    }
    struct TPan {
        const char* Name;
        TTimeView From;
        std::int64_t Delta;
        TTimeView Expected;
    };
    const TTimeView Mid{Hold - 500'000, Hold + 500'000};
    const TPan Pans[] = {
        {"a little right", Mid, 100'000, {Mid.From + 100'000, Mid.To + 100'000}},
        {"a little left", Mid, -100'000, {Mid.From - 100'000, Mid.To - 100'000}},
        {"past the start", Mid, Whole.From - Mid.To, {Whole.From, Whole.From + Mid.Span()}},
        {"past the end", Mid, Whole.To - Mid.From, {Whole.To - Mid.Span(), Whole.To}},
        {"wider than the run", {Whole.From - 5, Whole.To + 5}, 0, Whole},
    };
    for (const TPan& P : Pans) {
        SCOPED_TRACE(P.Name);
        EXPECT_EQ(P.From.Panned(P.Delta, Whole), P.Expected);
    }
}

// A point on a span, with the view zoomed around it, finds that span; the
// innermost where spans nest; nothing where nothing is drawn.
TEST(TimelineHitTest, APointFindsTheSpanDrawnThere)
{
    const TTimeline& T = RecordedRun().Timeline;
    const auto Is = [](TJJSpanKind AKind) { return [AKind](const TJJSpan& S) { return S.Kind == AKind; }; };
    struct TCase {
        const char* Name;
        std::function<bool(const TJJSpan&)> Pick;
        bool OnLockRow;
    };
    const TCase Cases[] = {
        {"work", [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skWork && !S.Failed; }, false},
        {"work that failed", [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skWork && S.Failed; }, false},
        {"wait for the lock", [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skLockWait && S.End - S.Begin > 20'000; }, false},
        {"hold of a request", [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skLockHeld && S.Status == TJJStatus::jsGetData; }, false},
        {"wait for the UI thread, inside a hold", Is(TJJSpanKind::skUiWait), false},
        {"pause", Is(TJJSpanKind::skPause), false},
        {"failure, inside a report", Is(TJJSpanKind::skFailure), false},
        {"UI closure showing a line", [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skUiRun && S.Line() >= 0; }, false},
        {"the lock's row: a report's hold", [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skLockHeld && S.Status == TJJStatus::jsFinished; }, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::int32_t Span = FirstSpan(T, C.Pick);
        ASSERT_GE(Span, 0) << "the recorded run has no such span";
        const TJJSpan& S = T.Spans[static_cast<std::size_t>(Span)];
        const TTimelineLayout L = LayoutOf(T, Around(T, Span));
        const double X = L.Axis.X(S.Begin + (S.End - S.Begin) / 2);
        const double Y = L.Middle(C.OnLockRow ? CLockRow : RowOfLane(S.Lane));
        EXPECT_EQ(HitTest(L, T, QPointF(X, Y)), Span);
        EXPECT_EQ(HitTest(L, T, QPointF(L.Plot.left() - 10, Y)), -1) << "left of the plot";
    }
    // Between two holds far apart, the lock's row is empty.
    for (std::size_t I = 1; I < T.Story.Holds.size(); ++I) {
        const TJJHold& A = T.Story.Holds[I - 1];
        const TJJHold& B = T.Story.Holds[I];
        if (B.Begin - A.End < 10'000'000)
            continue;
        const TTimelineLayout L = LayoutOf(T, {A.End, B.Begin});
        EXPECT_EQ(HitTest(L, T, QPointF(L.Plot.center().x(), L.Middle(CLockRow))), -1);
        return;
    }
    ADD_FAILURE() << "no quiet 10 ms at the lock in a designed run";
}

// The arrows lead from the span that caused to the span that followed: a
// point at either end hits them. Re-takes show at any zoom; hand-offs only
// once the holds are wide enough to read.
TEST(TimelineArrows, EndsLieOnTheirCauseAndEffect)
{
    const TTimeline& T = RecordedRun().Timeline;
    ASSERT_FALSE(T.Story.Retakes.empty());
    ASSERT_FALSE(T.Story.HandOffs.empty());
    const TJJArrow& Retake = T.Story.Retakes.front();
    // The first hand-off that can be told apart from its neighbours when
    // zoomed in around either of its ends (CHandOffSpacingPx).
    const auto Alone = [&](const TJJArrow& A) {
        for (const std::int32_t Span : {A.From, A.To}) {
            const TTimelineLayout L = LayoutOf(T, Around(T, Span));
            const auto Lines = Arrows(L, T);
            if (std::none_of(Lines.begin(), Lines.end(), [&](const TArrowLine& AL) {
                    return AL.Kind == TJJArrow::akHandOff && std::abs(AL.From.x() - L.Axis.X(A.FromAt)) < 1e-6;
                }))
                return false;
        }
        return true;
    };
    const auto Found = std::find_if(T.Story.HandOffs.begin(), T.Story.HandOffs.end(), Alone);
    ASSERT_NE(Found, T.Story.HandOffs.end()) << "no hand-off stands alone, zoomed in";
    const TJJArrow& HandOff = *Found;
    const TTimeView Whole = TTimeView::Whole(T);
    struct TCase {
        const char* Name;
        TTimeView View;
        std::size_t Retakes, HandOffs;   // the arrows of each kind that must show
    };
    const auto Shown = [](const std::vector<TJJArrow>& AAll, const TTimeView& AView) {
        return static_cast<std::size_t>(std::count_if(AAll.begin(), AAll.end(), [&](const TJJArrow& A) {
            return A.FromAt <= AView.To && A.ToAt >= AView.From;
        }));
    };
    const TTimeView AtRetake = TTimeView{Retake.FromAt - 200'000, Retake.ToAt + 200'000}.Panned(0, Whole);
    const TTimeView AtHandOff = TTimeView{HandOff.FromAt - 30'000, HandOff.ToAt + 30'000}.Panned(0, Whole);
    // Hand-offs show once zoomed in, those far enough from the ones before
    // and after them to be told apart.
    const auto HandOffsShown = [&](const TTimeView& AView) {
        if (AView.Span() > CHandOffViewNs)
            return std::size_t{0};
        const TTimelineLayout L = LayoutOf(T, AView);
        const auto& All = T.Story.HandOffs;
        std::size_t N = 0;
        for (std::size_t I = 0; I < All.size(); ++I) {
            const auto Near = [&](std::size_t J) {
                return std::abs(L.Axis.X(All[I].FromAt) - L.Axis.X(All[J].FromAt)) < CHandOffSpacingPx;
            };
            N += All[I].FromAt <= AView.To && All[I].ToAt >= AView.From && !(I > 0 && Near(I - 1)) &&
                 !(I + 1 < All.size() && Near(I + 1));
        }
        return N;
    };
    ASSERT_GT(Whole.Span(), CHandOffViewNs) << "a designed run lasts seconds";
    const TTimeView Quarter{Whole.From, Whole.From + CHandOffViewNs};
    const TCase Cases[] = {
        {"the whole run", Whole, T.Story.Retakes.size(), 0},
        {"around a re-take", AtRetake, Shown(T.Story.Retakes, AtRetake), HandOffsShown(AtRetake)},
        {"around a hand-off", AtHandOff, Shown(T.Story.Retakes, AtHandOff), HandOffsShown(AtHandOff)},
        {"its first quarter second", Quarter, Shown(T.Story.Retakes, Quarter), HandOffsShown(Quarter)},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TTimelineLayout L = LayoutOf(T, C.View);
        const auto Lines = Arrows(L, T);
        const auto Count = [&](TJJArrow::TKind AKind) {
            return static_cast<std::size_t>(
                std::count_if(Lines.begin(), Lines.end(), [&](const TArrowLine& A) { return A.Kind == AKind; }));
        };
        EXPECT_EQ(Count(TJJArrow::akRetake), C.Retakes);
        EXPECT_EQ(Count(TJJArrow::akHandOff), C.HandOffs);
    }
    EXPECT_GT(Shown(T.Story.HandOffs, AtHandOff), 0u);
    // Zoomed in around either end, each end is on its span.
    struct TEnd {
        const char* Name;
        const TJJArrow* Arrow;
    };
    const TEnd Ends[] = {{"re-take", &Retake}, {"hand-off", &HandOff}};
    for (const TEnd& E : Ends) {
        SCOPED_TRACE(E.Name);
        // The start, seen around the cause; the end, around the effect.
        for (const bool AtStart : {true, false}) {
            const std::int32_t Span = AtStart ? E.Arrow->From : E.Arrow->To;
            const TTimelineLayout L = LayoutOf(T, Around(T, Span));
            const auto Lines = Arrows(L, T);
            const auto It = std::find_if(Lines.begin(), Lines.end(), [&](const TArrowLine& A) {
                return A.Kind == E.Arrow->Kind &&
                       std::abs(A.From.x() - L.Axis.X(E.Arrow->FromAt)) < 1e-6;
            });
            ASSERT_NE(It, Lines.end()) << (AtStart ? "start" : "end") << " view lost the arrow";
            EXPECT_EQ(HitTest(L, T, AtStart ? It->From : It->To), Span) << (AtStart ? "start" : "end");
            EXPECT_EQ(L.RowAt((AtStart ? It->From : It->To).y()),
                      RowOfLane(AtStart ? E.Arrow->FromLane : E.Arrow->ToLane));
        }
    }
}

// Hand-offs show only where they can be told apart: every two shown are at
// least CHandOffSpacingPx apart where they start, and one is hidden only
// for a neighbour closer than that. Views about 0.13 s wide across the
// run, where a report's hand-offs come microseconds apart.
TEST(TimelineArrows, HandOffsShowOnlyWhereTheyCanBeToldApart)
{
    const TTimeline& T = RecordedRun().Timeline;
    const TTimeView Whole = TTimeView::Whole(T);
    std::size_t Views = 0, ShownAll = 0;
    for (const std::int64_t Width : {std::int64_t{130'000'000}, std::int64_t{20'000'000}, std::int64_t{5'000'000}}) {
        for (std::int64_t From = Whole.From; From + Width <= Whole.To; From += Width / 2) {
            const TTimeView View{From, From + Width};
            SCOPED_TRACE(testing::Message() << "view " << (From - T.Start) / 1'000'000 << " ms, " << Width / 1'000'000
                                            << " ms wide");
            const TTimelineLayout L = LayoutOf(T, View);
            std::vector<double> Shown;
            for (const TArrowLine& A : Arrows(L, T))
                if (A.Kind == TJJArrow::akHandOff)
                    Shown.push_back(A.From.x());
            std::sort(Shown.begin(), Shown.end());
            for (std::size_t I = 1; I < Shown.size(); ++I)
                EXPECT_GE(Shown[I] - Shown[I - 1], CHandOffSpacingPx) << "two hand-offs on one line at x " << Shown[I];
            // Each hand-off in view that is not shown has a close neighbour,
            // in view or not.
            std::vector<double> All;
            for (const TJJArrow& A : T.Story.HandOffs)
                All.push_back(L.Axis.X(A.FromAt));
            for (std::size_t I = 0; I < All.size(); ++I) {
                const TJJArrow& A = T.Story.HandOffs[I];
                if (A.FromAt > View.To || A.ToAt < View.From)
                    continue;
                const bool Near = (I > 0 && All[I] - All[I - 1] < CHandOffSpacingPx) ||
                                  (I + 1 < All.size() && All[I + 1] - All[I] < CHandOffSpacingPx);
                const bool IsShown = std::binary_search(Shown.begin(), Shown.end(), All[I]);
                EXPECT_TRUE(Near || IsShown) << "a hand-off alone at x " << All[I] << " is hidden";
            }
            ++Views;
            ShownAll += Shown.size();
        }
    }
    EXPECT_GT(Views, 20u);
    EXPECT_GT(ShownAll, 0u) << "zoomed in, hand-offs show";
}

// Every label of a picture whole and apart, wherever the view is and
// whatever the picture's size: the header's lines and the end's label, the
// axis's labels and the legend's inside the picture and apart from one
// another, and in the lock's row the holds' units and the queue's counts
// apart and inside the row. In English and Chinese, with the window's
// font and a larger one; run at QT_SCALE_FACTOR=2 too ("scale2:").
TEST(TimelineLabels, WholeAndApartAtEveryZoom)
{
    const TTimeline& T = RecordedRun().Timeline;
    const TTimeView Whole = TTimeView::Whole(T);
    const std::int64_t Quarter = T.Start + Whole.Span() / 4;
    struct TView {
        const char* Name;
        TTimeView View;
        std::int64_t AskedTo;
    };
    const TView Views[] = {
        {"the whole run", Whole, -1},
        {"its first 5 ms", {T.Start, T.Start + 5'000'000}, -1},
        {"0.13 s at a quarter", {Quarter, Quarter + 130'000'000}, -1},
        {"75 ms at a quarter", {Quarter, Quarter + 75'000'000}, -1},
        {"its last millisecond", {Whole.To - 1'000'000, Whole.To}, -1},
        {"its last 0.11 s", {Whole.To - 110'000'000, Whole.To}, -1},
        {"past its end", {Whole.To - 250'000'000, Whole.To}, Whole.To + 3'000'000'000},
        {"20 µs", {Quarter, Quarter + 20'000}, -1},
    };
    const QSizeF Sizes[] = {QSizeF(TRunView::CExportSize), {350, 560}, {1280, 1000}};
    QFont Design = QApplication::font();
    Design.setPointSize(8);
    QFont Large = QApplication::font();
    Large.setPointSize(11);
    const auto Apart = [](const std::vector<TPlacedText>& ATexts, const char* AWhat) {
        for (std::size_t I = 0; I < ATexts.size(); ++I)
            for (std::size_t J = I + 1; J < ATexts.size(); ++J)
                EXPECT_FALSE(ATexts[I].Rect.intersects(ATexts[J].Rect))
                    << AWhat << ": '" << ATexts[I].Text.toStdString() << "' and '" << ATexts[J].Text.toStdString()
                    << "' overlap";
    };
    const auto Inside = [](const QRectF& AWhere, const std::vector<TPlacedText>& ATexts, const char* AWhat) {
        for (const TPlacedText& P : ATexts)
            EXPECT_TRUE(AWhere.adjusted(-0.01, -0.01, 0.01, 0.01).contains(P.Rect))
                << AWhat << ": '" << P.Text.toStdString() << "' is cut";
    };
    for (const char* Locale : {"C", "zh_CN"}) {
        SCOPED_TRACE(Locale);
        InstallTranslation(QLocale(QString::fromLatin1(Locale)));
        for (const QFont& Font : {Design, Large}) {
            SCOPED_TRACE(testing::Message() << Font.pointSize() << " pt");
            const QFontMetricsF Metrics(Font);
            for (const QSizeF& Size : Sizes) {
                SCOPED_TRACE(testing::Message() << Size.width() << "×" << Size.height());
                for (const TView& V : Views) {
                    SCOPED_TRACE(V.Name);
                    const QRectF Area(QPointF(0, 0), Size);
                    const TTimelineLayout L = TTimelineLayout::Of(Metrics, Area, T, V.View, V.AskedTo);
                    std::vector<TPlacedText> Top = L.Header;
                    if (!L.EndLabel.Text.isEmpty())
                        Top.push_back(L.EndLabel);
                    Inside(Area, Top, "header");
                    Apart(Top, "header");
                    EXPECT_LE(Top.back().Rect.bottom(), L.Plot.top()) << "the header above the rows";
                    std::vector<TPlacedText> Ticks;
                    for (const TTick& Tick : L.Ticks)
                        if (!Tick.Label.Text.isEmpty())
                            Ticks.push_back(Tick.Label);
                    // Two labels at least, where the picture is wide enough
                    // for the longest (a 20 µs view's "502.0175 ms").
                    EXPECT_GE(Ticks.size(), Size.width() >= 1000 ? 2u : 1u) << "an axis to read";
                    Inside(Area, Ticks, "axis");
                    Apart(Ticks, "axis");
                    std::vector<TPlacedText> Legend;
                    for (const TLegendItem& Item : TLegend::Items(Metrics, L.Legend, TLegendKind::lkTimeline))
                        Legend.push_back(Item.Label);
                    Inside(Area, Legend, "legend");
                    Apart(Legend, "legend");
                    const std::vector<TPlacedText> Lock = LockRowLabels(Metrics, L, T);
                    Inside(L.Row(CLockRow), Lock, "lock row");
                    Apart(Lock, "lock row");
                }
            }
        }
    }
    InstallTranslation(QLocale::system());
}

// At a whole run's scale a re-take joins workers rows apart: across the
// rows between, which it does not concern, it is thin and faint; its
// strong part stays on the rows of its ends. Which worker re-takes a unit
// is chance in a recorded run, so a planted one makes sure that there are
// re-takes across rows, both downwards and upwards.
TTimeline RetakesAcrossRows()
{
    TJJTrace Trace;
    Trace.Workers = 5;
    const auto Add = [&](std::int32_t ALane, TJJSpanKind AKind, std::int64_t ABegin, std::int64_t AEnd,
                         std::int32_t AUnit = -1, bool AFailed = false) {
        TJJSpan S;
        S.Lane = ALane;
        S.Run = 1;
        S.Kind = AKind;
        S.Begin = ABegin;
        S.End = AEnd;
        S.Unit = AUnit;
        S.Failed = AFailed;
        Trace.Spans.push_back(S);
    };
    constexpr std::int64_t Ms = 1'000'000;
    Add(0, TJJSpanKind::skRunStart, 0, 0);
    Add(1, TJJSpanKind::skWork, 10 * Ms, 40 * Ms, 0, true);
    Add(1, TJJSpanKind::skFailure, 40 * Ms, 40 * Ms, 0);
    Add(4, TJJSpanKind::skWork, 60 * Ms, 90 * Ms, 0);
    Add(5, TJJSpanKind::skWork, 100 * Ms, 130 * Ms, 1, true);
    Add(5, TJJSpanKind::skFailure, 130 * Ms, 130 * Ms, 1);
    Add(2, TJJSpanKind::skWork, 150 * Ms, 180 * Ms, 1);
    Add(0, TJJSpanKind::skRunEnd, 200 * Ms, 200 * Ms);
    Trace.Runs.push_back({1, TMgtStatus::mtOK, {4, 2, 2}});
    return TTimeline::FromTrace(Trace);
}

TEST(TimelineArrows, AcrossOtherWorkersRowsTheyAreFaint)
{
    const TTimeline Planted = RetakesAcrossRows();
    ASSERT_EQ(Planted.Story.Retakes.size(), 2u);
    for (const TTimeline* T : {&Planted, &RecordedRun().Timeline}) {
        SCOPED_TRACE(T == &Planted ? "planted re-takes" : "the recorded run");
        std::size_t Across = 0;
        for (const QSizeF& Size : {QSizeF(TRunView::CExportSize), QSizeF(350, 560)}) {
            const TTimelineLayout L = TTimelineLayout::Of(QFontMetricsF(QApplication::font()),
                                                          QRectF(QPointF(0, 0), Size), *T, TTimeView::Whole(*T));
            for (const TArrowLine& A : Arrows(L, *T)) {
                const std::int32_t FromRow = L.RowAt(A.From.y()), ToRow = L.RowAt(A.To.y());
                Across += std::abs(FromRow - ToRow) >= 2;
                for (int I = 0; I <= 200; ++I) {
                    const double U = I / 200.0;
                    const QPointF P = (1 - U) * (1 - U) * A.From + 2 * (1 - U) * U * A.Control + U * U * A.To;
                    if (P.y() > A.FaintTop && P.y() < A.FaintBottom)
                        continue;   // faint there
                    const std::int32_t Row = L.RowAt(P.y());
                    EXPECT_TRUE(Row == FromRow || Row == ToRow || Row < 0)
                        << "strong across row " << Row << " on the way from row " << FromRow << " to " << ToRow;
                }
            }
        }
        if (T == &Planted) {
            EXPECT_EQ(Across, 4u) << "both re-takes, in both sizes, cross rows";
        }
    }
}

// ---- The live trail -----------------------------------------------------------

TEST(LiveTrail, BriefStatesMarkTheirBinsAndOldOnesFallOut)
{
    constexpr std::int64_t Bin = TLiveTrail::CBinNs;
    struct TCase {
        const char* Name;
        TJJSpan Span;
        std::int64_t FirstBin, LastBin;
        std::uint8_t Flags;
    };
    const auto Make = [](std::int32_t ALane, TJJSpanKind AKind, std::int64_t ABegin, std::int64_t AEnd, bool AFailed = false) {
        TJJSpan S;
        S.Lane = ALane;
        S.Kind = AKind;
        S.Begin = ABegin;
        S.End = AEnd;
        S.Failed = AFailed;
        return S;
    };
    const TCase Cases[] = {
        {"a wait of 3 µs", Make(1, TJJSpanKind::skLockWait, 5 * Bin + 10, 5 * Bin + 3010), 5, 5, TLiveTrail::tfLockWait},
        {"a hold across a bin edge", Make(2, TJJSpanKind::skLockHeld, 6 * Bin - 5, 6 * Bin + 5), 5, 6, TLiveTrail::tfHold},
        {"a UI wait", Make(2, TJJSpanKind::skUiWait, 7 * Bin, 7 * Bin + 1), 7, 7, TLiveTrail::tfUiWait},
        {"failed work", Make(1, TJJSpanKind::skWork, 8 * Bin, 8 * Bin + 1, true), 8, 8,
         TLiveTrail::tfWork | TLiveTrail::tfFailed},
        {"a pause of 3 bins", Make(1, TJJSpanKind::skPause, 9 * Bin, 11 * Bin + 1), 9, 11, TLiveTrail::tfPause},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TLiveTrail Trail(2);
        Trail.Add(C.Span);
        const std::int32_t W = C.Span.Lane - 1;
        for (std::int64_t B = 0; B <= 12; ++B)
            EXPECT_EQ(Trail.At(W, B), B >= C.FirstBin && B <= C.LastBin ? C.Flags : 0) << "bin " << B;
        EXPECT_EQ(Trail.At(1 - W, C.FirstBin), 0) << "the other worker";
        EXPECT_EQ(Trail.RecordedTo(W), C.Span.End);
        // Far enough on, the bins are gone, and so is a span older than the trail.
        Trail.AdvanceTo((C.LastBin + TLiveTrail::CBins) * Bin);
        EXPECT_EQ(Trail.At(W, C.LastBin), 0);
        Trail.Add(C.Span);
        EXPECT_EQ(Trail.At(W, C.LastBin), 0);
    }
    TLiveTrail Trail(1);
    Trail.Add(Make(0, TJJSpanKind::skUiRun, 0, 1));   // not a worker's lane
    Trail.Add(Make(5, TJJSpanKind::skWork, 0, 1));    // no such worker
    EXPECT_EQ(Trail.At(0, 0), 0);
}

// ---- The window's new controls -------------------------------------------------

TEST_F(TForm1Test, KnobsKeepToTheBoundsOfARun)
{
    struct TCase {
        const char* Name;
        int Min, Max;
    };
    const TCase Cases[] = {
        {"KnobWorkers", 1, TJJMgtParams::CMaxWorkers},
        {"KnobUnits", 1, TJJMgtParams::CMaxUnits},
        {"KnobFailEvery", 0, std::numeric_limits<int>::max()},
        {"KnobPauseMs", 0, static_cast<int>(TJJMgtParams::CMaxPauseMs)},
        {"KnobWorkMs", 0, static_cast<int>(TJJMgtParams::CMaxWorkMs)},
        {"KnobUiMs", 0, static_cast<int>(TJJFrontEnd::CMaxUiDelayMs)},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        QSpinBox& Box = Find<QSpinBox>(C.Name);
        EXPECT_EQ(Box.minimum(), C.Min);
        EXPECT_EQ(Box.maximum(), C.Max);
        // Tab keeps to the designed log and button.
        EXPECT_EQ(Box.focusPolicy() & Qt::TabFocus, 0);
        Box.setValue(C.Max < std::numeric_limits<int>::max() ? C.Max + 1 : C.Max);
        EXPECT_EQ(Box.value(), C.Max);
        Box.setValue(C.Min - 1);
        EXPECT_EQ(Box.value(), C.Min);
    }
    // The designed numbers to start with, and a failure period of 1, which
    // no run could finish with, can be neither stepped to nor typed.
    const TJJMgtParams Designed;
    SetKnobs(Designed);
    QSpinBox& Fail = Find<QSpinBox>("KnobFailEvery");
    Fail.setValue(0);
    Fail.stepUp();
    EXPECT_EQ(Fail.value(), 2);
    Fail.stepDown();
    EXPECT_EQ(Fail.value(), 0);
    Fail.selectAll();
    for (const auto& [Key, Text] : {std::pair{Qt::Key_1, QStringLiteral("1")}, std::pair{Qt::Key_Return, QString()}}) {
        QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
        QCoreApplication::sendEvent(&Fail, &Press);
    }
    EXPECT_NE(Fail.value(), 1) << "typed";
}

TEST_F(TForm1Test, KnobsShapeTheNextRunWithANewCoordinator)
{
    const TJJMgtParams Fast{3, 20, 4, 0, 1};
    SetKnobs(Fast, 1);
    EXPECT_EQ(Mgt().Params().Workers, 5) << "nothing changes before the click";
    ASSERT_TRUE(RunToTimeline());
    EXPECT_EQ(Mgt().Params().Workers, 3);
    EXPECT_EQ(Mgt().JJThreadList().Count(), 3);
    EXPECT_EQ(Mgt().Params().WorkMs, 1u);
    const auto Runs = runcheck::SplitRuns(RunLines(Memo()));
    ASSERT_EQ(Runs.size(), 1u);
    runcheck::TCount Last;
    std::set<int> Units;
    for (const auto& L : Runs[0]) {
        runcheck::TDetail D;
        runcheck::ParseCount(L, Last);
        if (runcheck::ParseDetail(L, D) && D.State == "已处理")
            Units.insert(D.Index);
    }
    EXPECT_EQ(Last.Total, 20);
    EXPECT_EQ(Units.size(), 20u);
    const TTimeline& T = RunView().Timeline();
    EXPECT_EQ(T.Workers, 3);
    // The slow window, played: every line kept the UI thread at least 1 ms.
    for (const TJJSpan& S : T.Spans) {
        if (S.Kind == TJJSpanKind::skUiRun && S.Line() >= 0) {
            EXPECT_GE(S.End - S.Begin, 1'000'000) << "line " << S.Line();
        }
    }
    // The same knobs again: the same coordinator.
    const TJJMgt* Before = &Mgt();
    ASSERT_TRUE(RunToTimeline());
    EXPECT_EQ(&Mgt(), Before);
}

// A click the moment the run ends, with other numbers: the old workers are
// still winding down; the new coordinator replaces them and runs whole.
TEST_F(TForm1Test, KnobsChangedDuringTheWindDownMakeAWholeNewRun)
{
    SetKnobs({4, 30, 5, 50});
    Button().click();
    ASSERT_TRUE(PumpUntil([&] { return Button().isEnabled(); }));
    EXPECT_TRUE(RunView().Live()) << "the click comes inside the wind-down";
    SetKnobs({2, 10, 3, 0});
    {
        testutil::TWatchdog Guard("a click inside the wind-down");
        Button().click();
    }
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
    EXPECT_EQ(Mgt().JJThreadList().Count(), 2);
    const auto Runs = runcheck::SplitRuns(RunLines(Memo()));
    ASSERT_EQ(Runs.size(), 2u);
    runcheck::TCount Last;
    for (const auto& L : Runs[1])
        runcheck::ParseCount(L, Last);
    EXPECT_EQ(Last.Total, 10);
    EXPECT_EQ(Last.Done, 10);
    EXPECT_EQ(RunView().Timeline().Workers, 2);
    EXPECT_EQ(RunView().Timeline().Finished, 10);
}

// While a run goes on, the trails hold what the workers did between two
// samples, brief as it was: a designed run's holds last microseconds.
TEST_F(TForm1Test, LiveTrailsShowTheBriefHoldsAsTheyHappen)
{
    Button().click();
    bool SawHold = false;
    ASSERT_TRUE(PumpUntil([&] {
        const TLiveTrail& Trail = RunView().Trail();
        for (std::int32_t W = 0; W < Trail.Workers(); ++W)
            for (std::int64_t B = Trail.Newest() - TLiveTrail::CBins + 1; B <= Trail.Newest(); ++B)
                SawHold = SawHold || (Trail.At(W, B) & TLiveTrail::tfHold) != 0;
        return SawHold || !RunView().Live();
    }));
    EXPECT_TRUE(SawHold) << "no hold in the trails during the run";
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live(); }));
}

// The wheel zooms around the pointer, a drag pans, Fit and the keys too.
TEST_F(TForm1Test, WheelZoomsAroundThePointer)
{
    SetKnobs({3, 30, 5, 0});
    ASSERT_TRUE(RunToTimeline());
    QWidget& Canvas = *RunView().Canvas();
    const TTimelineLayout Before = RunView().Layout();
    const QPointF At(Before.Plot.left() + Before.Plot.width() * 0.3, Before.Middle(CLockRow));
    const std::int64_t Under = Before.Axis.Time(At.x());
    QWheelEvent Wheel(At, Canvas.mapToGlobal(At), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&Canvas, &Wheel);
    const TTimelineLayout After = RunView().Layout();
    EXPECT_NEAR(static_cast<double>(RunView().View().Span()),
                static_cast<double>(TTimeView::Whole(RunView().Timeline()).Span()) / (1.25 * 1.25), 2.0);
    EXPECT_LE(std::abs(static_cast<double>(After.Axis.Time(At.x()) - Under)),
              static_cast<double>(After.Axis.Span) / After.Plot.width());
}

TEST_F(TForm1Test, DragPansTheTimeline)
{
    SetKnobs({3, 30, 5, 0});
    ASSERT_TRUE(RunToTimeline());
    const TTimeView Whole = TTimeView::Whole(RunView().Timeline());
    RunView().SetView(Whole.Zoomed(8, (Whole.From + Whole.To) / 2, Whole));
    const TTimeView Zoomed = RunView().View();
    const TTimelineLayout L = RunView().Layout();
    QWidget& Canvas = *RunView().Canvas();
    const QPointF From(L.Plot.center().x(), L.Middle(CUiRow));
    const QPointF To = From + QPointF(100, 0);
    const auto Send = [&](QEvent::Type AType, QPointF AAt, Qt::MouseButtons AButtons) {
        QMouseEvent E(AType, AAt, Canvas.mapToGlobal(AAt), Qt::LeftButton, AButtons, Qt::NoModifier);
        QCoreApplication::sendEvent(&Canvas, &E);
    };
    Send(QEvent::MouseButtonPress, From, Qt::LeftButton);
    Send(QEvent::MouseMove, (From + To) / 2, Qt::LeftButton);
    Send(QEvent::MouseMove, To, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, To, Qt::NoButton);
    const double NsPerPx = static_cast<double>(Zoomed.Span()) / L.Plot.width();
    EXPECT_EQ(RunView().View().Span(), Zoomed.Span());
    EXPECT_NEAR(static_cast<double>(Zoomed.From - RunView().View().From), 100 * NsPerPx, NsPerPx)
        << "dragging right shows what came before";
    EXPECT_EQ(RunView().Selected(), -1) << "a drag is no click";
}

TEST_F(TForm1Test, FitAndTheKeysZoomAndPan)
{
    SetKnobs({3, 30, 5, 0});
    ASSERT_TRUE(RunToTimeline());
    const TTimeView Whole = TTimeView::Whole(RunView().Timeline());
    QWidget& Canvas = *RunView().Canvas();
    const auto Key = [&](int AKey) {
        QKeyEvent E(QEvent::KeyPress, AKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&Canvas, &E);
    };
    struct TCase {
        const char* Name;
        std::function<void()> Act;
        std::function<bool(const TTimeView& ABefore, const TTimeView& AAfter)> Holds;
    };
    const TCase Cases[] = {
        {"+ zooms in by 2", [&] { Key(Qt::Key_Plus); },
         [](auto B, auto A) { return std::abs(static_cast<double>(A.Span()) * 2 - static_cast<double>(B.Span())) <= 2; }},
        {"+ again", [&] { Key(Qt::Key_Plus); },
         [](auto B, auto A) { return std::abs(static_cast<double>(A.Span()) * 2 - static_cast<double>(B.Span())) <= 2; }},
        {"Right pans a quarter later", [&] { Key(Qt::Key_Right); },
         [](auto B, auto A) { return A.Span() == B.Span() && A.From - B.From == B.Span() / 4; }},
        {"Left pans back", [&] { Key(Qt::Key_Left); }, [](auto B, auto A) { return A.From == B.From - B.Span() / 4; }},
        {"- zooms out by 2", [&] { Key(Qt::Key_Minus); },
         [](auto B, auto A) { return std::abs(static_cast<double>(A.Span()) - 2 * static_cast<double>(B.Span())) <= 2; }},
        {"Home fits", [&] { Key(Qt::Key_Home); }, [&](auto, auto A) { return A == Whole; }},
        {"Fit fits", [&] {
             Key(Qt::Key_Plus);
             Find<QPushButton>("RunFit").click();
         },
         [&](auto, auto A) { return A == Whole; }},
    };
    for (const TCase& C : Cases) {
        const TTimeView Before = RunView().View();
        C.Act();
        EXPECT_TRUE(C.Holds(Before, RunView().View())) << C.Name;
    }
}

// Hovering a span says what it was: the worker, the unit's Index and Param,
// its start and length.
TEST_F(TForm1Test, HoverTellsWhatTheSpanIs)
{
    SetKnobs({3, 30, 5, 0});
    ASSERT_TRUE(RunToTimeline());
    const TTimeline& T = RunView().Timeline();
    const std::int32_t Work = FirstSpan(T, [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skWork && !S.Failed; });
    ASSERT_GE(Work, 0);
    const TJJSpan& S = T.Spans[static_cast<std::size_t>(Work)];
    RunView().SetView(Around(T, Work));
    const TTimelineLayout L = RunView().Layout();
    const QPoint At = QPointF(L.Axis.X((S.Begin + S.End) / 2), L.Middle(RowOfLane(S.Lane))).toPoint();
    QWidget& Canvas = *RunView().Canvas();
    QHelpEvent Help(QEvent::ToolTip, At, Canvas.mapToGlobal(At));
    QCoreApplication::sendEvent(&Canvas, &Help);
    const std::string Tip = QToolTip::text().toStdString();
    // The Param as the coordinator's unit has it.
    int Param = -1;
    for (const TJJApple* Unit : Mgt().JJAppleList())
        if (Unit->Index == S.Unit)
            Param = Unit->Param;
    ASSERT_GE(Param, 0);
    for (const std::string& Part : {"worker " + std::to_string(S.Lane), "Index " + std::to_string(S.Unit),
                                    "Param " + std::to_string(Param), TimeText(S.Begin - T.Start).toStdString(),
                                    DurationText(S.End - S.Begin).toStdString()})
        EXPECT_NE(Tip.find(Part), std::string::npos) << Part << " missing from: " << Tip;
    QToolTip::hideText();
}

// A click on a report's hold selects its lines in the log and shows them;
// the log's cursor on a line marks the span that sent it.
TEST_F(TForm1Test, ClickingASpanSelectsItsLogLines)
{
    SetKnobs({3, 30, 5, 0});
    ASSERT_TRUE(RunToTimeline());
    const TTimeline& T = RunView().Timeline();
    const std::int32_t Hold = FirstSpan(
        T, [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skLockHeld && S.Status == TJJStatus::jsFinished; });
    ASSERT_GE(Hold, 0);
    const TJJSpan& S = T.Spans[static_cast<std::size_t>(Hold)];
    RunView().SetView(Around(T, Hold));
    const TTimelineLayout L = RunView().Layout();
    const QPointF At(L.Axis.X((S.Begin + S.End) / 2), L.Middle(CLockRow));
    QWidget& Canvas = *RunView().Canvas();
    for (const auto Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent E(Type, At, Canvas.mapToGlobal(At), Qt::LeftButton,
                      Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Canvas, &E);
    }
    EXPECT_EQ(RunView().Selected(), Hold);
    // The selection is the unit's block: its detail line, the count, the dashes.
    const QStringList Selected =
        Memo().textCursor().selection().toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(Selected.size(), 3) << Memo().textCursor().selectedText().toStdString();
    runcheck::TDetail D;
    ASSERT_TRUE(runcheck::ParseDetail(Selected[0].toStdString(), D)) << Selected[0].toStdString();
    EXPECT_EQ(D.Index, S.Unit);
    EXPECT_EQ(Selected[2].toStdString(), CSeparatorLine);
}

TEST_F(TForm1Test, TheLogsCursorMarksTheSpanOfItsLine)
{
    SetKnobs({3, 30, 5, 0});
    ASSERT_TRUE(RunToTimeline());
    const TTimeline& T = RunView().Timeline();
    // Every third detail line of the run: the mark is the wait for the UI
    // thread of that line, by the worker that reported that unit.
    int Checked = 0;
    for (QTextBlock B = Memo().document()->begin(); B.isValid(); B = B.next()) {
        runcheck::TDetail D;
        if (!runcheck::ParseDetail(B.text().toStdString(), D) || D.State != "已处理" || ++Checked % 3 != 0)
            continue;
        QTextCursor C(B);
        Memo().setTextCursor(C);
        const std::int32_t Marked = RunView().Marked();
        ASSERT_GE(Marked, 0) << B.text().toStdString();
        const TJJSpan& S = T.Spans[static_cast<std::size_t>(Marked)];
        EXPECT_EQ(S.Kind, TJJSpanKind::skUiWait);
        EXPECT_EQ(S.Unit, D.Index);
        EXPECT_GE(S.End, RunView().View().From) << "brought into view";
        EXPECT_LE(S.Begin, RunView().View().To) << "brought into view";
    }
    EXPECT_GT(Checked, 0);
    Memo().setTextCursor(QTextCursor(Memo().document()->begin()));   // "memMsg": no span
    EXPECT_EQ(RunView().Marked(), -1);
}

// Records, on the UI thread, when the log's visible part is painted.
class TPaintLog : public QObject {
public:
    using TClock = std::chrono::steady_clock;
    explicit TPaintLog(QWidget* AViewport) { AViewport->installEventFilter(this); }
    std::vector<TClock::time_point> Paints;

protected:
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            Paints.push_back(TClock::now());
        return false;
    }
};

TEST_F(TForm1Test, LogRepaintsAtMostOncePerFrameWhileLinesArriveAndOnceAfterTheLast)
{
    using TClock = TPaintLog::TClock;
    std::vector<TClock::time_point> LineTimes;   // UI thread only
    QObject Watch;
    QObject::connect(Memo().document(), &QTextDocument::contentsChanged, &Watch,
                     [&] { LineTimes.push_back(TClock::now()); });
    TPaintLog Painted(Memo().viewport());

    constexpr int CWorkers = 3;
    constexpr int CLinesEach = 400;
    TPumpedThreads Workers;
    for (int W = 0; W < CWorkers; ++W)
        Workers.Start([&, W] {
            for (int L = 0; L < CLinesEach; ++L)
                ThreadDispMsg("worker " + std::to_string(W) + " line " + std::to_string(L));
        });
    ASSERT_TRUE(Workers.Join()) << "workers still blocked after the hang guard";
    ASSERT_TRUE(PumpUntil([&] { return !Memo().PaintPending(); }));
    ASSERT_TRUE(PumpUntil([&] { return !Painted.Paints.empty() && Painted.Paints.back() > LineTimes.back(); }))
        << "no repaint after the last line";

    ASSERT_EQ(LineTimes.size(), std::size_t{CWorkers * CLinesEach});
    const auto During = std::count_if(Painted.Paints.begin(), Painted.Paints.end(), [&](auto T) {
        return T >= LineTimes.front() && T <= LineTimes.back();
    });
    // One repaint per frame the stream lasted, plus the frame it started in;
    // a paint left over from showing the window may also land in it.
    constexpr int CStrayPaints = 1;
    const auto Frames = (LineTimes.back() - LineTimes.front()) / TLogMemo::CFrame + 1;
    EXPECT_LE(During, Frames + CStrayPaints) << LineTimes.size() << " lines in "
                              << std::chrono::duration<double, std::milli>(LineTimes.back() - LineTimes.front()).count()
                              << " ms";
    const QScrollBar& Bar = *Memo().verticalScrollBar();
    EXPECT_EQ(Bar.value(), Bar.maximum()) << "the view left the bottom";
    EXPECT_GT(Bar.maximum(), 0);
}

TEST_F(TForm1Test, ScrollingSelectingAndTypingInTheLogKeepWorkingWhileLinesArrive)
{
    for (int I = 0; I < 200; ++I)
        DispMsg("line " + std::to_string(I));
    ASSERT_TRUE(PumpUntil([&] { return !Memo().PaintPending(); }));

    // While lines keep arriving (and painting is held back) the reader types
    // at the end of line 3, selects line 5 and scrolls away from the bottom.
    auto AddLines = [&](int ACount) {
        TPumpedThreads Worker;
        Worker.Start([&] {
            for (int I = 0; I < ACount; ++I)
                ThreadDispMsg("more " + std::to_string(I));
        });
        return Worker.Join();
    };
    ASSERT_TRUE(AddLines(100));
    DispMsg("one more");
    ASSERT_TRUE(Memo().PaintPending()) << "a line just added waits for its frame";
    QTextCursor AtLine3(Memo().document()->findBlockByNumber(3));
    AtLine3.movePosition(QTextCursor::EndOfBlock);
    Memo().setTextCursor(AtLine3);
    Memo().setFocus();
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QCoreApplication::sendEvent(&Memo(), &Press);
    QTextCursor Line5(Memo().document()->findBlockByNumber(5));
    Line5.select(QTextCursor::BlockUnderCursor);
    Line5.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    Memo().setTextCursor(Line5);
    Memo().verticalScrollBar()->setValue(10);
    ASSERT_TRUE(AddLines(100));
    ASSERT_TRUE(PumpUntil([&] { return !Memo().PaintPending(); }));

    EXPECT_EQ(Memo().verticalScrollBar()->value(), 10) << "the reader's scroll position was lost";
    EXPECT_EQ(Memo().document()->findBlockByNumber(3).text().toStdString(), "line 2z");
    EXPECT_EQ(Memo().textCursor().selectedText().trimmed().toStdString(), "line 4");
    EXPECT_EQ(Memo().document()->lastBlock().text().toStdString(), "more 99");
    EXPECT_TRUE(Memo().updatesEnabled());
}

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

// ---- Worker faults --------------------------------------------------------------
// A line whose hand-over throws on the UI thread parks the worker that sent
// it for the rest of the run. The run panel says which worker stopped and
// why, the timeline marks the moment on its row, and the log keeps exactly
// the lines the run handed over.

struct TFaultCase {
    const char* Name;
    std::set<int> ThrowAt;      // the separators, counted from 1, whose hand-over throws
    const char* Message;        // what the UI thread throws
    const char* Report;         // the report's message as the panel shows it, on one line
};

void PrintTo(const TFaultCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TForm1Faults : public TForm1LanguageTest, public testing::WithParamInterface<TFaultCase> {
protected:
    // The panel's fault lines, in no particular order.
    std::multiset<std::string> FaultLines()
    {
        std::multiset<std::string> Result;
        for (const QString& L : Find<QLabel>("RunFaults").text().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            Result.insert(L.toStdString());
        return Result;
    }
};

// Pixels of the fault mark's fill inside ARect of AImage.
int FaultPixels(const QImage& AImage, const QRect& ARect)
{
    int N = 0;
    const QRect Inside = ARect.intersected(AImage.rect());
    for (int Y = Inside.top(); Y <= Inside.bottom(); ++Y)
        for (int X = Inside.left(); X <= Inside.right(); ++X)
            N += AImage.pixel(X, Y) == FaultColour().rgb();
    return N;
}

TEST_P(TForm1Faults, ThePanelAndTheTimelineTellWhoStoppedAndTheLogStaysAsDesigned)
{
    const TFaultCase& Case = GetParam();
    constexpr std::int32_t CWorkers = 4;
    // A first run makes a coordinator of these numbers: the faults are
    // watched on every coordinator the window makes, not only its first.
    // No forced failures: nothing else is marked near the faults.
    SetKnobs(TJJMgtParams{CWorkers, 40, 0, 0, 0});
    ASSERT_TRUE(RunToTimeline());
    EXPECT_FALSE(Find<QLabel>("RunFaults").isVisible()) << "a run without faults shows none";

    std::mutex SentLock;
    std::vector<std::string> Sent;   // the lines handed over, guarded by SentLock
    std::vector<std::int32_t> Faulted;
    int Separators = 0;   // the sink runs on the workers, one at a time under the lock
    auto Sink = [&](const std::string& ALine) {
        if (ALine == CSeparatorLine && Case.ThrowAt.count(++Separators) != 0) {
            {
                std::lock_guard Guard(SentLock);
                Faulted.push_back(tJJHolder.Worker);
            }
            plat::TThread::Synchronize([&] { throw std::runtime_error(Case.Message); });
        }
        {
            std::lock_guard Guard(SentLock);
            Sent.push_back(ALine);
        }
        ThreadDispMsg(ALine);
    };
    Mgt().OnMsg = plat::BindCallable(Sink);
    const auto Before = RunLines(Memo());
    ASSERT_TRUE(RunToTimeline());

    std::vector<std::string> SentNow;
    std::vector<std::int32_t> FaultedNow;
    {
        std::lock_guard Guard(SentLock);
        SentNow = Sent;
        FaultedNow = Faulted;
    }
    ASSERT_EQ(FaultedNow.size(), Case.ThrowAt.size());
    // The panel: one line per worker that stopped, with its number and report.
    std::multiset<std::string> Expected;
    for (const std::int32_t W : FaultedNow)
        Expected.insert("Worker " + std::to_string(W + 1) + " stopped: ClassName:TJJThread; TagID:0; ErrMsg:" +
                        Case.Report);
    EXPECT_EQ(FaultLines(), Expected);
    EXPECT_TRUE(Find<QLabel>("RunFaults").isVisible());
    EXPECT_FALSE(Spoken(Form(), Find<QLabel>("RunFaults")).Description.isEmpty());

    // The log: the run's lines as handed over, nothing of the faults.
    auto Log = RunLines(Memo());
    ASSERT_GE(Log.size(), Before.size());
    ASSERT_TRUE(std::equal(Before.begin(), Before.end(), Log.begin()));
    Log.erase(Log.begin(), Log.begin() + static_cast<std::ptrdiff_t>(Before.size()));
    EXPECT_EQ(Log, SentNow);
    EXPECT_EQ(std::count(Log.begin(), Log.end(), CAllDoneLine), 1) << "the other workers finish the run";

    // The timeline: the fault's instant on each stopped worker's row, drawn
    // there and on no other row.
    const TTimeline& T = RunView().Timeline();
    std::set<std::int32_t> Lanes;
    QImage Picture(TRunView::CExportSize, QImage::Format_ARGB32);
    Picture.fill(Qt::white);
    {
        QPainter P(&Picture);
        PaintTimeline(P, QRectF(Picture.rect()), T);
    }
    QPainter Measure(&Picture);
    const TTimelineLayout L = TTimelineLayout::Of(QFontMetricsF(Measure.font(), Measure.device()),
                                                  QRectF(Picture.rect()), T, TTimeView::Whole(T));
    Measure.end();
    for (std::size_t I = 0; I < T.Spans.size(); ++I) {
        const TJJSpan& S = T.Spans[I];
        if (S.Kind != TJJSpanKind::skFault)
            continue;
        Lanes.insert(S.Lane);
        EXPECT_GE(S.Begin, T.Start);
        EXPECT_LE(S.Begin, T.Last);
        const QRectF Row = L.Row(RowOfLane(S.Lane));
        const double X = L.Axis.X(S.Begin);
        EXPECT_GT(FaultPixels(Picture, QRectF(X - L.Line, Row.top(), 2 * L.Line, Row.height()).toAlignedRect()), 0)
            << "no fault mark on the row of worker " << S.Lane;
        EXPECT_EQ(HitTest(L, T, QPointF(X, Row.center().y())), static_cast<std::int32_t>(I));
        EXPECT_NE(SpanText(T, static_cast<std::int32_t>(I)).indexOf(QStringLiteral("faults")), -1);
    }
    std::set<std::int32_t> Wanted;
    for (const std::int32_t W : FaultedNow)
        Wanted.insert(W + 1);
    EXPECT_EQ(Lanes, Wanted);
    for (std::int32_t Lane = 1; Lane <= CWorkers; ++Lane) {
        if (Wanted.count(Lane) == 0) {
            EXPECT_EQ(FaultPixels(Picture, L.Row(RowOfLane(Lane)).toAlignedRect()), 0) << "worker " << Lane;
        }
    }

    // The next run starts clean (the sink throws no more), and the stopped
    // workers take part in it again.
    Button().click();
    EXPECT_FALSE(Find<QLabel>("RunFaults").isVisible());
    EXPECT_TRUE(FaultLines().empty());
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
    std::set<std::int32_t> Asking;
    for (const TJJSpan& S : RunView().Timeline().Spans) {
        EXPECT_NE(S.Kind, TJJSpanKind::skFault);
        if (S.Kind == TJJSpanKind::skRequest)
            Asking.insert(S.Lane);
    }
    for (const std::int32_t Lane : Wanted)
        EXPECT_EQ(Asking.count(Lane), 1u) << "worker " << Lane << " stayed parked";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TForm1Faults,
    testing::Values(TFaultCase{"OneWorker", {10}, "the window went away", "the window went away"},
                    TFaultCase{"AReportOnTwoLines", {10}, "the window went away\r\nfor a moment",
                               "the window went away; for a moment"},
                    TFaultCase{"TwoWorkers", {10, 20}, "log full", "log full"}),
    [](const testing::TestParamInfo<TFaultCase>& AInfo) { return std::string(AInfo.param.Name); });

// The fault line and what a screen reader is told of it follow the user's
// language, on the open window; the worker's number and report stay as
// they are.
TEST_F(TForm1LanguageTest, FaultLinesFollowTheLanguage)
{
    RunView().WorkerFault(2, "ClassName:TJJThread; TagID:0; ErrMsg:full");
    QLabel& Faults = Find<QLabel>("RunFaults");
    for (const char* Locale : {"zh_CN", "C"}) {
        SCOPED_TRACE(Locale);
        SwitchTo(Locale);
        const QString Text = Faults.text();
        EXPECT_TRUE(Text.contains(QStringLiteral("3"))) << Text.toStdString();
        EXPECT_TRUE(Text.endsWith(QStringLiteral("ClassName:TJJThread; TagID:0; ErrMsg:full"))) << Text.toStdString();
        const TSpoken Said = Spoken(Form(), Faults);
        if (std::string(Locale) == "zh_CN") {
            EXPECT_TRUE(HasChinese(Text)) << Text.toStdString();
            EXPECT_TRUE(HasChinese(Said.Description)) << Said.Description.toStdString();
        } else {
            EXPECT_EQ(Text.toStdString(), "Worker 3 stopped: ClassName:TJJThread; TagID:0; ErrMsg:full");
            EXPECT_TRUE(IsAscii(Said.Description)) << Said.Description.toStdString();
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The window tests need no screen; an explicit setting still wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    SetUpApplication(App);
    TQtSyncHook SyncHook;
    if (argc == 2 && std::strcmp(argv[1], CPrintStartUpNames) == 0)
        return PrintStartUpNames();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
