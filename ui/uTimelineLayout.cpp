#include "ui/uTimelineLayout.h"

#include "ui/uLegend.h"
#include "ui/uRunSummaryView.h"
#include "ui/uTimelineGeometry.h"
#include "ui/uTimelinePaint.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>

using namespace timeline_geometry;
using namespace timeline_ink;

// ---- Layout -----------------------------------------------------------------

namespace {

double NiceStep(double ARange, int ATicks)
{
    const double Raw = ARange / std::max(1, ATicks);
    const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
    for (const double M : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (Raw <= M * Power)
            return M * Power;
    return 10 * Power;
}

// A tick's label: seconds for coarse steps, milliseconds with as many
// decimals as the step needs for fine ones.
QString TickText(double ASeconds, double AStep)
{
    const bool Seconds = AStep >= 0.1;
    const double Step = Seconds ? AStep : AStep * 1000;
    // As many decimals as the step has.
    int Digits = 0;
    for (double Scaled = Step; Digits < 6 && std::abs(Scaled - std::round(Scaled)) > 1e-6 * std::max(1.0, Scaled);
         Scaled *= 10)
        ++Digits;
    return Seconds ? QString::number(ASeconds, 'f', Digits) + QStringLiteral(" s")
                   : QString::number(ASeconds * 1000, 'f', Digits) + QStringLiteral(" ms");
}

// A length in ms as typed: up to three decimals, none trailing.
QString MsText(std::int64_t ANs)
{
    QString Text = QString::number(static_cast<double>(ANs) / 1e6, 'f', 3);
    while (Text.endsWith(QLatin1Char('0')))
        Text.chop(1);
    if (Text.endsWith(QLatin1Char('.')))
        Text.chop(1);
    return Text + QStringLiteral(" ms");
}

// The header's texts: the summary and, unless the whole run is shown as it
// is, the part shown.
std::pair<QString, QString> HeaderTexts(const TTimeline& AT, const TTimeView& AView, std::int64_t AAskedTo)
{
    const QString Summary = AT.Summary();
    if (AT.Empty() || (AView == TTimeView::Whole(AT) && AAskedTo < 0))
        return {Summary, QString()};
    // As precise as ticks a tenth of the view apart.
    const double Step = NiceStep(static_cast<double>(AView.Span()) / 1e9, 10);
    const QString From = TickText(static_cast<double>(AView.From - AT.Start) / 1e9, Step);
    const QString To = TickText(static_cast<double>(AView.To - AT.Start) / 1e9, Step);
    if (AAskedTo > AView.To)
        return {Summary, TTimeline::tr("shown %1 – %2: the run ended before %3").arg(From, To, MsText(AAskedTo - AT.Start))};
    return {Summary, TTimeline::tr("shown %1 – %2").arg(From, To)};
}

// One line of ALeft..+AWidth at AY, broken into more when it is wider.
TPlacedText HeaderLine(const QFontMetricsF& AMetrics, double ALeft, double AY, double AWidth, const QString& AText)
{
    TPlacedText Result;
    Result.Text = AText;
    const double Advance = AMetrics.horizontalAdvance(AText);
    if (Advance <= AWidth) {
        Result.Rect = QRectF(ALeft, AY, Advance, AMetrics.height());
        return Result;
    }
    const QRectF Bound = AMetrics.boundingRect(QRectF(ALeft, AY, AWidth, 1e6),
                                               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, AText);
    Result.Rect = QRectF(ALeft, AY, AWidth, std::max(AMetrics.height(), Bound.height()));
    Result.Wrap = true;
    return Result;
}

// The ticks at AStep seconds, labelled, each label whole inside the picture;
// false when two labels come closer than CTickGapLines.
bool PlaceTicks(const QFontMetricsF& AMetrics, const TTimelineLayout& AL, const TTimeline& AT, double AStep,
                std::vector<TTick>& ATicks)
{
    ATicks.clear();
    const double Secs = static_cast<double>(AL.Axis.Span) / 1e9;
    const double From = static_cast<double>(AL.Axis.From - AT.Start) / 1e9;
    const double Left = AL.Area.left() + AL.Pad, Right = AL.Area.right() - AL.Pad;
    bool Apart = true;
    for (auto K = static_cast<std::int64_t>(std::ceil(From / AStep - 1e-9));; ++K) {
        const double T = static_cast<double>(K) * AStep;
        if (T > From + Secs + 1e-12)
            break;
        TTick Tick;
        Tick.X = AL.Axis.X(AT.Start + static_cast<std::int64_t>(std::llround(T * 1e9)));
        Tick.Label.Text = TickText(T, AStep);
        const double W = AMetrics.horizontalAdvance(Tick.Label.Text);
        const double L0 = std::clamp(Tick.X - W / 2, Left, std::max(Left, Right - W));
        Tick.Label.Rect = QRectF(L0, AL.Plot.bottom() + 2, W, AL.Line);
        // Too close to the label before: the one pushed in from an edge of
        // the picture gives way; two in their places mean a step too fine.
        const bool Pushed = std::abs(L0 - (Tick.X - W / 2)) > 0.5;
        const auto Last = std::find_if(ATicks.rbegin(), ATicks.rend(), [](const TTick& A) { return !A.Label.Text.isEmpty(); });
        if (Last != ATicks.rend() && L0 < Last->Label.Rect.right() + AL.Line * CTickGapLines) {
            const bool LastPushed = std::abs(Last->Label.Rect.center().x() - Last->X) > 0.5;
            if (LastPushed && !Pushed)
                Last->Label = {};
            else
                Tick.Label = {};
            Apart = Apart && (Pushed || LastPushed);
        }
        ATicks.push_back(Tick);
    }
    return Apart;
}

}  // namespace

TTimelineLayout TTimelineLayout::Of(const QFontMetricsF& AMetrics, const QRectF& ARect, const TTimeline& ATimeline,
                                    const TTimeView& AView, std::int64_t AAskedTo)
{
    TTimelineLayout L;
    L.Area = ARect;
    L.Line = AMetrics.height();
    L.Pad = std::round(L.Line * CPadLines);
    L.LabelWidth = std::max(AMetrics.horizontalAdvance(TTimeline::tr("worker %1").arg(888)),
                            AMetrics.horizontalAdvance(TTimeline::tr("UI thread"))) +
                   L.Line + L.Pad;
    // Above the rows: the header, then the end marker's label.
    const double Width = std::max(1.0, ARect.width() - 2 * L.Pad);
    const auto [Summary, Shown] = HeaderTexts(ATimeline, AView, AAskedTo);
    const QString Joined = Shown.isEmpty() ? Summary : Summary + QStringLiteral(" · ") + Shown;
    double Y = ARect.top() + L.Pad;
    for (const QString& Text : AMetrics.horizontalAdvance(Joined) <= Width || Shown.isEmpty()
                                   ? QStringList{Joined}
                                   : QStringList{Summary, Shown}) {
        L.Header.push_back(HeaderLine(AMetrics, ARect.left() + L.Pad, Y, Width, Text));
        Y = L.Header.back().Rect.bottom();
    }
    const double Top = Y + L.Line + L.Pad;
    // Below: the tick labels, the legend, then the run's summary, its
    // workers' rows thinner when they would take the rows' room.
    // Both are laid out here once, from the top, and moved to their place
    // below the rows once that is known.
    std::vector<TLegendItem> LegendItems = TLegend::Items(AMetrics, QRectF(0, 0, Width, 0), TLegendKind::lkTimeline);
    const double LegendHeight = TLegend::Height(LegendItems, 0);
    const QRectF SummaryArea(ARect.left() + L.Pad, 0, ARect.width() - 3 * L.Pad, 0);
    const std::int32_t Rows = std::max(0, ATimeline.Workers) + CFirstWorkerRow;
    const double BelowRows = ARect.bottom() - L.Pad - LegendHeight - 1.5 * L.Line - L.Pad;
    double SummaryHeight = 0;
    TSummaryLayout Placed;
    const auto SummaryTakes = [&] {
        Placed = TSummaryLayout::Of(AMetrics, SummaryArea, L.LabelWidth, L.SummaryBars, ATimeline.Numbers,
                                    L.SummaryRows);
        return Placed.Area.height() + L.Pad;
    };
    if (!ATimeline.Empty()) {
        L.SummaryBars = ARect.height() * CSummaryBarsShare;
        SummaryHeight = SummaryTakes();
        if (BelowRows - SummaryHeight - Top < Rows * L.Line) {
            L.SummaryBars = 0;   // as thin as they go
            SummaryHeight = SummaryTakes();
        }
        if (BelowRows - SummaryHeight - Top < Rows * L.Line) {
            L.SummaryRows = false;
            SummaryHeight = SummaryTakes();
        }
    }
    const double Bottom = BelowRows - SummaryHeight;
    L.Plot = QRectF(ARect.left() + L.Pad + L.LabelWidth, Top, ARect.width() - 3 * L.Pad - L.LabelWidth,
                    std::max(CMinPlotHeightPx, Bottom - Top));
    L.Rows = Rows;
    L.RowHeight = L.Plot.height() / L.Rows;
    L.Axis = {AView.From, std::max<std::int64_t>(1, AView.Span()), L.Plot.left(), std::max(1.0, L.Plot.width())};
    L.Legend = QRectF(ARect.left() + L.Pad, L.Plot.bottom() + 1.5 * L.Line, Width, LegendHeight);
    TLegend::Move(LegendItems, L.Legend.left(), L.Legend.top());
    L.LegendItems = std::make_shared<const std::vector<TLegendItem>>(std::move(LegendItems));
    if (!ATimeline.Empty()) {
        L.Summary = QRectF(SummaryArea.left(), L.Legend.bottom() + L.Pad, SummaryArea.width(), SummaryHeight - L.Pad);
        Placed.Move(L.Summary.top() - SummaryArea.top());
        L.SummaryLayout = std::make_shared<const TSummaryLayout>(std::move(Placed));
    }
    // Ticks CTickSpacingPx apart or so, their labels apart; where that
    // leaves fewer than two labels, finer ticks (down to CMinTickSpacingPx)
    // whose labels are still apart.
    const double Secs = static_cast<double>(L.Axis.Span) / 1e9;
    const double Preferred = NiceStep(Secs, std::max(2, static_cast<int>(L.Plot.width() / CTickSpacingPx)));
    const double Finest = Secs * CMinTickSpacingPx / L.Axis.Width;
    const auto Labelled = [&] {
        return std::count_if(L.Ticks.begin(), L.Ticks.end(), [](const TTick& T) { return !T.Label.Text.isEmpty(); });
    };
    std::vector<double> Steps;   // the nice steps from Finest up, ascending
    for (double Power = std::pow(10.0, std::floor(std::log10(Finest))); Power <= 10 * Secs; Power *= 10)
        for (const double M : {1.0, 2.0, 2.5, 5.0})
            if (M * Power >= Finest * (1 - 1e-9))
                Steps.push_back(M * Power);
    double Chosen = Preferred;
    for (const double Step : Steps)   // coarser from the preferred: the first readable
        if (Step >= Preferred * (1 - 1e-9) && PlaceTicks(AMetrics, L, ATimeline, Step, L.Ticks)) {
            Chosen = Step;
            break;
        }
    if (PlaceTicks(AMetrics, L, ATimeline, Chosen, L.Ticks) && Labelled() < 2)
        for (auto It = Steps.rbegin(); It != Steps.rend(); ++It)   // finer
            if (*It < Chosen * (1 - 1e-9) && PlaceTicks(AMetrics, L, ATimeline, *It, L.Ticks) && Labelled() >= 2) {
                Chosen = *It;
                break;
            }
    PlaceTicks(AMetrics, L, ATimeline, Chosen, L.Ticks);
    if (ATimeline.End >= AView.From && ATimeline.End <= AView.To && !ATimeline.Empty()) {
        const double Ex = L.Axis.X(ATimeline.End);
        TPlacedText& E = L.EndLabel;
        E.Text = TTimeline::tr("end");
        E.Ink = CEnd;
        const double W = AMetrics.horizontalAdvance(E.Text);
        // Left of the line, or right of it when the picture ends first.
        const double Left = Ex - W - 2 >= ARect.left() + L.Pad ? Ex - W - 2 : Ex + 2;
        E.Rect = QRectF(std::min(Left, ARect.right() - L.Pad - W), L.Plot.top() - L.Line - 2, W, L.Line);
    }
    return L;
}

std::int32_t TTimelineLayout::RowAt(double AY) const
{
    if (AY < Plot.top() || AY >= Plot.bottom() || RowHeight <= 0)
        return -1;
    return std::min(Rows - 1, static_cast<std::int32_t>((AY - Plot.top()) / RowHeight));
}

// ---- Hits and arrows ----------------------------------------------------------

std::int32_t HitTest(const TTimelineLayout& AL, const TTimeline& AT, const QPointF& APoint)
{
    const std::int32_t Row = AL.RowAt(APoint.y());
    if (Row < 0 || APoint.x() < AL.Plot.left() - CHitSlopPx || APoint.x() > AL.Plot.right() + CHitSlopPx)
        return -1;
    const double X = APoint.x();
    const double SlopNs = CHitSlopPx * static_cast<double>(AL.Axis.Span) / AL.Axis.Width;
    const std::int64_t T0 = AL.Axis.Time(X) - static_cast<std::int64_t>(SlopNs) - 1;
    const std::int64_t T1 = AL.Axis.Time(X) + static_cast<std::int64_t>(SlopNs) + 1;
    // Best by: distance from the drawn block, then depth.
    std::tuple<double, int> Best{std::numeric_limits<double>::max(), 0};
    std::int32_t Found = -1;
    const auto Consider = [&](std::int32_t ASpan, double AMinWidth, int ADepth) {
        const TJJSpan& S = AT.Spans[static_cast<std::size_t>(ASpan)];
        const double L = AL.Axis.X(S.Begin);
        const double R = std::max(L + AMinWidth, AL.Axis.X(S.End));
        const double Distance = X < L ? L - X : X > R ? X - R : 0;
        if (Distance > CHitSlopPx)
            return;
        const std::tuple<double, int> Key{Distance, ADepth};
        if (Key < Best) {
            Best = Key;
            Found = ASpan;
        }
    };
    if (Row == CLockRow) {
        auto It = std::lower_bound(AT.Story.Holds.begin(), AT.Story.Holds.end(), T0,
                                   [](const TJJHold& H, std::int64_t T) { return H.End < T; });
        for (; It != AT.Story.Holds.end() && It->Begin <= T1; ++It)
            Consider(It->Span, CMinBlockPx, 0);
        return Found;
    }
    const std::int32_t Lane = Row == CUiRow ? 0 : Row - 1;
    for (const std::int32_t I : AT.InRange(Lane, T0, T1)) {
        TShape Sh{};
        if (!Shape(AT.Spans[static_cast<std::size_t>(I)], Sh))
            continue;
        Consider(I, Sh.MinWidth, Sh.Depth);
    }
    return Found;
}

std::vector<TArrowLine> Arrows(const TTimelineLayout& AL, const TTimeline& AT)
{
    std::vector<TArrowLine> Result;
    const std::int64_t From = AL.Axis.From, To = AL.Axis.From + AL.Axis.Span;
    const double Head = ArrowHead(AL);
    const auto Line = [&](const TJJArrow& A) {
        const TJJSpan& Target = AT.Spans[static_cast<std::size_t>(A.To)];
        TArrowLine L;
        L.Kind = A.Kind;
        L.From = {AL.Axis.X(A.FromAt), AL.Middle(RowOfLane(A.FromLane))};
        L.To = {AL.Axis.X(Target.Begin + (Target.End - Target.Begin) / 2), AL.Middle(RowOfLane(A.ToLane))};
        // A gentle curve, so arrows between the same rows stay apart.
        L.Control = {(L.From.x() + L.To.x()) / 2, std::min(L.From.y(), L.To.y()) - Head};
        const std::int32_t Upper = std::min(RowOfLane(A.FromLane), RowOfLane(A.ToLane));
        const std::int32_t Lower = std::max(RowOfLane(A.FromLane), RowOfLane(A.ToLane));
        if (Lower - Upper >= 2) {
            L.FaintTop = AL.Row(Upper).bottom();
            L.FaintBottom = AL.Row(Lower).top();
        }
        return L;
    };
    const auto Shown = [&](const TJJArrow& A) { return A.FromAt <= To && A.ToAt >= From; };
    for (const TJJArrow& A : AT.Story.Retakes)
        if (Shown(A))
            Result.push_back(Line(A));
    if (AL.Axis.Span > CHandOffViewNs)
        return Result;
    // Each hand-off against its neighbours in time, in view or not: one
    // that starts closer than CHandOffSpacingPx to another cannot be told
    // apart from it.
    const auto& HandOffs = AT.Story.HandOffs;
    const double SpacingNs = CHandOffSpacingPx * static_cast<double>(AL.Axis.Span) / AL.Axis.Width;
    const auto Margin = static_cast<std::int64_t>(std::ceil(SpacingNs)) + 1;
    auto It = std::lower_bound(HandOffs.begin(), HandOffs.end(), From - Margin - AT.LongestHandOff,
                               [](const TJJArrow& A, std::int64_t T) { return A.FromAt < T; });
    const auto Apart = [&](auto AOne, auto AOther) {
        return std::abs(AL.Axis.X(AOne->FromAt) - AL.Axis.X(AOther->FromAt)) >= CHandOffSpacingPx;
    };
    for (; It != HandOffs.end() && It->FromAt <= To + Margin; ++It) {
        if (!Shown(*It))
            continue;
        if ((It != HandOffs.begin() && !Apart(It, std::prev(It))) ||
            (std::next(It) != HandOffs.end() && !Apart(It, std::next(It))))
            continue;
        Result.push_back(Line(*It));
    }
    return Result;
}

std::vector<TPlacedText> LockRowLabels(const QFontMetricsF& AMetrics, const TTimelineLayout& AL, const TTimeline& AT)
{
    std::vector<TPlacedText> Result;
    const double TextHeight = AMetrics.height();
    ForEachHoldBlock(AL, AT, [&](const QRectF& AWhole, const TJJHold& AHold) {
        // The part in view, which the label is centred on.
        const QRectF ABlock(QPointF(std::max(AWhole.left(), AL.Plot.left()), AWhole.top()),
                            QPointF(std::min(AWhole.right(), AL.Plot.right()), AWhole.bottom()));
        const std::int32_t Unit = AT.Spans[static_cast<std::size_t>(AHold.Span)].Unit;
        // Measuring the text costs more than the block: most are far too narrow.
        if (Unit < 0 || ABlock.width() < CMinLabelPx || ABlock.height() < TextHeight)
            return;
        TPlacedText T;
        T.Text = QString::number(Unit);
        const double W = AMetrics.horizontalAdvance(T.Text);
        if (ABlock.width() < W + CLabelPadPx)
            return;
        T.Rect = QRectF(ABlock.center().x() - W / 2, ABlock.center().y() - TextHeight / 2, W, TextHeight);
        if (!Result.empty() && T.Rect.left() < Result.back().Rect.right())
            return;
        T.Ink = Contrast(WorkerColour(AHold.Lane));
        Result.push_back(T);
    });
    // Each count on its strip, above the start of its step: never over the
    // step graph, whose height is the same number.
    const QRectF Row = AL.Row(CLockRow);
    const QRectF Band(Row.left(), Row.top() + Row.height() * CQueueCountBand.Top, Row.width(),
                      Row.height() * CQueueCountBand.Height);
    if (Band.height() < TextHeight)
        return Result;
    double Right = -1e9;   // of the last count placed
    ForEachQueueStep(AL, AT, [&](double AX0, double AX1, std::int32_t AWaiting) {
        if (AWaiting <= 0 || AX1 - AX0 < CMinLabelPx)
            return;
        TPlacedText T;
        T.Text = QString::number(AWaiting);
        T.Rect = QRectF(AX0 + CCountPadPx, Band.bottom() - TextHeight, AMetrics.horizontalAdvance(T.Text), TextHeight);
        if (T.Rect.right() > AX1 - CCountPadPx || T.Rect.left() < Right + CCountPadPx)
            return;
        T.Ink = CQueue;
        Right = T.Rect.right();
        Result.push_back(T);
    });
    return Result;
}

std::optional<TTimeView> RangeView(const TTimeline& AT, std::int64_t AFromNs, std::int64_t AToNs, std::int64_t& AAskedTo)
{
    AAskedTo = -1;
    const TTimeView Whole = TTimeView::Whole(AT);
    const std::int64_t From = AT.Start + AFromNs, To = AT.Start + AToNs;
    if (AT.Empty() || From >= Whole.To || To <= Whole.From)
        return std::nullopt;
    TTimeView View{std::max(From, Whole.From), std::min(To, Whole.To)};
    if (To > Whole.To)
        AAskedTo = To;
    // No narrower than a view can be: what is missing comes from before.
    if (View.Span() < TTimeView::CMinSpan)
        View.From = std::max(Whole.From, View.To - TTimeView::CMinSpan);
    return View.Panned(0, Whole);
}
