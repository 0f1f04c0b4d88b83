#include "ui/uTimeline.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

const QColor CWork(0x2f, 0x6f, 0xc4);
const QColor CFailed(0xd6, 0x2d, 0x2d);
const QColor CLockWait(0xf0, 0xa2, 0x2e);
const QColor CLockHeld(0x6b, 0x6b, 0x6b);
const QColor CUiWait(0x8e, 0x5b, 0xc9);
const QColor CPause(0xc8, 0xc8, 0xc8);
const QColor CEnd(0xb0, 0x10, 0x10);

double NiceStep(double ARange, int ATicks)
{
    const double Raw = ARange / std::max(1, ATicks);
    const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
    for (const double M : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (Raw <= M * Power)
            return M * Power;
    return 10 * Power;
}

QString Seconds(double ASeconds, double AStep)
{
    const int Digits = AStep >= 1 ? 0 : AStep >= 0.1 ? 1 : AStep >= 0.01 ? 2 : 3;
    return QString::number(ASeconds, 'f', Digits) + QStringLiteral(" s");
}

}  // namespace

TTimeline TTimeline::FromTrace(const TJJTrace& ATrace)
{
    TTimeline T;
    T.Workers = ATrace.Workers;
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
        if (S.Lane == 0 || (Started && S.End < T.Start))
            continue;
        if (!Started)
            T.Start = std::min(T.Start == 0 ? S.Begin : T.Start, S.Begin);
        T.Last = std::max(T.Last, S.End);
        T.Spans.push_back(S);
    }
    std::sort(T.Spans.begin(), T.Spans.end(), [](const TJJSpan& A, const TJJSpan& B) { return A.Begin < B.Begin; });
    return T;
}

QString TTimeline::Summary() const
{
    if (Empty())
        return QStringLiteral("Press the button: each worker's lane shows here.");
    const double Secs = static_cast<double>((End >= 0 ? End : Last) - Start) / 1e9;
    return QStringLiteral("run %1: %2 s, %3 units, %4 requests, %5 failures")
        .arg(Run)
        .arg(Secs, 0, 'f', 3)
        .arg(Finished)
        .arg(Requests)
        .arg(Failures);
}

QColor StateColour(TJJLaneState AState)
{
    switch (AState) {
    case TJJLaneState::lsIdle: return QColor(0xe4, 0xe4, 0xe4);
    case TJJLaneState::lsWaitLock: return CLockWait;
    case TJJLaneState::lsHoldLock: return CLockHeld;
    case TJJLaneState::lsWorking: return CWork;
    case TJJLaneState::lsWaitUi: return CUiWait;
    case TJJLaneState::lsPausing: return CPause;
    case TJJLaneState::lsStopped: return QColor(0x9a, 0xa5, 0xb1);
    }
    return Qt::gray;
}

QString StateText(const TJJLaneNow& ANow)
{
    switch (ANow.State) {
    case TJJLaneState::lsIdle: return QStringLiteral("idle");
    case TJJLaneState::lsWaitLock: return QStringLiteral("waiting for the lock");
    case TJJLaneState::lsHoldLock: return QStringLiteral("holding the lock");
    case TJJLaneState::lsWorking: return QStringLiteral("working on unit %1").arg(ANow.Unit);
    case TJJLaneState::lsWaitUi: return QStringLiteral("waiting for the UI thread");
    case TJJLaneState::lsPausing: return QStringLiteral("pausing");
    case TJJLaneState::lsStopped: return QStringLiteral("stopped");
    }
    return {};
}

namespace {

// The picture's proportions. Lengths are in lines of the painter's font
// unless they say pixels; lane fractions are of a lane's height.
constexpr double CPadLines = 0.5;          // margin, and the gap between parts
constexpr double CAxisLines = 2;           // below the plot: tick labels
constexpr double CEndLabelLines = 2;       // above the plot: the summary's row and the end marker's
constexpr double CTickSpacingPx = 70;      // at most one tick per this many pixels
constexpr double CTickLabelWidthPx = 80;
constexpr double CLegendRowGapPx = 2;
constexpr int CLegendKeys = 6;
constexpr double CKeySwatch = 0.6;         // square swatch, in lines
constexpr double CEndLabelWidthPx = 58;
constexpr double CMinPlotHeightPx = 10;

struct TBand {
    double Top, Height;   // fractions of the lane
};
constexpr TBand CPauseBand{0.47, 0.06};
constexpr TBand CLockBand{0.2, 0.6};        // waiting for and holding the lock, waiting for the UI thread
constexpr TBand CWorkBand{0.1, 0.8};

// Where everything goes, worked out once per painting.
struct TLayout {
    QRectF Area;
    double Line = 0, Pad = 0, LabelWidth = 0;
    int LegendRows = 1;
    QRectF Plot;
    double LaneHeight = 0;
    std::int64_t Start = 0, Span = 1;   // ns shown across the plot

    double X(std::int64_t ANs) const
    {
        return Plot.left() + Plot.width() * static_cast<double>(ANs - Start) / static_cast<double>(Span);
    }
    QRectF Lane(std::int32_t AWorker) const
    {
        return {Plot.left(), Plot.top() + AWorker * LaneHeight, Plot.width(), LaneHeight};
    }
};

TLayout Layout(const QFontMetricsF& AMetrics, const QRectF& ARect, const TTimeline& ATimeline)
{
    TLayout L;
    L.Area = ARect;
    L.Line = AMetrics.height();
    L.Pad = std::round(L.Line * CPadLines);
    L.LabelWidth = AMetrics.horizontalAdvance(QStringLiteral("worker 88")) + L.Pad;
    L.LegendRows = ARect.width() < 2 * L.Pad + CLegendKeys * L.LabelWidth ? 3 : 1;
    const double Top = ARect.top() + 2 * L.Pad + CEndLabelLines * L.Line;
    const double Bottom =
        ARect.bottom() - L.Pad - L.LegendRows * (L.Line + CLegendRowGapPx) - CAxisLines * L.Line;
    L.Plot = QRectF(ARect.left() + L.Pad + L.LabelWidth, Top, ARect.width() - 3 * L.Pad - L.LabelWidth,
                    std::max(CMinPlotHeightPx, Bottom - Top));
    L.LaneHeight = L.Plot.height() / ATimeline.Workers;
    L.Start = ATimeline.Start;
    L.Span = std::max<std::int64_t>(1, ATimeline.Last - ATimeline.Start);
    return L;
}

void PaintLanes(QPainter& APainter, const TLayout& AL, const TTimeline& ATimeline)
{
    for (std::int32_t W = 0; W < ATimeline.Workers; ++W) {
        const QRectF Lane = AL.Lane(W);
        APainter.fillRect(Lane, W % 2 == 0 ? QColor(0xf6, 0xf7, 0xf9) : QColor(0xee, 0xf0, 0xf3));
        APainter.setPen(Qt::black);
        APainter.drawText(QRectF(AL.Area.left() + AL.Pad, Lane.top(), AL.LabelWidth - AL.Pad, AL.LaneHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(LaneName(W + 1)));
    }
}

void PaintAxis(QPainter& APainter, const TLayout& AL)
{
    const double Secs = static_cast<double>(AL.Span) / 1e9;
    const double Step = NiceStep(Secs, std::max(2, static_cast<int>(AL.Plot.width() / CTickSpacingPx)));
    APainter.setPen(QColor(0x90, 0x90, 0x90));
    APainter.drawLine(QPointF(AL.Plot.left(), AL.Plot.bottom()), QPointF(AL.Plot.right(), AL.Plot.bottom()));
    for (double T = 0; T <= Secs + 1e-9; T += Step) {
        const double Tx = AL.X(AL.Start + static_cast<std::int64_t>(T * 1e9));
        APainter.setPen(QColor(0xdd, 0xdd, 0xdd));
        APainter.drawLine(QPointF(Tx, AL.Plot.top()), QPointF(Tx, AL.Plot.bottom()));
        APainter.setPen(Qt::black);
        APainter.drawText(QRectF(Tx - CTickLabelWidthPx / 2, AL.Plot.bottom() + 2, CTickLabelWidthPx, AL.Line),
                          Qt::AlignHCenter | Qt::AlignTop, Seconds(T, Step));
    }
}

// The pause underneath, then the lock, the UI waits and the work on top;
// every block gets at least a pixel or two so that short ones show.
void PaintSpans(QPainter& APainter, const TLayout& AL, const TTimeline& ATimeline)
{
    const auto Draw = [&](const TJJSpan& S, TBand ABand, const QColor& AColour, double AMinWidth) {
        const double L = AL.X(S.Begin);
        const double Wd = std::max(AMinWidth, AL.X(S.End) - L);
        const double LaneTop = AL.Plot.top() + (S.Lane - 1) * AL.LaneHeight;
        APainter.fillRect(QRectF(L, LaneTop + AL.LaneHeight * ABand.Top, Wd, AL.LaneHeight * ABand.Height), AColour);
    };
    for (const int Pass : {0, 1, 2, 3}) {
        for (const TJJSpan& S : ATimeline.Spans) {
            if (S.Lane < 1 || S.Lane > ATimeline.Workers)
                continue;
            if (Pass == 0 && S.Kind == TJJSpanKind::skPause)
                Draw(S, CPauseBand, CPause, 0);
            else if (Pass == 1 && S.Kind == TJJSpanKind::skLockHeld)
                Draw(S, CLockBand, CLockHeld, 1);
            else if (Pass == 1 && S.Kind == TJJSpanKind::skLockWait)
                Draw(S, CLockBand, CLockWait, 1);
            else if (Pass == 2 && S.Kind == TJJSpanKind::skUiWait)
                Draw(S, CLockBand, CUiWait, 1);
            else if (Pass == 3 && S.Kind == TJJSpanKind::skWork)
                Draw(S, CWorkBand, S.Failed ? CFailed : CWork, 2);
        }
    }
}

void PaintEnd(QPainter& APainter, const TLayout& AL, const TTimeline& ATimeline)
{
    if (ATimeline.End < 0)
        return;
    const double Ex = AL.X(ATimeline.End);
    APainter.setPen(QPen(CEnd, 1.5, Qt::DashLine));
    APainter.drawLine(QPointF(Ex, AL.Plot.top() - 2), QPointF(Ex, AL.Plot.bottom()));
    APainter.setPen(CEnd);
    APainter.drawText(QRectF(Ex - CEndLabelWidthPx - 2, AL.Plot.top() - AL.Line - 2, CEndLabelWidthPx, AL.Line),
                      Qt::AlignRight | Qt::AlignBottom, QStringLiteral("end"));
}

void PaintLegend(QPainter& APainter, const TLayout& AL)
{
    struct TKey {
        QColor Colour;
        const char* Text;
    };
    const TKey Keys[CLegendKeys] = {{CWork, "unit worked"},      {CFailed, "failed"},
                                    {CLockWait, "waiting for lock"}, {CLockHeld, "holding lock"},
                                    {CUiWait, "waiting for UI thread"}, {CPause, "pause"}};
    const int PerRow = (CLegendKeys + AL.LegendRows - 1) / AL.LegendRows;
    const double KeyWidth = (AL.Area.width() - 2 * AL.Pad) / PerRow;
    const double LegendTop = AL.Plot.bottom() + AL.Line + AL.Pad;
    for (int K = 0; K < CLegendKeys; ++K) {
        const double Kx = AL.Area.left() + AL.Pad + (K % PerRow) * KeyWidth;
        const double Ky = LegendTop + (K / PerRow) * (AL.Line + CLegendRowGapPx);
        const double Inset = AL.Line * (1 - CKeySwatch) / 2;
        APainter.fillRect(QRectF(Kx, Ky + Inset, AL.Line * CKeySwatch, AL.Line * CKeySwatch), Keys[K].Colour);
        APainter.setPen(Qt::black);
        APainter.drawText(QRectF(Kx + AL.Line * 0.8, Ky, KeyWidth - AL.Line, AL.Line), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromLatin1(Keys[K].Text));
    }
}

}  // namespace

void PaintTimeline(QPainter& APainter, const QRectF& ARect, const TTimeline& ATimeline)
{
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.fillRect(ARect, Qt::white);
    const QFontMetricsF Metrics(APainter.font());
    const double Line = Metrics.height();
    const double Pad = std::round(Line * CPadLines);
    APainter.setPen(Qt::black);
    APainter.drawText(QRectF(ARect.left() + Pad, ARect.top() + Pad, ARect.width() - 2 * Pad, Line),
                      Qt::AlignLeft | Qt::AlignVCenter, ATimeline.Summary());
    if (!ATimeline.Empty() && ATimeline.Workers >= 1) {
        const TLayout L = Layout(Metrics, ARect, ATimeline);
        PaintLanes(APainter, L, ATimeline);
        PaintAxis(APainter, L);
        PaintSpans(APainter, L, ATimeline);
        PaintEnd(APainter, L, ATimeline);
        PaintLegend(APainter, L);
    }
    APainter.restore();
}
