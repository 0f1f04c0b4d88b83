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
    for (const TJJSpan& S : ATrace.Spans) {
        if (S.Lane == 0 || (Started && S.End < T.Start))
            continue;
        if (!Started)
            T.Start = std::min(T.Start == 0 ? S.Begin : T.Start, S.Begin);
        T.Last = std::max(T.Last, S.End);
        if (S.Run == T.Run) {
            // A request counts when it took the lock before the end, as the
            // run's own count line does; the wind-down's last requests, which
            // may start waiting for the lock before the end, take it after.
            T.Requests += S.Kind == TJJSpanKind::skLockHeld && S.Status == TJJStatus::jsGetData &&
                          (T.End < 0 || S.Begin < T.End);
            T.Finished += S.Kind == TJJSpanKind::skWork && !S.Failed;
            T.Failures += S.Kind == TJJSpanKind::skWork && S.Failed;
        }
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

void PaintTimeline(QPainter& APainter, const QRectF& ARect, const TTimeline& ATimeline)
{
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.fillRect(ARect, Qt::white);
    const QFontMetricsF Metrics(APainter.font());
    const double Line = Metrics.height();
    const double Pad = std::round(Line * 0.5);
    APainter.setPen(Qt::black);
    APainter.drawText(QRectF(ARect.left() + Pad, ARect.top() + Pad, ARect.width() - 2 * Pad, Line),
                      Qt::AlignLeft | Qt::AlignVCenter, ATimeline.Summary());
    if (ATimeline.Empty() || ATimeline.Workers < 1) {
        APainter.restore();
        return;
    }

    const double LabelWidth = Metrics.horizontalAdvance(QStringLiteral("worker 88")) + Pad;
    const int LegendRows = ARect.width() < 2 * Pad + 6 * LabelWidth ? 3 : 1;
    // A row between the summary and the lanes for the end marker's label.
    const double Top = ARect.top() + 2 * Pad + 2 * Line;
    const double Bottom = ARect.bottom() - Pad - LegendRows * (Line + 2) - 2 * Line;
    const QRectF Plot(ARect.left() + Pad + LabelWidth, Top, ARect.width() - 3 * Pad - LabelWidth,
                      std::max(10.0, Bottom - Top));
    const double LaneHeight = Plot.height() / ATimeline.Workers;
    const std::int64_t Span = std::max<std::int64_t>(1, ATimeline.Last - ATimeline.Start);
    const auto X = [&](std::int64_t ANs) {
        return Plot.left() + Plot.width() * static_cast<double>(ANs - ATimeline.Start) / static_cast<double>(Span);
    };

    // Lanes, labels and the axis.
    for (std::int32_t W = 0; W < ATimeline.Workers; ++W) {
        const QRectF Lane(Plot.left(), Plot.top() + W * LaneHeight, Plot.width(), LaneHeight);
        APainter.fillRect(Lane, W % 2 == 0 ? QColor(0xf6, 0xf7, 0xf9) : QColor(0xee, 0xf0, 0xf3));
        APainter.setPen(Qt::black);
        APainter.drawText(QRectF(ARect.left() + Pad, Lane.top(), LabelWidth - Pad, LaneHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("worker %1").arg(W + 1));
    }
    const double Secs = static_cast<double>(Span) / 1e9;
    const double Step = NiceStep(Secs, std::max(2, static_cast<int>(Plot.width() / 70)));
    APainter.setPen(QColor(0x90, 0x90, 0x90));
    APainter.drawLine(QPointF(Plot.left(), Plot.bottom()), QPointF(Plot.right(), Plot.bottom()));
    for (double T = 0; T <= Secs + 1e-9; T += Step) {
        const double Tx = X(ATimeline.Start + static_cast<std::int64_t>(T * 1e9));
        APainter.setPen(QColor(0xdd, 0xdd, 0xdd));
        APainter.drawLine(QPointF(Tx, Plot.top()), QPointF(Tx, Plot.bottom()));
        APainter.setPen(Qt::black);
        APainter.drawText(QRectF(Tx - 40, Plot.bottom() + 2, 80, Line), Qt::AlignHCenter | Qt::AlignTop,
                          Seconds(T, Step));
    }

    // Spans: the pause underneath, then the lock, the UI waits and the work
    // on top; every block gets at least a pixel or two so short ones show.
    const auto Draw = [&](const TJJSpan& S, double ATopFrac, double AHeightFrac, const QColor& AColour,
                          double AMinWidth) {
        const double L = X(S.Begin);
        const double Wd = std::max(AMinWidth, X(S.End) - L);
        const double LaneTop = Plot.top() + (S.Lane - 1) * LaneHeight;
        APainter.fillRect(QRectF(L, LaneTop + LaneHeight * ATopFrac, Wd, LaneHeight * AHeightFrac), AColour);
    };
    for (const int Pass : {0, 1, 2, 3}) {
        for (const TJJSpan& S : ATimeline.Spans) {
            if (S.Lane < 1 || S.Lane > ATimeline.Workers)
                continue;
            if (Pass == 0 && S.Kind == TJJSpanKind::skPause)
                Draw(S, 0.47, 0.06, CPause, 0);
            else if (Pass == 1 && S.Kind == TJJSpanKind::skLockHeld)
                Draw(S, 0.2, 0.6, CLockHeld, 1);
            else if (Pass == 1 && S.Kind == TJJSpanKind::skLockWait)
                Draw(S, 0.2, 0.6, CLockWait, 1);
            else if (Pass == 2 && S.Kind == TJJSpanKind::skUiWait)
                Draw(S, 0.2, 0.6, CUiWait, 1);
            else if (Pass == 3 && S.Kind == TJJSpanKind::skWork)
                Draw(S, 0.1, 0.8, S.Failed ? CFailed : CWork, 2);
        }
    }
    if (ATimeline.End >= 0) {
        const double Ex = X(ATimeline.End);
        QPen Pen(CEnd, 1.5, Qt::DashLine);
        APainter.setPen(Pen);
        APainter.drawLine(QPointF(Ex, Plot.top() - 2), QPointF(Ex, Plot.bottom()));
        APainter.setPen(CEnd);
        APainter.drawText(QRectF(Ex - 60, Plot.top() - Line - 2, 58, Line), Qt::AlignRight | Qt::AlignBottom,
                          QStringLiteral("end"));
    }

    // Legend.
    struct TKey {
        QColor Colour;
        const char* Text;
    };
    const TKey Keys[] = {{CWork, "unit worked"},       {CFailed, "failed"},   {CLockWait, "waiting for lock"},
                         {CLockHeld, "holding lock"},  {CUiWait, "waiting for UI thread"}, {CPause, "pause"}};
    const int PerRow = (6 + LegendRows - 1) / LegendRows;
    const double KeyWidth = (ARect.width() - 2 * Pad) / PerRow;
    const double LegendTop = Plot.bottom() + Line + Pad;
    for (int K = 0; K < 6; ++K) {
        const double Kx = ARect.left() + Pad + (K % PerRow) * KeyWidth;
        const double Ky = LegendTop + (K / PerRow) * (Line + 2);
        APainter.fillRect(QRectF(Kx, Ky + Line * 0.2, Line * 0.6, Line * 0.6), Keys[K].Colour);
        APainter.setPen(Qt::black);
        APainter.drawText(QRectF(Kx + Line * 0.8, Ky, KeyWidth - Line, Line), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromLatin1(Keys[K].Text));
    }
    APainter.restore();
}
