// The timeline drawn from spans, without a window: its counts, axis, zoom,
// hit-testing, arrows and labels on a recorded run and on planted spans,
// and the live trail's bins.

#include "WindowFixture.h"

#include "ui/uRunSummaryView.h"

namespace {

using namespace std::chrono_literals;
using namespace testutil;

// A span of run 1, for a timeline planted by hand.
TJJSpan PlantedSpan(std::int32_t ALane, TJJSpanKind AKind, std::int64_t ABegin, std::int64_t AEnd,
                    std::int32_t AUnit = -1, bool AFailed = false)
{
    TJJSpan S;
    S.Lane = ALane;
    S.Run = 1;
    S.Kind = AKind;
    S.Begin = ABegin;
    S.End = AEnd;
    S.Unit = AUnit;
    S.Failed = AFailed;
    return S;
}

// The summary's counts are the coordinator's, as it ended the latest run,
// whatever the spans hold: here a wind-down request that began waiting
// while the last unit was being reported and took the lock after the end.
TEST(Timeline, TakesItsCountsFromTheCoordinatorsRecordOfTheRun)
{
    TJJTrace Trace;
    Trace.Workers = 2;
    const auto Add = [&](std::int32_t ALane, TJJSpanKind AKind, std::int64_t ABegin, std::int64_t AEnd) {
        Trace.Spans.push_back(PlantedSpan(ALane, AKind, ABegin, AEnd));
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

// The window's font, and a larger one: the pictures' labels must fit both.
constexpr int CDesignPoints = 8, CLargePoints = 11;

// Calls AEach(Metrics, PointSize, Size) in English and in Chinese, with the
// window's font and a larger one, for each of ASizes, each inside its own
// SCOPED_TRACE; puts the system's language back after.
template <class TEach>
void AcrossLanguagesFontsAndSizes(std::initializer_list<QSizeF> ASizes, TEach AEach)
{
    for (const char* Locale : {"C", "zh_CN"}) {
        SCOPED_TRACE(Locale);
        InstallTranslation(QLocale(QString::fromLatin1(Locale)));
        for (const int Points : {CDesignPoints, CLargePoints}) {
            SCOPED_TRACE(testing::Message() << Points << " pt");
            QFont Font = QApplication::font();
            Font.setPointSize(Points);
            const QFontMetricsF Metrics(Font);
            for (const QSizeF& Size : ASizes) {
                SCOPED_TRACE(testing::Message() << Size.width() << "×" << Size.height());
                AEach(Metrics, Points, Size);
            }
        }
    }
    InstallTranslation(QLocale::system());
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
    AcrossLanguagesFontsAndSizes(
        {QSizeF(TRunView::CExportSize), {350, 560}, {1280, 1000}},
        [&](const QFontMetricsF& Metrics, int Points, const QSizeF& Size) {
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
                // The run's summary below the legend: its names, words
                // and sentence whole and apart, each bar beside its name.
                const TSummaryLayout Summary = SummaryOf(Metrics, L, T);
                // Its rows, unless the timeline's rows would be left too little room.
                ASSERT_EQ(Summary.Bars.size(), L.SummaryRows ? static_cast<std::size_t>(T.Workers) : 0u);
                if (Size.height() >= 1000 || (Size.height() >= 520 && Points == CDesignPoints)) {
                    EXPECT_TRUE(L.SummaryRows) << "room for the summary's rows";
                }
                if (L.SummaryRows) {
                    EXPECT_GE(L.Plot.height(), L.Rows * L.Line) << "the timeline's rows a line each at least";
                }
                std::vector<TPlacedText> Words = Summary.Texts;
                for (const TSummaryBar& B : Summary.Bars) {
                    EXPECT_TRUE(Area.contains(B.Bar)) << "worker " << B.Worker + 1 << "'s bar is cut";
                    EXPECT_GT(B.Bar.width(), L.Plot.width() / 2) << "worker " << B.Worker + 1 << "'s bar";
                    if (!B.Label.Text.isEmpty()) {
                        Words.push_back(B.Label);
                        EXPECT_LE(B.Label.Rect.right(), B.Bar.left()) << "worker " << B.Worker + 1;
                    }
                }
                Inside(Area, Words, "summary");
                Apart(Words, "summary");
                for (const TPlacedText& W : Words)
                    EXPECT_GE(W.Rect.top(), L.Legend.bottom()) << "'" << W.Text.toStdString() << "' on the legend";
                EXPECT_FALSE(Summary.Texts.back().Text.isEmpty()) << "the sentence";
            }
        });
}

// A layout lays out its legend and its run summary once, from the top, and
// keeps them moved to where they go, for the painting: what it keeps must
// be what laying them out again in their place gives, texts, rects and
// wrapping alike, whether the summary has its full rows, thin ones or its
// sentence alone, and whether its texts are broken into lines.
TEST(TimelineLabels, KeptLegendAndSummaryAreWhatLayingThemOutInPlaceGives)
{
    const TTimeline& T = RecordedRun().Timeline;
    const auto Near = [](const QRectF& A, const QRectF& B) {
        constexpr double CTolerancePx = 1e-6;
        return std::abs(A.left() - B.left()) < CTolerancePx && std::abs(A.top() - B.top()) < CTolerancePx &&
               std::abs(A.width() - B.width()) < CTolerancePx && std::abs(A.height() - B.height()) < CTolerancePx;
    };
    const auto SameText = [&](const TPlacedText& AKept, const TPlacedText& AFresh, const std::string& AWhat) {
        EXPECT_EQ(AKept.Text.toStdString(), AFresh.Text.toStdString()) << AWhat;
        EXPECT_EQ(AKept.Wrap, AFresh.Wrap) << AWhat;
        EXPECT_TRUE(Near(AKept.Rect, AFresh.Rect)) << AWhat << ": kept at " << AKept.Rect.top() << ", laid out at "
                                                   << AFresh.Rect.top();
    };
    bool FullRows = false, ThinRows = false, SentenceOnly = false, Wrapped = false;
    AcrossLanguagesFontsAndSizes(
        {QSizeF(TRunView::CExportSize), {350, 560}, {1280, 1000}, {900, 300}, {700, 200}, {180, 700}},
        [&](const QFontMetricsF& Metrics, int /*Points*/, const QSizeF& Size) {
            const TTimelineLayout L = TTimelineLayout::Of(Metrics, QRectF(QPointF(10, 20), Size), T, TTimeView::Whole(T));
            ASSERT_TRUE(L.LegendItems && L.SummaryLayout) << "a layout made by Of keeps both";

            const std::vector<TLegendItem> Legend = TLegend::Items(Metrics, L.Legend, TLegendKind::lkTimeline);
            ASSERT_EQ(L.LegendItems->size(), Legend.size());
            for (std::size_t I = 0; I < Legend.size(); ++I) {
                const TLegendItem& Kept = (*L.LegendItems)[I];
                EXPECT_EQ(Kept.Key, Legend[I].Key);
                EXPECT_TRUE(Near(Kept.Swatch, Legend[I].Swatch)) << "key " << I << "'s swatch";
                SameText(Kept.Label, Legend[I].Label, "key " + std::to_string(I));
                Wrapped = Wrapped || Kept.Label.Wrap;
            }

            const TSummaryLayout& Kept = *L.SummaryLayout;
            const TSummaryLayout Fresh =
                TSummaryLayout::Of(Metrics, L.Summary, L.LabelWidth, L.SummaryBars, T.Numbers, L.SummaryRows);
            EXPECT_TRUE(Near(Kept.Area, Fresh.Area)) << "the summary's area";
            ASSERT_EQ(Kept.Texts.size(), Fresh.Texts.size());
            for (std::size_t I = 0; I < Fresh.Texts.size(); ++I) {
                SameText(Kept.Texts[I], Fresh.Texts[I], "summary text " + std::to_string(I));
                Wrapped = Wrapped || Kept.Texts[I].Wrap;
            }
            ASSERT_EQ(Kept.Bars.size(), Fresh.Bars.size());
            for (std::size_t B = 0; B < Fresh.Bars.size(); ++B) {
                const std::string Bar = "worker " + std::to_string(B + 1) + "'s bar";
                EXPECT_EQ(Kept.Bars[B].Worker, Fresh.Bars[B].Worker);
                EXPECT_TRUE(Near(Kept.Bars[B].Swatch, Fresh.Bars[B].Swatch)) << Bar << ": swatch";
                EXPECT_TRUE(Near(Kept.Bars[B].Bar, Fresh.Bars[B].Bar)) << Bar;
                SameText(Kept.Bars[B].Label, Fresh.Bars[B].Label, Bar + ": name");
                for (std::size_t P = 0; P < CShareParts; ++P)
                    EXPECT_TRUE(Near(Kept.Bars[B].Parts[P], Fresh.Bars[B].Parts[P])) << Bar << ": part " << P;
            }
            // The painting's own call gives the kept one.
            EXPECT_TRUE(Near(SummaryOf(Metrics, L, T).Area, Fresh.Area));
            FullRows = FullRows || (!Kept.Bars.empty() && !Kept.Bars.front().Label.Text.isEmpty());
            ThinRows = ThinRows || (!Kept.Bars.empty() && Kept.Bars.front().Label.Text.isEmpty());
            SentenceOnly = SentenceOnly || !L.SummaryRows;
        });
    EXPECT_TRUE(FullRows && ThinRows && SentenceOnly && Wrapped)
        << "the sizes must reach every form: named rows " << FullRows << ", thin rows " << ThinRows
        << ", the sentence alone " << SentenceOnly << ", texts broken into lines " << Wrapped;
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
        Trace.Spans.push_back(PlantedSpan(ALane, AKind, ABegin, AEnd, AUnit, AFailed));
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
        return PlantedSpan(ALane, AKind, ABegin, AEnd, -1, AFailed);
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

}  // namespace
