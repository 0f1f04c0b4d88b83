#include "ui/uTimeline.h"

#include "ui/uLegend.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

const QColor CFailed(0xd6, 0x2d, 0x2d);
const QColor CPause(0xc8, 0xc8, 0xc8);
const QColor CEnd(0xb0, 0x10, 0x10);
const QColor CQueue(0x55, 0x55, 0x55);
const QColor CHandOff(0x30, 0x30, 0x30);
const QColor CGrid(0xdd, 0xdd, 0xdd);
// A worker's fault: dark, apart from the failures' red and every worker's hue.
const QColor CFault(0x2b, 0x1d, 0x3a);

// Distinct hues, none of them the failures' red or the pauses' grey; past
// these, hues step by the golden angle.
constexpr std::array<QRgb, 8> CPalette = {0x1f77b4, 0x2ca02c, 0xff7f0e, 0x9467bd,
                                          0x17becf, 0x8c564b, 0xe377c2, 0xbcbd22};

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

// The proportions. Lengths in lines of the painter's font unless they say
// pixels; bands are fractions of a row's height.
constexpr double CPadLines = 0.5;
constexpr double CTickSpacingPx = 80;
constexpr double CMinTickSpacingPx = 40;
constexpr double CTickGapLines = 0.5;   // at least this between two tick labels
constexpr double CMinPlotHeightPx = 10;
constexpr double CHitSlopPx = 3;
constexpr double CMinWorkPx = 2;
constexpr double CMinBlockPx = 1;
constexpr double CLabelPadPx = 4;
constexpr double CMinLabelPx = 10;   // no text fits a narrower block
constexpr double CCountPadPx = 2;    // either side of a queue's count
constexpr double CFailureMarkLines = 0.75;
// An arrow across rows it does not concern.
constexpr double CFaintAlpha = 0.3;

struct TBand {
    double Top, Height;
};
constexpr TBand CWorkBand{0.12, 0.76};
constexpr TBand CHoldBand{0.22, 0.56};
constexpr TBand CWaitBand{0.32, 0.36};
constexpr TBand CPauseBand{0.47, 0.06};
constexpr TBand CFailureMark{0.0, 0.22};
// At the foot of the row, so that a failure at the same moment stays apart.
constexpr TBand CFaultMark{0.74, 0.26};
// The lock's row: the holds; the queue's counts on a strip of their own;
// the queue as a step graph beneath them.
constexpr TBand CLockHoldBand{0.05, 0.38};
constexpr TBand CQueueCountBand{0.45, 0.25};
constexpr TBand CQueueBand{0.70, 0.27};
constexpr TBand CUiRunBand{0.15, 0.7};
constexpr TBand CUiPendingBand{0.46, 0.08};

QRectF Band(const TTimelineLayout& AL, std::int32_t ARow, TBand ABand, double AX0, double AX1, double AMinWidth)
{
    const QRectF Row = AL.Row(ARow);
    return {AX0, Row.top() + Row.height() * ABand.Top, std::max(AMinWidth, AX1 - AX0), Row.height() * ABand.Height};
}

struct TShape {
    TBand Band;
    double MinWidth;
    int Depth;   // the innermost of nested spans wins a hit
};

bool Shape(const TJJSpan& S, TShape& AShape)
{
    switch (S.Kind) {
    case TJJSpanKind::skWork: AShape = {CWorkBand, CMinWorkPx, 3}; return true;
    case TJJSpanKind::skLockWait: AShape = {CWaitBand, CMinBlockPx, 3}; return true;
    case TJJSpanKind::skLockHeld: AShape = {CHoldBand, CMinBlockPx, 2}; return true;
    case TJJSpanKind::skUiWait: AShape = {CHoldBand, CMinBlockPx, 1}; return true;
    case TJJSpanKind::skPause: AShape = {CPauseBand, 0, 4}; return true;
    case TJJSpanKind::skFailure:
    case TJJSpanKind::skRunEnd: AShape = {CFailureMark, CMinBlockPx, 0}; return true;
    case TJJSpanKind::skFault: AShape = {CFaultMark, CMinBlockPx, 0}; return true;
    case TJJSpanKind::skRequest:
    case TJJSpanKind::skReport: AShape = {CWorkBand, CMinBlockPx, 5}; return true;
    case TJJSpanKind::skUiRun: AShape = {CUiRunBand, CMinBlockPx, 0}; return true;
    case TJJSpanKind::skRunStart: return false;
    }
    return false;
}

QColor Contrast(const QColor& AFill)
{
    return AFill.lightness() < 140 ? Qt::white : Qt::black;
}

}  // namespace

// ---- The model ---------------------------------------------------------------

TTimeline TTimeline::FromTrace(const TJJTrace& ATrace)
{
    TTimeline T;
    T.Workers = ATrace.Workers;
    T.Params = ATrace.Params;
    for (const TJJSpan& S : ATrace.Spans)
        T.Run = std::max(T.Run, S.Run);
    if (T.Run == 0)
        return T;
    bool Started = false;
    for (const TJJSpan& S : ATrace.Spans) {
        if (S.Kind == TJJSpanKind::skRunStart && S.Run == T.Run) {
            T.Start = S.Begin;
            Started = true;
        }
        if (S.Kind == TJJSpanKind::skRunEnd && S.Run == T.Run)
            T.End = S.Begin;
    }
    // The counts are the coordinator's, as it ended the run.
    for (const TJJRunRecord& R : ATrace.Runs)
        if (R.Run == T.Run) {
            T.Requests = R.Stats.Requests;
            T.Finished = R.Stats.Finished;
            T.Failures = R.Stats.Failures;
        }
    for (const TJJSpan& S : ATrace.Spans) {
        if (Started && S.End < T.Start)
            continue;
        if (S.Lane < 0 || S.Lane > T.Workers)
            continue;
        if (!Started)
            T.Start = std::min(T.Start == 0 ? S.Begin : T.Start, S.Begin);
        T.Last = std::max(T.Last, S.End);
        T.Spans.push_back(S);
    }
    std::stable_sort(T.Spans.begin(), T.Spans.end(), [](const TJJSpan& A, const TJJSpan& B) { return A.Begin < B.Begin; });
    T.Story = TJJStory::Of(T.Spans);
    for (const TJJArrow& A : T.Story.HandOffs)
        T.LongestHandOff = std::max(T.LongestHandOff, A.ToAt - A.FromAt);
    T.ByLane.assign(static_cast<std::size_t>(T.Workers) + 1, {});
    T.Longest.assign(static_cast<std::size_t>(T.Workers) + 1, 0);
    for (std::size_t I = 0; I < T.Spans.size(); ++I) {
        const auto L = static_cast<std::size_t>(T.Spans[I].Lane);
        T.ByLane[L].push_back(static_cast<std::int32_t>(I));
        T.Longest[L] = std::max(T.Longest[L], T.Spans[I].End - T.Spans[I].Begin);
    }
    return T;
}

std::vector<std::int32_t> TTimeline::InRange(std::int32_t ALane, std::int64_t AFrom, std::int64_t ATo) const
{
    std::vector<std::int32_t> Result;
    if (ALane < 0 || static_cast<std::size_t>(ALane) >= ByLane.size())
        return Result;
    const auto& Lane = ByLane[static_cast<std::size_t>(ALane)];
    // Nothing that starts more than the lane's longest span before AFrom
    // can reach it.
    const std::int64_t Earliest = AFrom - Longest[static_cast<std::size_t>(ALane)];
    auto It = std::lower_bound(Lane.begin(), Lane.end(), Earliest,
                               [&](std::int32_t I, std::int64_t T) { return Spans[static_cast<std::size_t>(I)].Begin < T; });
    for (; It != Lane.end() && Spans[static_cast<std::size_t>(*It)].Begin <= ATo; ++It)
        if (Spans[static_cast<std::size_t>(*It)].End >= AFrom)
            Result.push_back(*It);
    return Result;
}

QString TTimeline::Summary() const
{
    if (Empty())
        return tr("Press the button: each worker's lane shows here.");
    const double Secs = static_cast<double>((End >= 0 ? End : Last) - Start) / 1e9;
    return tr("run %1: %2 s, %3 units, %4 requests, %5 failures")
        .arg(Run)
        .arg(Secs, 0, 'f', 3)
        .arg(Finished)
        .arg(Requests)
        .arg(Failures);
}

TTimeView TTimeView::Whole(const TTimeline& ATimeline)
{
    return {ATimeline.Start, std::max(ATimeline.Start + CMinSpan, ATimeline.Last)};
}

TTimeView TTimeView::Zoomed(double AFactor, std::int64_t AAnchor, const TTimeView& ALimits) const
{
    const double Old = static_cast<double>(Span());
    const double Wanted = std::clamp(Old / std::max(AFactor, 1e-9), static_cast<double>(CMinSpan),
                                     static_cast<double>(std::max(CMinSpan, ALimits.Span())));
    const auto NewSpan = static_cast<std::int64_t>(std::llround(Wanted));
    const double Share = Old > 0 ? static_cast<double>(AAnchor - From) / Old : 0.5;
    TTimeView Result;
    Result.From = AAnchor - static_cast<std::int64_t>(std::llround(Share * static_cast<double>(NewSpan)));
    Result.To = Result.From + NewSpan;
    return Result.Panned(0, ALimits);
}

TTimeView TTimeView::Panned(std::int64_t ADelta, const TTimeView& ALimits) const
{
    TTimeView Result{From + ADelta, To + ADelta};
    if (Result.Span() >= ALimits.Span())
        return ALimits.Span() >= CMinSpan ? ALimits : TTimeView{ALimits.From, ALimits.From + CMinSpan};
    if (Result.From < ALimits.From)
        Result = {ALimits.From, ALimits.From + Span()};
    if (Result.To > ALimits.To)
        Result = {ALimits.To - Span(), ALimits.To};
    return Result;
}

std::int64_t TTimeAxis::Time(double AX) const noexcept
{
    return From + static_cast<std::int64_t>(std::llround((AX - Left) / Width * static_cast<double>(Span)));
}

// ---- Layout -----------------------------------------------------------------

namespace {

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
    // Below: the tick labels, then the legend.
    const double LegendHeight = TLegend::Height(AMetrics, Width, TLegendKind::lkTimeline);
    const double Bottom = ARect.bottom() - L.Pad - LegendHeight - 1.5 * L.Line - L.Pad;
    L.Plot = QRectF(ARect.left() + L.Pad + L.LabelWidth, Top, ARect.width() - 3 * L.Pad - L.LabelWidth,
                    std::max(CMinPlotHeightPx, Bottom - Top));
    L.Rows = std::max(0, ATimeline.Workers) + CFirstWorkerRow;
    L.RowHeight = L.Plot.height() / L.Rows;
    L.Axis = {AView.From, std::max<std::int64_t>(1, AView.Span()), L.Plot.left(), std::max(1.0, L.Plot.width())};
    L.Legend = QRectF(ARect.left() + L.Pad, L.Plot.bottom() + 1.5 * L.Line, Width, LegendHeight);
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

namespace {

double ArrowHead(const TTimelineLayout& AL)
{
    return std::max(4.0, AL.RowHeight * 0.12);
}

}  // namespace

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

namespace {

// The lock's holds in view as drawn, left to right; a sub-pixel one inside
// the one before adds nothing and is skipped.
template <class TVisit>
void ForEachHoldBlock(const TTimelineLayout& AL, const TTimeline& AT, TVisit AVisit)
{
    const std::int64_t From = AL.Axis.From, To = AL.Axis.From + AL.Axis.Span;
    const auto& Holds = AT.Story.Holds;
    double Covered = -1e9;
    for (auto It = std::lower_bound(Holds.begin(), Holds.end(), From,
                                    [](const TJJHold& H, std::int64_t T) { return H.End < T; });
         It != Holds.end() && It->Begin <= To; ++It) {
        const QRectF B = Band(AL, CLockRow, CLockHoldBand, AL.Axis.X(It->Begin), AL.Axis.X(It->End), CMinBlockPx);
        if (B.right() <= Covered)
            continue;
        Covered = B.right();
        AVisit(B, *It);
    }
}

QRectF QueueBand(const TTimelineLayout& AL)
{
    const QRectF Row = AL.Row(CLockRow);
    return {Row.left(), Row.top() + Row.height() * CQueueBand.Top, Row.width(), Row.height() * CQueueBand.Height};
}

// The queue's steps in view, cut to the plot: from AX0 to AX1, AWaiting
// workers queued.
template <class TVisit>
void ForEachQueueStep(const TTimelineLayout& AL, const TTimeline& AT, TVisit AVisit)
{
    const std::int64_t From = AL.Axis.From, To = AL.Axis.From + AL.Axis.Span;
    const auto& Queue = AT.Story.Queue;
    auto It = std::upper_bound(Queue.begin(), Queue.end(), From,
                               [](std::int64_t T, const TJJQueueStep& S) { return T < S.At; });
    if (It != Queue.begin())
        --It;
    for (; It != Queue.end() && It->At <= To; ++It) {
        const std::int64_t Until = std::next(It) == Queue.end() ? It->At : std::next(It)->At;
        AVisit(std::max(AL.Plot.left(), AL.Axis.X(It->At)), std::min(AL.Plot.right(), AL.Axis.X(Until)), It->Waiting);
    }
}

}  // namespace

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

QColor QueueColour()
{
    return CQueue;
}

QColor FaultColour()
{
    return CFault;
}

// ---- Words --------------------------------------------------------------------

QColor WorkerColour(std::int32_t ALane)
{
    if (ALane >= 1 && static_cast<std::size_t>(ALane) <= CPalette.size())
        return QColor::fromRgb(CPalette[static_cast<std::size_t>(ALane - 1)]);
    const int Hue = static_cast<int>(std::fmod(ALane * 137.508, 360.0));
    return QColor::fromHsv(Hue, 170, 190);
}

QString StateText(const TJJLaneNow& ANow)
{
    switch (ANow.State) {
    case TJJLaneState::lsIdle: return TTimeline::tr("idle");
    case TJJLaneState::lsWaitLock: return TTimeline::tr("waiting for the lock");
    case TJJLaneState::lsHoldLock: return TTimeline::tr("holding the lock");
    case TJJLaneState::lsWorking: return TTimeline::tr("working on unit %1").arg(ANow.Unit);
    case TJJLaneState::lsWaitUi: return TTimeline::tr("waiting for the UI thread");
    case TJJLaneState::lsPausing: return TTimeline::tr("pausing");
    case TJJLaneState::lsStopped: return TTimeline::tr("stopped");
    }
    return {};
}

QString TimeText(std::int64_t ANsSinceStart)
{
    return TTimeline::tr("%1 s").arg(static_cast<double>(ANsSinceStart) / 1e9, 0, 'f', 6);
}

QString DurationText(std::int64_t ANs)
{
    const double D = static_cast<double>(ANs);
    if (ANs < 1'000'000)
        return TTimeline::tr("%1 µs").arg(D / 1e3, 0, 'f', 1);
    if (ANs < 1'000'000'000)
        return TTimeline::tr("%1 ms").arg(D / 1e6, 0, 'f', 2);
    return TTimeline::tr("%1 s").arg(D / 1e9, 0, 'f', 3);
}

QString RowName(std::int32_t ARow)
{
    if (ARow == CLockRow)
        return TTimeline::tr("lock");
    if (ARow == CUiRow)
        return TTimeline::tr("UI thread");
    return TTimeline::tr("worker %1").arg(ARow - 1);
}

QString RowSummary(const TTimeline& AT, std::int32_t ARow)
{
    if (AT.Empty())
        return {};
    const auto Length = [](const auto& AItem) { return AItem.End - AItem.Begin; };
    if (ARow == CLockRow) {
        std::int64_t Held = 0;
        std::int32_t MostWaiting = 0;
        for (const TJJHold& H : AT.Story.Holds) {
            Held += Length(H);
            MostWaiting = std::max(MostWaiting, H.MaxWaiting);
        }
        return TTimeline::tr("held %n time(s), %1 in all; at most %2 workers queued for it", nullptr,
                             static_cast<int>(AT.Story.Holds.size()))
            .arg(DurationText(Held))
            .arg(MostWaiting);
    }
    const std::int32_t Lane = ARow == CUiRow ? 0 : ARow - 1;
    if (Lane < 0 || static_cast<std::size_t>(Lane) >= AT.ByLane.size())
        return {};
    std::int32_t Units = 0, Failed = 0, Lines = 0;
    std::int64_t Busy = 0, Waited = 0, Held = 0, WaitedForUi = 0, FaultAt = -1;
    for (const std::int32_t I : AT.ByLane[static_cast<std::size_t>(Lane)]) {
        const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
        switch (S.Kind) {
        case TJJSpanKind::skUiRun:
            Busy += Length(S);
            Lines += AT.Story.Served[static_cast<std::size_t>(I)] > 0;
            break;
        case TJJSpanKind::skWork:
            ++Units;
            Failed += S.Failed;
            break;
        case TJJSpanKind::skLockWait: Waited += Length(S); break;
        case TJJSpanKind::skLockHeld: Held += Length(S); break;
        case TJJSpanKind::skUiWait: WaitedForUi += Length(S); break;
        case TJJSpanKind::skFault: FaultAt = FaultAt < 0 ? S.Begin : FaultAt; break;
        default: break;
        }
    }
    if (Lane == 0)
        return TTimeline::tr("showed %n line(s) of the workers, busy %1 in all", nullptr, Lines).arg(DurationText(Busy));
    QString Summary = TTimeline::tr("worked on %n unit(s), %1 failed; waited %2 for the lock, held it %3, "
                                    "of which %4 waiting for the UI thread",
                                    nullptr, Units)
                          .arg(Failed)
                          .arg(DurationText(Waited), DurationText(Held), DurationText(WaitedForUi));
    if (FaultAt >= 0)
        Summary += TTimeline::tr("; stopped by a fault at %1").arg(TimeText(FaultAt - AT.Start));
    return Summary;
}

QString SpanText(const TTimeline& AT, std::int32_t ASpan)
{
    if (ASpan < 0 || static_cast<std::size_t>(ASpan) >= AT.Spans.size())
        return {};
    const TJJSpan& S = AT.Spans[static_cast<std::size_t>(ASpan)];
    QString What;
    switch (S.Kind) {
    case TJJSpanKind::skRequest: What = TTimeline::tr("asks for a unit"); break;
    case TJJSpanKind::skWork: What = S.Failed ? TTimeline::tr("works, then fails") : TTimeline::tr("works"); break;
    case TJJSpanKind::skReport: What = TTimeline::tr("reports"); break;
    case TJJSpanKind::skLockWait: What = TTimeline::tr("waits for the lock"); break;
    case TJJSpanKind::skLockHeld: What = TTimeline::tr("holds the lock"); break;
    case TJJSpanKind::skUiWait: What = TTimeline::tr("holds the lock, waits for the UI thread"); break;
    case TJJSpanKind::skPause: What = TTimeline::tr("pauses"); break;
    case TJJSpanKind::skFailure: What = TTimeline::tr("fails: the unit goes back"); break;
    case TJJSpanKind::skRunEnd: What = TTimeline::tr("ends the run"); break;
    case TJJSpanKind::skFault: What = TTimeline::tr("faults: an exception left its cycle, it stops until the next run"); break;
    case TJJSpanKind::skRunStart: What = TTimeline::tr("run starts"); break;
    case TJJSpanKind::skUiRun: {
        const std::int32_t Served = AT.Story.Served[static_cast<std::size_t>(ASpan)];
        What = Served > 0 ? TTimeline::tr("shows a line of worker %1").arg(Served) : TTimeline::tr("runs a closure");
        break;
    }
    }
    QStringList Lines;
    Lines << TTimeline::tr("%1: %2").arg(RowName(RowOfLane(S.Lane)), What);
    if (S.Kind == TJJSpanKind::skLockHeld || S.Kind == TJJSpanKind::skUiWait) {
        const std::int32_t Hold = AT.Story.HoldAt(S.Begin);
        if (Hold >= 0)
            Lines << TTimeline::tr("%n worker(s) queued behind it", nullptr,
                                   AT.Story.Holds[static_cast<std::size_t>(Hold)].MaxWaiting);
    }
    if (S.Kind == TJJSpanKind::skLockWait) {
        const std::int32_t Hold = AT.Story.HoldAt(S.Begin);
        if (Hold >= 0)
            Lines << TTimeline::tr("behind worker %1").arg(AT.Story.Holds[static_cast<std::size_t>(Hold)].Lane);
    }
    if (S.UnitIndex() >= 0)
        Lines << TTimeline::tr("unit Index %1, Param %2").arg(S.UnitIndex()).arg(ParamOf(AT.Params, S.UnitIndex()));
    Lines << (S.End > S.Begin
                  ? TTimeline::tr("from %1 for %2").arg(TimeText(S.Begin - AT.Start), DurationText(S.End - S.Begin))
                  : TTimeline::tr("at %1").arg(TimeText(S.Begin - AT.Start)));
    const TJJLineRange R = AT.Story.Lines[static_cast<std::size_t>(ASpan)];
    if (!R.Empty())
        Lines << (R.First == R.Last ? TTimeline::tr("log line %1").arg(R.First)
                                    : TTimeline::tr("log lines %1–%2").arg(R.First).arg(R.Last));
    return Lines.join(QLatin1Char('\n'));
}

// ---- Painting -------------------------------------------------------------------

void FillStyled(QPainter& APainter, const QRectF& ARect, const QColor& ABase, TSpanStyle AStyle)
{
    const QColor Dark = ABase.darker(160);
    switch (AStyle) {
    case TSpanStyle::ssWork: APainter.fillRect(ARect, ABase); return;
    case TSpanStyle::ssFailed:
        APainter.fillRect(ARect, ABase);
        APainter.fillRect(ARect, QBrush(CFailed, Qt::DiagCrossPattern));
        if (ARect.width() >= 3) {
            APainter.setPen(QPen(CFailed, 1.5));
            APainter.drawRect(ARect.adjusted(0.75, 0.75, -0.75, -0.75));
        } else {
            APainter.fillRect(ARect, CFailed);
        }
        return;
    case TSpanStyle::ssLockWait: {
        QColor Tint = ABase;
        Tint.setAlphaF(0.3f);
        APainter.fillRect(ARect, Qt::white);
        APainter.fillRect(ARect, Tint);
        APainter.fillRect(ARect, QBrush(ABase, Qt::BDiagPattern));
        return;
    }
    case TSpanStyle::ssHold: APainter.fillRect(ARect, Dark); return;
    case TSpanStyle::ssUiWait:
        APainter.fillRect(ARect, Dark);
        APainter.fillRect(ARect, QBrush(QColor(255, 255, 255, 200), Qt::Dense5Pattern));
        return;
    case TSpanStyle::ssPause: APainter.fillRect(ARect, CPause); return;
    }
}

void PaintFailureMark(QPainter& APainter, double AX, double ATop, double ASize)
{
    const QRectF Disc(AX - ASize / 2, ATop, ASize, ASize);
    APainter.setPen(QPen(Qt::white, 1));
    APainter.setBrush(CFailed);
    APainter.drawEllipse(Disc);
    const double Arm = ASize * 0.22;
    const QPointF C = Disc.center();
    APainter.setPen(QPen(Qt::white, std::max(1.2, ASize * 0.14), Qt::SolidLine, Qt::RoundCap));
    APainter.drawLine(C + QPointF(-Arm, -Arm), C + QPointF(Arm, Arm));
    APainter.drawLine(C + QPointF(-Arm, Arm), C + QPointF(Arm, -Arm));
    APainter.setBrush(Qt::NoBrush);
}

void PaintFaultMark(QPainter& APainter, double AX, double ABottom, double ASize)
{
    const double H = ASize / 2;
    const QPointF C(AX, ABottom - H);
    APainter.setPen(QPen(Qt::white, 1));
    APainter.setBrush(CFault);
    APainter.drawPolygon(QPolygonF({C + QPointF(0, -H), C + QPointF(H, 0), C + QPointF(0, H), C + QPointF(-H, 0)}));
    APainter.setPen(QPen(Qt::white, std::max(1.2, ASize * 0.12), Qt::SolidLine, Qt::RoundCap));
    APainter.drawLine(C + QPointF(0, -H * 0.5), C + QPointF(0, H * 0.1));
    APainter.drawPoint(C + QPointF(0, H * 0.42));
    APainter.setBrush(Qt::NoBrush);
}

void PaintArrow(QPainter& APainter, const TArrowLine& A, double AHead)
{
    const bool Retake = A.Kind == TJJArrow::akRetake;
    const QColor Colour = Retake ? CFailed : CHandOff;
    const QPen Strong(Colour, Retake ? 1.5 : 1.0, Retake ? Qt::DashLine : Qt::SolidLine);
    QPainterPath Path(A.From);
    Path.quadTo(A.Control, A.To);
    APainter.setBrush(Qt::NoBrush);
    if (A.FaintBottom > A.FaintTop) {
        // Strong on the rows of its ends, thin and faint across the others.
        const QRectF Around = Path.boundingRect().adjusted(-AHead, -AHead, AHead, AHead);
        QPainterPath Ends;
        Ends.addRect(QRectF(Around.left(), Around.top(), Around.width(), A.FaintTop - Around.top()));
        Ends.addRect(QRectF(Around.left(), A.FaintBottom, Around.width(), Around.bottom() - A.FaintBottom));
        APainter.save();
        APainter.setClipPath(Ends, Qt::IntersectClip);
        APainter.setPen(Strong);
        APainter.drawPath(Path);
        APainter.restore();
        APainter.save();
        APainter.setClipRect(QRectF(Around.left(), A.FaintTop, Around.width(), A.FaintBottom - A.FaintTop),
                             Qt::IntersectClip);
        QColor Faint = Colour;
        Faint.setAlphaF(static_cast<float>(CFaintAlpha));
        APainter.setPen(QPen(Faint, 1.0, Retake ? Qt::DashLine : Qt::SolidLine));
        APainter.drawPath(Path);
        APainter.restore();
    } else {
        APainter.setPen(Strong);
        APainter.drawPath(Path);
    }
    const QPointF Dir = A.To - A.Control;
    const double Len = std::hypot(Dir.x(), Dir.y());
    if (Len <= 0)
        return;
    const QPointF U = Dir / Len, N(-U.y(), U.x());
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(Colour);
    APainter.drawPolygon(QPolygonF({A.To, A.To - U * AHead + N * AHead * 0.5, A.To - U * AHead - N * AHead * 0.5}));
    APainter.setBrush(Qt::NoBrush);
}

namespace {

void PaintText(QPainter& APainter, const TPlacedText& AText)
{
    if (AText.Text.isEmpty())
        return;
    APainter.setPen(AText.Ink);
    const int Flags = AText.Wrap ? int(Qt::AlignLeft | Qt::AlignTop) | Qt::TextWordWrap : int(Qt::AlignCenter);
    APainter.drawText(AText.Rect, Flags, AText.Text);
}

void PaintRows(QPainter& APainter, const TTimelineLayout& AL)
{
    for (std::int32_t R = 0; R < AL.Rows; ++R) {
        const QRectF Row = AL.Row(R);
        const QColor Shade = R < CFirstWorkerRow ? QColor(0xea, 0xec, 0xf2)
                                                 : (R % 2 == 0 ? QColor(0xf6, 0xf7, 0xf9) : QColor(0xee, 0xf0, 0xf3));
        APainter.fillRect(Row, Shade);
        const double Swatch = AL.Line * 0.6;
        const QRectF Label(AL.Area.left() + AL.Pad, Row.top(), AL.LabelWidth - AL.Pad, AL.RowHeight);
        if (R >= CFirstWorkerRow)
            APainter.fillRect(QRectF(Label.left(), Row.center().y() - Swatch / 2, Swatch, Swatch), WorkerColour(R - 1));
        APainter.setPen(Qt::black);
        APainter.drawText(Label.adjusted(AL.Line * 0.9, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, RowName(R));
    }
    // The shared rows apart from the workers'.
    APainter.setPen(QColor(0xa0, 0xa4, 0xb0));
    const double Y = AL.Row(CFirstWorkerRow).top();
    APainter.drawLine(QPointF(AL.Area.left() + AL.Pad, Y), QPointF(AL.Plot.right(), Y));
}

void PaintAxis(QPainter& APainter, const TTimelineLayout& AL)
{
    APainter.setPen(QColor(0x90, 0x90, 0x90));
    APainter.drawLine(QPointF(AL.Plot.left(), AL.Plot.bottom()), QPointF(AL.Plot.right(), AL.Plot.bottom()));
    for (const TTick& T : AL.Ticks) {
        APainter.setPen(CGrid);
        APainter.drawLine(QPointF(T.X, AL.Plot.top()), QPointF(T.X, AL.Plot.bottom()));
    }
    for (const TTick& T : AL.Ticks)
        PaintText(APainter, T.Label);
}

// AText centred on the part of ABlock inside APlot, where it fits.
void Label(QPainter& APainter, const QRectF& APlot, const QRectF& AWhole, const QString& AText, const QColor& AFill)
{
    const QRectF ABlock(QPointF(std::max(AWhole.left(), APlot.left()), AWhole.top()),
                        QPointF(std::min(AWhole.right(), APlot.right()), AWhole.bottom()));
    // Measuring the text costs more than the block: most are far too narrow.
    if (ABlock.width() < CMinLabelPx)
        return;
    if (ABlock.width() < APainter.fontMetrics().horizontalAdvance(AText) + CLabelPadPx ||
        ABlock.height() < APainter.fontMetrics().height() * 0.8)
        return;
    APainter.setPen(Contrast(AFill));
    APainter.drawText(ABlock, Qt::AlignCenter, AText);
}

// Blocks of one look on one row that touch within half a pixel are filled
// as one: a whole run of 20,000 units is otherwise hundreds of thousands of
// sub-pixel fills, every one of them paid for.
class TBlocks {
public:
    TBlocks(QPainter& APainter, QColor ABase, TSpanStyle AStyle) : FPainter(APainter), FBase(ABase), FStyle(AStyle) {}
    TBlocks(const TBlocks&) = delete;
    TBlocks& operator=(const TBlocks&) = delete;
    ~TBlocks() { Flush(); }

    void Add(const QRectF& ABlock)
    {
        if (FHas && ABlock.left() <= FPending.right() + 0.5) {
            FPending.setRight(std::max(FPending.right(), ABlock.right()));
            return;
        }
        Flush();
        FPending = ABlock;
        FHas = true;
    }
    void Flush()
    {
        if (FHas)
            FillStyled(FPainter, FPending, FBase, FStyle);
        FHas = false;
    }

private:
    QPainter& FPainter;
    const QColor FBase;
    const TSpanStyle FStyle;
    QRectF FPending;
    bool FHas = false;
};

void PaintWorkerRows(QPainter& APainter, const TTimelineLayout& AL, const TTimeline& AT)
{
    const std::int64_t From = AL.Axis.From, To = AL.Axis.From + AL.Axis.Span;
    for (std::int32_t Lane = 1; Lane <= AT.Workers; ++Lane) {
        const std::int32_t Row = RowOfLane(Lane);
        const QColor Base = WorkerColour(Lane);
        const auto Spans = AT.InRange(Lane, From, To);
        std::vector<std::pair<QRectF, QString>> Labels;
        // The pause underneath, the work and the lock above it, the UI
        // waits on top of their holds, the unit numbers, the failure and
        // fault marks over everything.
        {
            TBlocks Pauses(APainter, Base, TSpanStyle::ssPause);
            for (const std::int32_t I : Spans) {
                const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
                if (S.Kind == TJJSpanKind::skPause)
                    Pauses.Add(Band(AL, Row, CPauseBand, AL.Axis.X(S.Begin), AL.Axis.X(S.End), 0));
            }
        }
        {
            TBlocks Work(APainter, Base, TSpanStyle::ssWork), Failed(APainter, Base, TSpanStyle::ssFailed),
                Waits(APainter, Base, TSpanStyle::ssLockWait), Holds(APainter, Base, TSpanStyle::ssHold);
            for (const std::int32_t I : Spans) {
                const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
                const double X0 = AL.Axis.X(S.Begin), X1 = AL.Axis.X(S.End);
                if (S.Kind == TJJSpanKind::skWork) {
                    const QRectF B = Band(AL, Row, CWorkBand, X0, X1, CMinWorkPx);
                    (S.Failed ? Failed : Work).Add(B);
                    if (B.width() >= AL.Line)
                        Labels.emplace_back(B, QString::number(S.Unit));
                } else if (S.Kind == TJJSpanKind::skLockWait) {
                    Waits.Add(Band(AL, Row, CWaitBand, X0, X1, CMinBlockPx));
                } else if (S.Kind == TJJSpanKind::skLockHeld) {
                    Holds.Add(Band(AL, Row, CHoldBand, X0, X1, CMinBlockPx));
                }
            }
        }
        {
            TBlocks UiWaits(APainter, Base, TSpanStyle::ssUiWait);
            for (const std::int32_t I : Spans) {
                const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
                if (S.Kind == TJJSpanKind::skUiWait)
                    UiWaits.Add(Band(AL, Row, CHoldBand, AL.Axis.X(S.Begin), AL.Axis.X(S.End), CMinBlockPx));
            }
        }
        for (const auto& [Block, Text] : Labels)
            Label(APainter, AL.Plot, Block, Text, Base);
        for (const std::int32_t I : Spans) {
            const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
            const double X0 = AL.Axis.X(S.Begin);
            APainter.setRenderHint(QPainter::Antialiasing, true);
            if (S.Kind == TJJSpanKind::skFailure) {
                const QRectF B = Band(AL, Row, CFailureMark, X0, X0, 0);
                PaintFailureMark(APainter, X0, B.top() + 1, std::min(B.height(), AL.Line * CFailureMarkLines));
            } else if (S.Kind == TJJSpanKind::skFault) {
                const QRectF B = Band(AL, Row, CFaultMark, X0, X0, 0);
                PaintFaultMark(APainter, X0, B.bottom() - 1, std::min(B.height(), AL.Line * CFailureMarkLines));
            }
            APainter.setRenderHint(QPainter::Antialiasing, false);
        }
    }
}

void PaintLockRow(QPainter& APainter, const TTimelineLayout& AL, const TTimeline& AT)
{
    ForEachHoldBlock(AL, AT, [&](const QRectF& ABlock, const TJJHold& AHold) {
        APainter.fillRect(ABlock, WorkerColour(AHold.Lane));
    });
    // The queue as a step graph: full height when every worker waits.
    const QRectF Band = QueueBand(AL);
    // Steps narrower than a pixel share their column, at the highest.
    double Column = -1e9, ColumnHeight = 0;
    const auto FlushColumn = [&] {
        if (ColumnHeight > 0)
            APainter.fillRect(QRectF(Column, Band.bottom() - ColumnHeight, 1, ColumnHeight), CQueue);
        ColumnHeight = 0;
    };
    ForEachQueueStep(AL, AT, [&](double AX0, double AX1, std::int32_t AWaiting) {
        const double H = Band.height() * std::min(1.0, static_cast<double>(AWaiting) / std::max(1, AT.Workers));
        if (AX1 - AX0 < 1) {
            if (std::floor(AX0) != Column) {
                FlushColumn();
                Column = std::floor(AX0);
            }
            ColumnHeight = std::max(ColumnHeight, H);
            return;
        }
        FlushColumn();
        if (AWaiting > 0)
            APainter.fillRect(QRectF(AX0, Band.bottom() - H, AX1 - AX0, H), CQueue);
    });
    FlushColumn();
    for (const TPlacedText& T : LockRowLabels(QFontMetricsF(APainter.font(), APainter.device()), AL, AT))
        PaintText(APainter, T);
}

void PaintUiRow(QPainter& APainter, const TTimelineLayout& AL, const TTimeline& AT)
{
    const std::int64_t From = AL.Axis.From, To = AL.Axis.From + AL.Axis.Span;
    // A line handed over that the UI thread has not taken yet: the worker's
    // wait up to the closure, thin, in its colour.
    for (std::int32_t Lane = 1; Lane <= AT.Workers; ++Lane) {
        TBlocks Pending(APainter, WorkerColour(Lane), TSpanStyle::ssWork);
        for (const std::int32_t I : AT.InRange(Lane, From, To)) {
            const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
            if (S.Kind == TJJSpanKind::skUiWait)
                Pending.Add(Band(AL, CUiRow, CUiPendingBand, AL.Axis.X(S.Begin), AL.Axis.X(S.End), CMinBlockPx));
        }
    }
    double Covered = -1e9;   // as on the lock's row
    for (const std::int32_t I : AT.InRange(0, From, To)) {
        const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
        if (S.Kind != TJJSpanKind::skUiRun)
            continue;
        const std::int32_t Served = AT.Story.Served[static_cast<std::size_t>(I)];
        const QColor Base = Served > 0 ? WorkerColour(Served) : QColor(0x70, 0x70, 0x70);
        const QRectF B = Band(AL, CUiRow, CUiRunBand, AL.Axis.X(S.Begin), AL.Axis.X(S.End), CMinBlockPx);
        if (B.right() <= Covered)
            continue;
        Covered = B.right();
        APainter.fillRect(B, Base);
        if (S.Line() >= 0)
            Label(APainter, AL.Plot, B, TTimeline::tr("line %1").arg(S.Line()), Base);
    }
}

// The block a span is drawn as, for outlining it.
QRectF Block(const TTimelineLayout& AL, const TTimeline& AT, std::int32_t ASpan)
{
    const TJJSpan& S = AT.Spans[static_cast<std::size_t>(ASpan)];
    TShape Sh{};
    if (!Shape(S, Sh))
        return {};
    const double X0 = AL.Axis.X(S.Begin);
    if (S.Kind == TJJSpanKind::skLockHeld)
        return Band(AL, CLockRow, CLockHoldBand, X0, AL.Axis.X(S.End), CMinBlockPx)
            .united(Band(AL, RowOfLane(S.Lane), Sh.Band, X0, AL.Axis.X(S.End), CMinBlockPx));
    return Band(AL, RowOfLane(S.Lane), Sh.Band.Height < 0.2 ? CWorkBand : Sh.Band, X0, AL.Axis.X(S.End), Sh.MinWidth);
}

void PaintMarks(QPainter& APainter, const TTimelineLayout& AL, const TTimeline& AT, const TTimelineMarks& AMarks)
{
    const auto Valid = [&](std::int32_t I) { return I >= 0 && static_cast<std::size_t>(I) < AT.Spans.size(); };
    if (Valid(AMarks.Marked)) {
        const TJJSpan& S = AT.Spans[static_cast<std::size_t>(AMarks.Marked)];
        const double X = AL.Axis.X(S.Begin);
        APainter.setPen(QPen(QColor(0x10, 0x10, 0x10), 1, Qt::DotLine));
        APainter.drawLine(QPointF(X, AL.Plot.top()), QPointF(X, AL.Plot.bottom()));
        APainter.setPen(QPen(Qt::black, 1.5, Qt::DashLine));
        APainter.drawRect(Block(AL, AT, AMarks.Marked).adjusted(-2, -2, 2, 2));
    }
    if (Valid(AMarks.Selected)) {
        APainter.setPen(QPen(Qt::black, 2));
        APainter.drawRect(Block(AL, AT, AMarks.Selected).adjusted(-2, -2, 2, 2));
        // The UI thread's closures that showed its lines.
        const TJJLineRange R = AT.Story.Lines[static_cast<std::size_t>(AMarks.Selected)];
        if (!R.Empty())
            for (const std::int32_t I : AT.InRange(0, AT.Spans[static_cast<std::size_t>(AMarks.Selected)].Begin,
                                                   AT.Spans[static_cast<std::size_t>(AMarks.Selected)].End))
                if (R.Contains(AT.Spans[static_cast<std::size_t>(I)].Line()))
                    APainter.drawRect(Block(AL, AT, I).adjusted(-1, -1, 1, 1));
    }
}

void PaintEnd(QPainter& APainter, const TTimelineLayout& AL, const TTimeline& AT)
{
    if (AL.EndLabel.Text.isEmpty())
        return;
    const double Ex = AL.Axis.X(AT.End);
    APainter.setPen(QPen(CEnd, 1.5, Qt::DashLine));
    APainter.drawLine(QPointF(Ex, AL.Plot.top() - 2), QPointF(Ex, AL.Plot.bottom()));
    PaintText(APainter, AL.EndLabel);
}

}  // namespace

void PaintTimeline(QPainter& APainter, const QRectF& ARect, const TTimeline& ATimeline, const TTimeView& AView,
                   const TTimelineMarks& AMarks)
{
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.fillRect(ARect, Qt::white);
    const QFontMetricsF Metrics(APainter.font(), APainter.device());
    const TTimelineLayout L = TTimelineLayout::Of(Metrics, ARect, ATimeline, AView, AMarks.AskedTo);
    for (const TPlacedText& T : L.Header)
        PaintText(APainter, T);
    if (!ATimeline.Empty() && ATimeline.Workers >= 1) {
        PaintRows(APainter, L);
        PaintAxis(APainter, L);
        APainter.save();
        APainter.setClipRect(L.Plot.adjusted(0, -L.Line, 0, 0));
        PaintLockRow(APainter, L, ATimeline);
        PaintUiRow(APainter, L, ATimeline);
        PaintWorkerRows(APainter, L, ATimeline);
        APainter.setRenderHint(QPainter::Antialiasing, true);
        for (const TArrowLine& A : Arrows(L, ATimeline))
            PaintArrow(APainter, A, ArrowHead(L));
        APainter.setRenderHint(QPainter::Antialiasing, false);
        PaintMarks(APainter, L, ATimeline, AMarks);
        APainter.restore();
        PaintEnd(APainter, L, ATimeline);
        TLegend::Paint(APainter, L.Legend, TLegendKind::lkTimeline);
    }
    APainter.restore();
}

void PaintTimeline(QPainter& APainter, const QRectF& ARect, const TTimeline& ATimeline)
{
    PaintTimeline(APainter, ARect, ATimeline, TTimeView::Whole(ATimeline));
}
