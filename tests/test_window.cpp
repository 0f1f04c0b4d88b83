// The window as designed: its controls and their places, its keys, the
// hand-over of lines to the log, whole runs from the button, the ways of
// closing it, and the log's painting while lines arrive.

#include "WindowFixture.h"

#include <QComboBox>

namespace {

using namespace std::chrono_literals;
using namespace testutil;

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

// Lines of a frame that scrolled past before any paint are never laid out:
// they must still be whole in the document, carry their numbers and be
// copied with the rest.
TEST_F(TForm1Test, LinesScrolledPastBeforeAnyPaintAreWholeNumberedAndCopied)
{
    std::vector<std::string> Expected{"memMsg"};
    for (int I = 0; I < 300; ++I) {
        Expected.push_back("line " + std::to_string(I));
        DispMsg(Expected.back());
    }
    ASSERT_TRUE(Memo().PaintPending()) << "the lines were meant to arrive within one frame";
    EXPECT_EQ(Lines(Memo()), Expected);
    for (QTextBlock B = Memo().document()->begin().next(); B.isValid(); B = B.next())
        ASSERT_EQ(B.userState(), B.blockNumber()) << B.text().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !Memo().PaintPending(); }));
    Memo().selectAll();
    const QString Copied = Memo().textCursor().selection().toPlainText();
    EXPECT_EQ(Copied.split(QLatin1Char('\n')).size(), static_cast<qsizetype>(Expected.size()));
    EXPECT_EQ(Copied.section(QLatin1Char('\n'), 150, 150).toStdString(), Expected[150]);
}

// The horizontal scroll bar reaches the widest line even when that line
// arrived in a frame whose later lines pushed it out of view before the
// frame was painted.
TEST_F(TForm1Test, WideLineScrolledPastBeforeAnyPaintStillWidensTheLog)
{
    DispMsg(std::string(400, 'w'));
    for (int I = 0; I < 200; ++I)
        DispMsg("short " + std::to_string(I));
    ASSERT_TRUE(PumpUntil([&] { return !Memo().PaintPending(); }));
    const QScrollBar& Bar = *Memo().verticalScrollBar();
    ASSERT_EQ(Bar.value(), Bar.maximum()) << "the wide line must be out of view for this test";
    const qreal Wide = Memo().fontMetrics().horizontalAdvance(QString(400, QLatin1Char('w')));
    EXPECT_GE(Memo().horizontalScrollBar()->maximum() + Memo().viewport()->width(), Wide * 0.9);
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
    // The scroll bars follow the log's lines once per frame.
    ASSERT_TRUE(PumpUntil([&] { return !Memo().PaintPending(); }));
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

// The hand-over knob applies from the next click. Posted, the workers run
// ahead of a log that takes 10 ms a line (they send 150 lines a second);
// blocking, no worker sends a line before the one sent before it is shown.
// Either way each run is complete by the line rules.
TEST_F(TForm1Test, TheHandOverKnobAppliesFromTheNextClick)
{
    // A designed run at 10 ms a line takes about 3.5 s; on a sanitizer build
    // beside the whole suite its painting stretched it past the usual hang
    // guard, so this wait has three.
    constexpr std::chrono::milliseconds CSlowRunGuard = 3 * CHangGuard;
    SetKnobs(TJJMgtParams{}, 10);   // the designed numbers: the coordinator stays
    auto& Choice = Find<QComboBox>("KnobHandOver");
    ASSERT_EQ(Choice.currentIndex(), testutil::HandOverUnderTest() == TJJHandOverMode::hmPosted ? 1 : 0)
        << "the knob does not start at the window's hand-over";
    // A seam that forwards unchanged: the lines the coordinator has sent.
    std::atomic<int> Sent{0};
    auto Sink = [&](const std::string& ALine) {
        Sent.fetch_add(1);
        ThreadDispMsg(ALine);
    };
    Mgt().OnMsg = plat::BindCallable(Sink);
    struct TCase {
        int Index;
        bool Posted;
    };
    for (const TCase C : {TCase{1, true}, TCase{0, false}}) {
        SCOPED_TRACE(C.Posted ? "posted" : "blocking");
        Choice.setCurrentIndex(C.Index);
        const std::size_t RunsBefore = runcheck::SplitRuns(RunLines(Memo())).size();
        const int ShownBefore = static_cast<int>(RunLines(Memo()).size());
        const int SentBefore = Sent.load();
        Button().click();
        int MostAhead = 0;
        ASSERT_TRUE(PumpUntil([&] {
            // Sent first: on this thread no line is shown in between.
            const int Ahead = (Sent.load() - SentBefore) - (static_cast<int>(RunLines(Memo()).size()) - ShownBefore);
            MostAhead = std::max(MostAhead, Ahead);
            return Button().isEnabled() && runcheck::SplitRuns(RunLines(Memo())).size() == RunsBefore + 1;
        }, CSlowRunGuard)) << "waiting for the run's end";
        if (C.Posted) {
            EXPECT_GE(MostAhead, 10) << "posted workers never ran ahead of the log";
        } else {
            EXPECT_LE(MostAhead, 1) << "a blocking worker sent a line before the one before it was shown";
        }
    }
    const auto Runs = runcheck::SplitRuns(RunLines(Memo()));
    ASSERT_EQ(Runs.size(), 2u);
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

}  // namespace
