// The run panel comparing the previous run with the current one: both
// drawn on one time axis, moved together, each answering its tooltips and
// clicks, both said to a screen reader; off, the panel shows one run.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "WindowFixture.h"
#include "ui/uRunPair.h"
#include "ui/uRunSummaryView.h"

namespace {

using namespace testutil;

// A run's header names its number and hand-over, and its knobs only when
// the other run's differ.
TEST(RunPairHead, NamesTheHandOverAndKnobsThatDiffer)
{
    TTimeline T;
    T.Run = 7;
    const TRunKnobs Blocking{TJJMgtParams{3, 12, 5, 0}, 0, TJJHandOverMode::hmBlocking, true};
    TRunKnobs Posted = Blocking;
    Posted.HandOver = TJJHandOverMode::hmPosted;
    TRunKnobs MoreUnits = Blocking;
    MoreUnits.Params.Units = 40;
    TRunKnobs SlowUi = Blocking;
    SlowUi.UiMs = 9;
    struct TCase {
        const char* Name;
        TRunKnobs Own, Other;
        bool Previous;
        QString Says;
        bool Knobs;   // whether the knobs' words follow
    };
    const TCase Cases[] = {
        {"previous, blocking, same knobs", Blocking, Posted, true, QStringLiteral("Previous run: run 7, blocking hand-over"), false},
        {"current, posted, same knobs", Posted, Blocking, false, QStringLiteral("This run: run 7, posted hand-over"), false},
        {"other units", MoreUnits, Blocking, false, QStringLiteral("40 units"), true},
        {"other UI time", SlowUi, Blocking, true, QStringLiteral("UI 9 ms per line"), true},
        {"knobs not known", TRunKnobs{}, Blocking, true, QStringLiteral("Previous run: run 7"), false},
    };
    for (const TCase& C : Cases) {
        const QString Head = TRunPair::Head(T, C.Own, C.Other, C.Previous);
        EXPECT_TRUE(Head.contains(C.Says)) << C.Name << ": " << Head.toStdString();
        EXPECT_EQ(Head.contains(QStringLiteral("workers")), C.Knobs) << C.Name << ": " << Head.toStdString();
        EXPECT_EQ(Head.contains(QStringLiteral("hand-over")), C.Own.Known) << C.Name << ": " << Head.toStdString();
    }
}

// The x of the moment ANs after the start of ATimeline's run in ALayout.
double XAfterStart(const TTimelineLayout& ALayout, const TTimeline& ATimeline, std::int64_t ANs)
{
    return ALayout.Axis.X(ATimeline.Start + ANs);
}

TEST_F(TForm1Test, CompareDrawsTheRunBeforeAboveOnOneAxis)
{
    SetKnobs({3, 12, 5, 0});
    auto& HandOver = Find<QComboBox>("KnobHandOver");
    auto& Compare = Find<QCheckBox>("RunCompare");
    EXPECT_FALSE(Compare.isChecked()) << "off by default";
    HandOver.setCurrentIndex(0);
    ASSERT_TRUE(RunToTimeline()) << "the first run's timeline";
    const std::uint32_t First = RunView().Timeline().Run;
    Compare.click();
    EXPECT_FALSE(RunView().Comparing()) << "nothing to compare with yet";
    Compare.click();
    HandOver.setCurrentIndex(1);
    SetKnobs({3, 12, 5, 20});
    ASSERT_TRUE(RunToTimeline()) << "the second run's timeline";
    const TTimeline& Cur = RunView().Timeline();
    const TTimeline& Prev = RunView().PreviousTimeline();
    ASSERT_EQ(Prev.Run, First) << "the run before is kept";
    ASSERT_GT(Cur.Run, First);
    QWidget& Canvas = *RunView().Canvas();

    // Off: the current run alone, over the whole canvas, as before.
    EXPECT_FALSE(RunView().Comparing());
    EXPECT_EQ(RunView().Layout().Area, QRectF(Canvas.rect()));
    EXPECT_EQ(RunView().View(), TTimeView::Whole(Cur));

    Compare.click();
    ASSERT_TRUE(RunView().Comparing());
    const std::int64_t Longer = std::max(TTimeView::Whole(Cur).Span(), TTimeView::Whole(Prev).Span());
    EXPECT_EQ(RunView().View().Span(), Longer) << "the axis as long as the longer run";
    // The same moment after each run's start at the same x, before and
    // after zooming and panning, which move both.
    const auto SameAxis = [&](const char* AWhen) {
        const TTimelineLayout P = RunView().PreviousLayout(), C = RunView().Layout();
        EXPECT_LE(P.Plot.bottom(), C.Plot.top()) << AWhen << ": the previous run above";
        EXPECT_EQ(P.Axis.Span, C.Axis.Span) << AWhen;
        for (const double Share : {0.1, 0.5, 0.9}) {
            const auto T = (C.Axis.From - Cur.Start) + static_cast<std::int64_t>(Share * static_cast<double>(C.Axis.Span));
            EXPECT_NEAR(XAfterStart(P, Prev, T), XAfterStart(C, Cur, T), 0.5) << AWhen << ", at " << Share;
        }
    };
    SameAxis("fitted");
    const auto Key = [&](int AKey) {
        QKeyEvent E(QEvent::KeyPress, AKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&Canvas, &E);
    };
    const std::int64_t Fitted = RunView().View().Span();
    Key(Qt::Key_Plus);
    Key(Qt::Key_Right);
    EXPECT_LT(RunView().PreviousLayout().Axis.Span, Fitted) << "zoom moves the previous run too";
    SameAxis("zoomed and panned");
    Find<QPushButton>("RunFit").click();
    EXPECT_EQ(RunView().View().Span(), Longer) << "Fit shows the pair";

    // A screen reader hears both runs: their headers and their summaries.
    const TSpoken Said = Spoken(Form(), Canvas);
    for (const QString& Part : {TRunSummaryView::Sentence(Prev.Numbers), TRunSummaryView::Sentence(Cur.Numbers),
                                QStringLiteral("blocking hand-over"), QStringLiteral("posted hand-over")})
        EXPECT_TRUE(Said.Description.contains(Part)) << Part.toStdString() << " missing from "
                                                    << Said.Description.toStdString();

    // A tooltip and a click over the previous run's picture answer with its spans.
    const std::int32_t Work = FirstSpan(Prev, [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skWork && !S.Failed; });
    ASSERT_GE(Work, 0);
    const TJJSpan& S = Prev.Spans[static_cast<std::size_t>(Work)];
    RunView().SetView(TRunPair::Aligned(Around(Prev, Work), Prev, Cur));
    const TTimelineLayout P = RunView().PreviousLayout();
    const QPoint At = QPointF(P.Axis.X((S.Begin + S.End) / 2), P.Middle(RowOfLane(S.Lane))).toPoint();
    QHelpEvent Help(QEvent::ToolTip, At, Canvas.mapToGlobal(At));
    QCoreApplication::sendEvent(&Canvas, &Help);
    const std::string Tip = QToolTip::text().toStdString();
    EXPECT_NE(Tip.find("Index " + std::to_string(S.Unit)), std::string::npos) << Tip;
    QToolTip::hideText();
    for (const auto Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent E(Type, QPointF(At), Canvas.mapToGlobal(QPointF(At)), Qt::LeftButton,
                      Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Canvas, &E);
    }
    EXPECT_EQ(RunView().Paired(0).Marks.Selected, Work) << "the click picked the previous run's span";
    EXPECT_EQ(RunView().Selected(), -1);

    // A third run, much shorter than the second: only the one before it is
    // kept, and the pair's axis, set as the run ends, is the second's.
    const std::uint32_t Second = Cur.Run;
    SetKnobs({3, 3, 5, 0});
    Button().click();
    EXPECT_TRUE(RunView().Live());
    EXPECT_FALSE(RunView().Comparing()) << "a live run shows live, not the pair";
    ASSERT_TRUE(PumpUntil([&] { return !RunView().Live() && Button().isEnabled(); })) << "the third run's timeline";
    EXPECT_TRUE(RunView().Comparing()) << "the pair again once the run is over";
    EXPECT_EQ(RunView().PreviousTimeline().Run, Second);
    const std::int64_t Both = std::max(TTimeView::Whole(RunView().Timeline()).Span(),
                                       TTimeView::Whole(RunView().PreviousTimeline()).Span());
    EXPECT_EQ(RunView().View().Span(), Both) << "a run that ends while comparing shows the pair whole";

    // Off again: one run over the whole canvas, its own view.
    Compare.click();
    EXPECT_FALSE(RunView().Comparing());
    EXPECT_EQ(RunView().Layout().Area, QRectF(Canvas.rect()));
    EXPECT_EQ(RunView().View(), TTimeView::Whole(RunView().Timeline()));
    EXPECT_FALSE(Spoken(Form(), Canvas).Description.contains(QStringLiteral("Previous run")));
}

}  // namespace
