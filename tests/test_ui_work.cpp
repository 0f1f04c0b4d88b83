// What holds up a wait, and the UI thread's own work, in the window: the
// hovered wait's tooltip, the saved SVG's titles and the screen reader's
// row name the chain; the UI row shows the window's own work of the run.

#include <QXmlStreamReader>

#include "WindowFixture.h"
#include "ui/uTimelinePaint.h"
#include "ui/uUiWork.h"

namespace {

using namespace testutil;

// A lock wait of one worker at a moment when another held the lock and
// waited for the UI thread, which showed that holder's line: the wait, the
// moment, the holder's lane and unit and the line.
struct TBlockedWait {
    std::int32_t Wait = -1;
    std::int64_t At = 0;
    std::int32_t Holder = 0, HolderUnit = -1, Line = -1;
};

// Found from the spans alone: each closure that showed a worker's line, at
// its middle, against every other worker's lock waits.
TBlockedWait FindBlockedWait(const TTimeline& AT)
{
    for (std::size_t R = 0; R < AT.Spans.size(); ++R) {
        const TJJSpan& Run = AT.Spans[R];
        const std::int32_t Served = AT.Story.Served[R];
        if (Run.Kind != TJJSpanKind::skUiRun || Served <= 0 || Run.Line() < 0)
            continue;
        const std::int64_t Mid = Run.Begin + (Run.End - Run.Begin) / 2;
        const std::int32_t Hold = AT.Story.HoldAt(Mid);
        if (Hold < 0 || AT.Story.Holds[static_cast<std::size_t>(Hold)].Lane != Served)
            continue;
        for (std::size_t W = 0; W < AT.Spans.size(); ++W) {
            const TJJSpan& S = AT.Spans[W];
            if (S.Kind == TJJSpanKind::skLockWait && S.Lane != Served && S.Begin < Mid && Mid < S.End) {
                const TJJSpan& H = AT.Spans[static_cast<std::size_t>(AT.Story.Holds[static_cast<std::size_t>(Hold)].Span)];
                return {static_cast<std::int32_t>(W), Mid, Served, H.UnitIndex(), Run.Line()};
            }
        }
    }
    return {};
}

// The chain's words as a user reads them, from the found wait.
std::string ExpectedChain(const TTimeline& AT, const TBlockedWait& AB)
{
    const std::int32_t Waiter = AT.Spans[static_cast<std::size_t>(AB.Wait)].Lane;
    std::string Held = "held by worker " + std::to_string(AB.Holder);
    if (AB.HolderUnit >= 0)
        Held += " (unit " + std::to_string(AB.HolderUnit) + ")";
    return "worker " + std::to_string(Waiter) + " waits for the lock ← " + Held +
           " ← waiting for the UI thread ← showing line " + std::to_string(AB.Line) + " (worker " +
           std::to_string(AB.Holder) + ")";
}

// A slow window: every line keeps the UI thread 5 ms while its worker
// holds the lock, so the others queue behind it.
constexpr int CSlowUiMs = 5;
const TJJMgtParams CSlowRun{4, 24, 0, 5, 0};

// Hovering a worker's wait for the lock, at a moment its holder waited for
// the UI thread to show its line, ends the tooltip with that whole chain.
TEST_F(TForm1Test, HoveringAWaitNamesTheChainThatHoldsItUp)
{
    SetKnobs(CSlowRun, CSlowUiMs);
    ASSERT_TRUE(RunToTimeline());
    const TTimeline& T = RunView().Timeline();
    const TBlockedWait B = FindBlockedWait(T);
    ASSERT_GE(B.Wait, 0) << "no worker waited for the lock while the UI thread showed another's line";
    const TJJSpan& W = T.Spans[static_cast<std::size_t>(B.Wait)];
    // Zoomed so that a pixel is a small part of the closure around the moment.
    RunView().SetView(TTimeView{B.At - 2'000'000, B.At + 2'000'000}.Panned(0, TTimeView::Whole(T)));
    const TTimelineLayout L = RunView().Layout();
    const QPoint At = QPointF(L.Axis.X(B.At), L.Middle(RowOfLane(W.Lane))).toPoint();
    ASSERT_EQ(HitTest(L, T, At), B.Wait) << "the point is not on the wait";
    QWidget& Canvas = *RunView().Canvas();
    QHelpEvent Help(QEvent::ToolTip, At, Canvas.mapToGlobal(At));
    QCoreApplication::sendEvent(&Canvas, &Help);
    const std::string Tip = QToolTip::text().toStdString();
    QToolTip::hideText();
    const std::string Chain = ExpectedChain(T, B);
    EXPECT_NE(Tip.find(Chain), std::string::npos) << Chain << "\nmissing from:\n" << Tip;
    EXPECT_EQ(Tip.substr(Tip.rfind('\n') + 1), Chain) << "the chain is the tooltip's last line";
}

// The saved SVG carries each wide enough wait's words, chain included, as
// the title a viewer shows on hover, and stays well-formed.
TEST_F(TForm1Test, TheSavedSvgTitlesItsWaitsWithTheirChains)
{
    SetKnobs(CSlowRun, CSlowUiMs);
    ASSERT_TRUE(RunToTimeline());
    const QString Path = QString::fromStdString(testing::TempDir()) + QStringLiteral("jjdemo-chains.svg");
    QString Error;
    ASSERT_TRUE(RunView().SaveSvg(Path, Error)) << Error.toStdString();
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    QXmlStreamReader Xml(&File);
    std::vector<QString> Titles;
    while (!Xml.atEnd())
        if (Xml.readNext() == QXmlStreamReader::StartElement && Xml.name() == QLatin1String("title"))
            Titles.push_back(Xml.readElementText());
    ASSERT_FALSE(Xml.hasError()) << Xml.errorString().toStdString();
    const auto Has = [&](const QString& AText) {
        return std::any_of(Titles.begin(), Titles.end(), [&](const QString& T) { return T.contains(AText); });
    };
    EXPECT_TRUE(Has(QStringLiteral(" waits for the lock ← held by worker "))) << "no lock wait's chain";
    EXPECT_TRUE(Has(QStringLiteral(" waits for the UI thread ← "))) << "no UI wait's chain";
}

// A screen reader hears the selected wait's chain in its row's description.
TEST_F(TForm1Test, TheSelectedWaitsChainIsInItsRowsDescription)
{
    SetKnobs(CSlowRun, CSlowUiMs);
    ASSERT_TRUE(RunToTimeline());
    const TTimeline& T = RunView().Timeline();
    const TBlockedWait B = FindBlockedWait(T);
    ASSERT_GE(B.Wait, 0) << "no worker waited for the lock while the UI thread showed another's line";
    RunView().Select(B.Wait);
    QAccessibleInterface* Canvas = QAccessible::queryAccessibleInterface(RunView().Canvas());
    ASSERT_NE(Canvas, nullptr);
    const std::int32_t Row = RowOfLane(T.Spans[static_cast<std::size_t>(B.Wait)].Lane);
    QAccessibleInterface* RowItem = Canvas->child(Row);
    ASSERT_NE(RowItem, nullptr);
    const std::string Said = RowItem->text(QAccessible::Description).toStdString();
    const std::string Waiter = "worker " + std::to_string(Row - 1) + " waits for the lock ← ";
    EXPECT_NE(Said.find(Waiter), std::string::npos) << Waiter << "\nmissing from:\n" << Said;
    RunView().Select(-1);
    EXPECT_EQ(RowItem->text(QAccessible::Description).toStdString().find(Waiter), std::string::npos)
        << "the chain stays after the selection is gone";
}

// After a run in which the window repainted (the live view does, many
// times a second), the UI row has the window's own work: painting among
// it, apart from the closures, drawn in its own ink and named on hover.
TEST_F(TForm1Test, TheUiRowShowsTheWindowsOwnWorkOfTheRun)
{
    SetKnobs({3, 20, 0, 5, 0});
    ASSERT_TRUE(RunToTimeline());
    const TTimeline& T = RunView().Timeline();
    std::int32_t Paint = -1;
    std::int64_t Longest = 0;
    for (std::size_t I = 0; I < T.Spans.size(); ++I) {
        const TJJSpan& S = T.Spans[I];
        if (S.Kind != TJJSpanKind::skUiOwn)
            continue;
        EXPECT_EQ(S.Lane, 0);
        for (const TJJSpan& R : T.Spans)
            if (R.Kind == TJJSpanKind::skUiRun) {
                EXPECT_TRUE(S.End <= R.Begin || S.Begin >= R.End) << "own work over a closure at " << S.Begin;
            }
        if (S.Work() == TJJUiWork::uwPaint && S.End - S.Begin > Longest) {
            Longest = S.End - S.Begin;
            Paint = static_cast<std::int32_t>(I);
        }
    }
    ASSERT_GE(Paint, 0) << "no painting recorded on the UI thread during the run";

    // Drawn: the own work's ink on the UI row where the paint was.
    const TTimeView View = Around(T, Paint);
    QImage Image(TRunView::CExportSize, QImage::Format_ARGB32);
    {
        QPainter P(&Image);
        PaintTimeline(P, QRectF(QPointF(0, 0), QSizeF(TRunView::CExportSize)), T, View);
    }
    const TTimelineLayout L =
        TTimelineLayout::Of(QFontMetricsF(QApplication::font(), &Image), QRectF(QPointF(0, 0), QSizeF(TRunView::CExportSize)), T, View);
    const TJJSpan& S = T.Spans[static_cast<std::size_t>(Paint)];
    const QRectF Row = L.Row(CUiRow);
    int Inked = 0;
    for (double X = L.Axis.X(S.Begin) + 1; X < L.Axis.X(S.End) - 1; X += 1)
        for (double Y = Row.top(); Y < Row.bottom(); Y += 1) {
            const QColor C = Image.pixelColor(QPointF(X, Y).toPoint());
            Inked += C == timeline_ink::CUiOwn || C == timeline_ink::CUiOwnHatch;
        }
    EXPECT_GT(Inked, 0) << "the paint is not drawn in the own work's ink";

    // Named on hover.
    RunView().SetView(View);
    const TTimelineLayout On = RunView().Layout();
    const QPoint At = QPointF(On.Axis.X(S.Begin + (S.End - S.Begin) / 2), On.Middle(CUiRow)).toPoint();
    QWidget& Canvas = *RunView().Canvas();
    QHelpEvent Help(QEvent::ToolTip, At, Canvas.mapToGlobal(At));
    QCoreApplication::sendEvent(&Canvas, &Help);
    const std::string Tip = QToolTip::text().toStdString();
    QToolTip::hideText();
    EXPECT_NE(Tip.find("UI thread: painting the window"), std::string::npos) << Tip;
}

// Without a recorder attached the application times nothing: a plain
// window's events cost it no more than a look.
TEST_F(TForm1Test, EventsAreTimedOnlyForTheAttachedRecorder)
{
    auto Mine = std::make_shared<TJJRecorder>(1);
    auto Other = std::make_shared<TJJRecorder>(1);
    TTimedApplication::Attach(Mine);
    Form().repaint();   // a paint delivered now, well over 20 µs with the whole window
    TTimedApplication::Attach(nullptr);
    Form().repaint();
    const auto OwnOf = [](TJJRecorder& R) {
        const TJJTrace Taken = R.Take();
        return std::count_if(Taken.Spans.begin(), Taken.Spans.end(),
                             [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skUiOwn; });
    };
    EXPECT_GT(OwnOf(*Mine), 0) << "the repaint was not timed";
    EXPECT_EQ(OwnOf(*Other), 0);
    TTimedApplication::Attach(Mine);
    TTimedApplication::Attach(Other);
    Form().repaint();
    EXPECT_EQ(OwnOf(*Mine), 0) << "timed into a recorder no longer attached";
    EXPECT_GT(OwnOf(*Other), 0);
}

// Serving a stream of hand-overs is not the window's own work: the UI
// thread's wait for a burst's next request, between the closures, is not
// recorded as its own work. A worker hands over lines 100 µs apart, each
// closure marked as the front end marks a line's; nothing else happens, so
// the own work recorded meanwhile must stay far below the gaps' total.
TEST(UiWork, TheWaitsBetweenABurstsClosuresAreNotOwnWork)
{
    constexpr int CLines = 60;
    constexpr auto CGap = std::chrono::microseconds(100);
    auto Recorder = std::make_shared<TJJRecorder>(1);
    TTimedApplication::Attach(Recorder);
    TPumpedThreads Workers;
    Workers.Start([&] {
        for (int I = 0; I < CLines; ++I) {
            plat::TThread::Synchronize([&] {
                Recorder->UiBegin();
                Recorder->UiEnd();
            });
            std::this_thread::sleep_for(CGap);
        }
    });
    const bool Joined = Workers.Join();
    TTimedApplication::Attach(nullptr);
    ASSERT_TRUE(Joined) << "the hand-overs hung";
    const TJJTrace Taken = Recorder->Take();
    std::int64_t Own = 0;
    int Closures = 0;
    for (const TJJSpan& S : Taken.Spans) {
        if (S.Kind == TJJSpanKind::skUiOwn)
            Own += S.End - S.Begin;
        Closures += S.Kind == TJJSpanKind::skUiRun;
    }
    EXPECT_EQ(Closures, CLines);
    // The gaps add up to at least CLines × CGap; a tenth of that is room
    // for the loop's own events around the stream.
    const std::int64_t Gaps = CLines * std::chrono::nanoseconds(CGap).count();
    EXPECT_LT(Own, Gaps / 10) << "the waits between closures were recorded as the UI thread's own work";
}

}  // namespace
