// The run panel beside the log and the knobs below it: live during a run,
// the timeline after it, runs numbered as the log counts them, the knobs
// shaping the next run, the timeline's zoom, pan, hover and click, and the
// workers' faults told in the panel and on the timeline.

#include "WindowFixture.h"

#include <QCheckBox>
#include <QElapsedTimer>

namespace {

using namespace std::chrono_literals;
using namespace testutil;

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

TEST_F(TForm1Test, HiddenPanelDoesNotSample)
{
    RunView().hide();
    Button().click();
    EXPECT_FALSE(RunView().Sampling());
    ASSERT_TRUE(PumpUntil([&] { return Button().isEnabled(); }));
    RunView().show();
    EXPECT_TRUE(RunView().Sampling()) << "shown again while the workers wind down";
}


// Counts the paints of the run view's canvas from the run's end on (the
// button back), and times the end: the button comes back just before the
// panel hears of it, so the time since then is never shorter than the
// panel's own. The live paints are counted apart by whether the panel had
// asked for its picture of the end by then; the timeline's, on their own.
class TEndPaints : public QObject {
public:
    TEndPaints(const TRunView& AView, QPushButton& AButton) : FView(AView), FButton(AButton)
    {
        AView.Canvas()->installEventFilter(this);
        AButton.installEventFilter(this);
    }
    int LiveBeforeEnd = 0;
    int LiveEnd = 0;
    int Timeline = 0;
    QElapsedTimer SinceEnd;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        if (AObject == &FButton && AEvent->type() == QEvent::EnabledChange && FButton.isEnabled())
            SinceEnd.start();
        else if (AObject != &FButton && AEvent->type() == QEvent::Paint && SinceEnd.isValid())
            ++(!FView.Live() ? Timeline : FView.EndPictureAsked() ? LiveEnd : LiveBeforeEnd);
        return false;
    }

private:
    const TRunView& FView;
    QPushButton& FButton;
};

// Once the run has ended the live view is painted once more, with the run's
// end, when the workers' wind-down lasts long enough for that picture to be
// seen: a wind-down shorter than a quarter second (the designed pause's)
// goes straight to the finished timeline. While the workers wind down
// nothing else changes on the live view; the timeline is painted in its turn.
TEST_F(TForm1Test, WindDownPaintsTheEndOnlyWhenItLastsThenTheTimeline)
{
    // Below this a wind-down shows no picture of the end; the panel's own
    // bound, as its users see it.
    constexpr qint64 CEndPictureAfterMs = 250;
    struct TCase {
        const char* Name;
        TJJMgtParams Params;
    };
    const TCase Cases[] = {
        {"the designed pause", {3, 6, 0, 100}},
        {"a pause near the bound", {3, 10, 0, 200}},
        // Work of 100 ms: a run over before its first frame is painted
        // would leave that frame to be painted after the end.
        {"a pause of a second", {3, 3, 0, 1000, 100}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        SetKnobs(C.Params);
        TEndPaints Paints(RunView(), Button());
        Button().click();
        ASSERT_TRUE(PumpUntil([&] { return Paints.SinceEnd.isValid(); })) << "the run never ended";
        ASSERT_TRUE(RunView().Live()) << "the workers must still be winding down for this test";
        ASSERT_TRUE(PumpUntil([&] { return Paints.Timeline > 0; })) << "the timeline was never painted";
        const qint64 Ms = Paints.SinceEnd.elapsed();
        // A live frame the run asked for just before its end may still be
        // painted after it on a loaded machine; one at most.
        EXPECT_LE(Paints.LiveBeforeEnd, 1) << "the live view was repainted while the workers wound down";
        EXPECT_LE(Paints.LiveEnd, 1) << "the run's end was painted more than once";
        if (C.Params.PauseMs >= 4 * CEndPictureAfterMs) {
            EXPECT_EQ(Paints.LiveEnd, 1) << "a wind-down of " << Ms << " ms shows the run's end";
            EXPECT_TRUE(RunView().EndPictureAsked()) << "a wind-down of " << Ms << " ms";
        }
        // A short wind-down asks for no picture of the end.
        if (Ms < CEndPictureAfterMs) {
            EXPECT_FALSE(RunView().EndPictureAsked()) << "a wind-down of " << Ms << " ms goes straight to the timeline";
        }
        EXPECT_FALSE(RunView().Timeline().Empty());
    }
}

// The canvas paints every pixel of its area itself, live, after the run and
// comparing two runs: nothing of the panel or the window beneath is painted
// under it, so a pixel it left unpainted would show whatever was there.
// Rendered here over a colour no picture of it uses.
TEST_F(TForm1Test, TheCanvasPaintsItsWholeAreaInEveryMode)
{
    SetKnobs({3, 12, 5, 200});
    QWidget& Canvas = *RunView().Canvas();
    const QColor CUnpainted(0xff, 0x00, 0xff);
    const auto Uncovered = [&] {
        QImage Image(Canvas.size(), QImage::Format_RGB32);
        Image.fill(CUnpainted);
        Canvas.render(&Image, QPoint(), QRegion(), QWidget::DrawChildren);
        int Count = 0;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 0; X < Image.width(); ++X)
                Count += Image.pixelColor(X, Y) == CUnpainted;
        return Count;
    };
    EXPECT_EQ(Uncovered(), 0) << "before any run";
    Button().click();
    ASSERT_TRUE(RunView().Live());
    EXPECT_EQ(Uncovered(), 0) << "live";
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
    EXPECT_EQ(Uncovered(), 0) << "the timeline";
    Find<QCheckBox>("RunCompare").click();
    ASSERT_TRUE(RunToTimeline());
    ASSERT_TRUE(RunView().Comparing());
    EXPECT_EQ(Uncovered(), 0) << "two runs compared";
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

// Each experiment sets the knobs when it is picked from the list (by the
// keyboard, as a user may), and the list follows the knobs: it shows the
// experiment whose numbers they hold, none once a box differs, and the
// experiment again when the box is set back. The next click runs it.
TEST_F(TForm1Test, ExperimentsSetTheKnobsAndTheListFollowsThem)
{
    const auto Experiments = TPresets::Experiments();
    ASSERT_GE(Experiments.size(), 2u);
    for (std::size_t I = 0; I < Experiments.size(); ++I) {
        for (std::size_t J = I + 1; J < Experiments.size(); ++J) {
            EXPECT_FALSE(Experiments[I].Params == Experiments[J].Params && Experiments[I].UiMs == Experiments[J].UiMs)
                << Experiments[I].Name << " and " << Experiments[J].Name << " cannot be told apart";
        }
    }
    auto& List = Find<QComboBox>("PresetList");
    auto& Look = Find<QLabel>("PresetLook");
    auto& Knobs = Find<TKnobs>("Knobs");
    EXPECT_EQ(List.currentIndex(), 0) << "the window opens with the designed numbers";
    EXPECT_TRUE(Experiments[0].Params == TJJMgtParams{} && Experiments[0].UiMs == 0) << "the first is the designed run";
    for (std::size_t I = 1; I < Experiments.size(); ++I) {
        SCOPED_TRACE(Experiments[I].Name);
        QTest::keyClick(&List, Qt::Key_Down);
        ASSERT_EQ(List.currentIndex(), static_cast<int>(I));
        EXPECT_TRUE(Knobs.Params() == Experiments[I].Params) << "the knobs hold other numbers";
        EXPECT_EQ(Knobs.UiMs(), Experiments[I].UiMs);
        EXPECT_EQ(Look.text().toStdString(), TPresets::tr(Experiments[I].Look).toStdString());
        EXPECT_TRUE(Mgt().Params() == TJJMgtParams{}) << "nothing changes before the click";
    }
    QSpinBox& Pause = Find<QSpinBox>("KnobPauseMs");
    const int Was = Pause.value();
    Pause.setValue(Was + 7);
    EXPECT_EQ(List.currentIndex(), -1);
    EXPECT_EQ(Look.text().toStdString(),
              TPresets::tr("Your own numbers: the run panel's summary says what bound the run.").toStdString());
    Pause.setValue(Was);
    ASSERT_EQ(List.currentIndex(), static_cast<int>(Experiments.size() - 1));
    ASSERT_TRUE(RunToTimeline());
    EXPECT_TRUE(Mgt().Params() == Experiments.back().Params) << "the click ran other numbers";
    EXPECT_EQ(RunView().Timeline().Workers, Experiments.back().Params.Workers);
}

// A click the moment the run ends, with other numbers: the old workers are
// still winding down; the new coordinator replaces them and runs whole. The
// wind-down lasts a pause: 300 ms, so that a loaded machine (sanitizers,
// parallel tests) still sees the button come back inside it.
TEST_F(TForm1Test, KnobsChangedDuringTheWindDownMakeAWholeNewRun)
{
    SetKnobs({4, 12, 5, 300});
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

// Posted, a UI thread slower than the workers has lines queued that no
// worker waits for: the live UI row counts them instead of saying "idle",
// for the eye and for a screen reader.
TEST_F(TForm1Test, LiveUiRowCountsThePostedLinesQueued)
{
    Find<QComboBox>("KnobHandOver").setCurrentIndex(1);
    SetKnobs({5, 40, 18, 50}, 10);
    Button().click();
    QAccessibleInterface* const Canvas = QAccessible::queryAccessibleInterface(RunView().Canvas());
    ASSERT_NE(Canvas, nullptr);
    QString Said;
    ASSERT_TRUE(PumpUntil([&] {
        if (!RunView().Live())
            return true;
        QAccessibleInterface* const Ui = Canvas->child(CUiRow);
        Said = Ui != nullptr ? Ui->text(QAccessible::Description) : QString();
        return Said.contains(QStringLiteral("queued to show"));
    }));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^lines queued to show: [1-9]\\d*$")).match(Said).hasMatch())
        << "the UI row said: " << Said.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); }));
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
