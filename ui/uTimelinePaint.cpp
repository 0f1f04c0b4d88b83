/*
 * Paints a timeline back to front: PaintTimeline has TTimelineLayout::Of place everything, draws
 * the header, then the rows and axis, then, clipped to the plot, the spans, the arrows and the
 * marks, and last the run's end, the legend and the summary. Times become x positions through the
 * layout's Axis, and TBlocks joins touching blocks before FillStyled fills them. What lies on top
 * is settled by the order of the calls alone. The helpers share the painter: each sets the pen it
 * needs, and those that set a brush put it back to none, since the outlines drawn later must stay
 * hollow.
 */
#include "ui/uTimelinePaint.h"

#include "ui/uLegend.h"
#include "ui/uRunSummaryView.h"
#include "ui/uTimelineGeometry.h"
#include "ui/uTimelineWords.h"

#include <QBrush>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace timeline_geometry;
using namespace timeline_ink;

// ---- Colours --------------------------------------------------------------------

QColor WorkerColour(std::int32_t ALane)
{
    // Lanes count from 1, the palette from 0, so lane 1 takes its first entry. Lane 0 and lanes
    // past the palette's end go on to the computed hue below.
    if (ALane >= 1 && static_cast<std::size_t>(ALane) <= CPalette.size())
        return QColor::fromRgb(CPalette[static_cast<std::size_t>(ALane - 1)]);
    // Steps of about 137.5 degrees keep neighbouring lanes far apart on the colour wheel however
    // many there are. For a lane 20 past the palette, 20 * 137.508 = 2750.16, less seven full
    // turns, gives hue 230; lane 21 gives hue 7.
    const int Hue = static_cast<int>(std::fmod(ALane * 137.508, 360.0));
    return QColor::fromHsv(Hue, 170, 190);
}

QColor QueueColour()
{
    return CQueue;
}

QColor FaultColour()
{
    return CFault;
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
        // The outline is inset by half its pen's width, so that its stroke stays inside the block.
        // A block under 3 pixels has no room for outline and hatching and is filled solid, so that
        // a failure still shows when zoomed out. drawRect also fills with the painter's current
        // brush, so callers must come here with none set.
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
        // The tint is only 30% opaque: without the white beneath it, the row's shade or a pause
        // painted earlier would show through and change the colour.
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
    case TSpanStyle::ssUiOwn:
        APainter.fillRect(ARect, CUiOwn);
        APainter.fillRect(ARect, QBrush(CUiOwnHatch, Qt::HorPattern));
        return;
    case TSpanStyle::ssRoomWait:
        // Held and stuck behind a full queue: dark, crossed in white.
        APainter.fillRect(ARect, Dark);
        APainter.fillRect(ARect, QBrush(QColor(255, 255, 255, 220), Qt::DiagCrossPattern));
        return;
    }
}

void PaintFailureMark(QPainter& APainter, double AX, double ATop, double ASize)
{
    // AX is the disc's centre but ATop its top edge. For ASize 10 the disc reaches 5 either side
    // of AX, and the cross's arms go 2.2 out from its centre with a pen 1.4 wide; the pen never
    // gets thinner than 1.2, so that a small mark keeps its cross.
    const QRectF Disc(AX - ASize / 2, ATop, ASize, ASize);
    APainter.setPen(QPen(Qt::white, 1));
    APainter.setBrush(CFailed);
    APainter.drawEllipse(Disc);
    const double Arm = ASize * 0.22;
    const QPointF C = Disc.center();
    APainter.setPen(QPen(Qt::white, std::max(1.2, ASize * 0.14), Qt::SolidLine, Qt::RoundCap));
    APainter.drawLine(C + QPointF(-Arm, -Arm), C + QPointF(Arm, Arm));
    APainter.drawLine(C + QPointF(-Arm, Arm), C + QPointF(Arm, -Arm));
    // A brush left set here would fill the next shape drawn as an outline, such as the frame of a
    // failed block on the following worker's row.
    APainter.setBrush(Qt::NoBrush);
}

void PaintFaultMark(QPainter& APainter, double AX, double ABottom, double ASize)
{
    // The diamond stands on ABottom, where the failure's disc hangs from its top. For ASize 10 its
    // centre is 5 above ABottom; the exclamation mark's stroke runs from 2.5 above the centre to
    // 0.5 below it, and its dot, round because of the pen's cap, is 2.1 below.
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
        // The same path is drawn twice under two clips that do not overlap: the strips above
        // FaintTop and below FaintBottom, then the strip between them. IntersectClip keeps the
        // plot's clip that PaintTimeline set, and restore brings it back after each pass. The
        // bounds are grown by AHead because a path's bounding box leaves out the pen's width, and
        // a level arrow's box has no height at all.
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
    // A quadratic curve arrives at its end along the line from its control point, so this is the
    // direction the head must point. When the two coincide there is no direction to divide by its
    // length, and the arrow stays without a head.
    const QPointF Dir = A.To - A.Control;
    const double Len = std::hypot(Dir.x(), Dir.y());
    if (Len <= 0)
        return;
    // U runs along the arrow and N across it. The head's tip is on To, and its base lies AHead
    // back along U and is AHead wide, half to each side along N. It is drawn outside both clips
    // above, so it is always at full strength.
    const QPointF U = Dir / Len, N(-U.y(), U.x());
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(Colour);
    APainter.drawPolygon(QPolygonF({A.To, A.To - U * AHead + N * AHead * 0.5, A.To - U * AHead - N * AHead * 0.5}));
    APainter.setBrush(Qt::NoBrush);
}

namespace {

QRectF QueueBand(const TTimelineLayout& AL)
{
    const QRectF Row = AL.Row(CLockRow);
    return {Row.left(), Row.top() + Row.height() * CQueueBand.Top, Row.width(), Row.height() * CQueueBand.Height};
}

void PaintText(QPainter& APainter, const TPlacedText& AText)
{
    if (AText.Text.isEmpty())
        return;
    APainter.setPen(AText.Ink);
    // A wrapped text must break at the same width as when it was measured, so it starts at the top
    // left of its box. A single line's box is the text's own size, so centring it there only evens
    // out rounding.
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
    // The labels are below the plot, so the axis has to be painted before PaintTimeline clips to
    // the plot. The grid is then also under all the spans.
    for (const TTick& T : AL.Ticks)
        PaintText(APainter, T.Label);
}

// AText centred on the part of ABlock inside APlot, where it fits.
void Label(QPainter& APainter, const QRectF& APlot, const QRectF& AWhole, const QString& AText, const QColor& AFill)
{
    // Centring on the visible part keeps the text readable when a long block runs out of the view
    // at either side.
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
    // Add the blocks of one row and band in order of their left edges: joining only moves the
    // right edge, so the top and height of the first block stand for all that join it. One object
    // has one colour and one style, so another look needs another object.
    TBlocks(QPainter& APainter, QColor ABase, TSpanStyle AStyle) : FPainter(APainter), FBase(ABase), FStyle(AStyle) {}
    TBlocks(const TBlocks&) = delete;
    TBlocks& operator=(const TBlocks&) = delete;
    // The last block is still pending when the adding ends; leaving the scope paints it. That is
    // why callers put each layer in braces of its own: a layer must be flushed before the one over
    // it starts. The painter has to outlive the object.
    ~TBlocks() { Flush(); }

    void Add(const QRectF& ABlock)
    {
        // With 10 to 12 pending, a block from 12.4 to 13 joins it, making 10 to 13; one that
        // starts at 13.6 is past 13.5, so the pending one is painted and the new one waits. A gap
        // of up to half a pixel is thus filled over. The max keeps a shorter block inside the
        // pending one from shrinking it.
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
    // FPending means something only while this is set. Flush clears it, so flushing again, as the
    // destructor may, paints nothing twice.
    bool FHas = false;
};

void PaintWorkerRows(QPainter& APainter, const TTimelineLayout& AL, const TTimeline& AT)
{
    const std::int64_t From = AL.Axis.From, To = AL.Axis.From + AL.Axis.Span;
    for (std::int32_t Lane = 1; Lane <= AT.Workers; ++Lane) {
        const std::int32_t Row = RowOfLane(Lane);
        const QColor Base = WorkerColour(Lane);
        const auto Spans = AT.InRange(Lane, From, To);
        // The unit numbers wait here until all blocks are flushed, as a fill still pending would
        // cover a number drawn at once. Each keeps its own unit's block, so it is centred on that
        // unit even where fills were joined.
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
            // A unit that failed goes to a different object from its neighbours, so it never
            // merges into a sound one. The four are flushed independently, whenever a gap comes or
            // the scope ends, so no order among them may be relied on.
            TBlocks Work(APainter, Base, TSpanStyle::ssWork), Failed(APainter, Base, TSpanStyle::ssFailed),
                Waits(APainter, Base, TSpanStyle::ssLockWait), Holds(APainter, Base, TSpanStyle::ssHold);
            for (const std::int32_t I : Spans) {
                const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
                const double X0 = AL.Axis.X(S.Begin), X1 = AL.Axis.X(S.End);
                if (S.Kind == TJJSpanKind::skWork) {
                    const QRectF B = Band(AL, Row, CWorkBand, X0, X1, CMinWorkPx);
                    (S.Failed ? Failed : Work).Add(B);
                    // Keeps a run seen from afar from making a string for each unit; Label still
                    // decides whether the number really fits.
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
        {
            // Inside a wait for the UI thread, drawn over it.
            TBlocks RoomWaits(APainter, Base, TSpanStyle::ssRoomWait);
            for (const std::int32_t I : Spans) {
                const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
                if (S.Kind == TJJSpanKind::skRoomWait)
                    RoomWaits.Add(Band(AL, Row, CHoldBand, AL.Axis.X(S.Begin), AL.Axis.X(S.End), CMinBlockPx));
            }
        }
        for (const auto& [Block, Text] : Labels)
            Label(APainter, AL.Plot, Block, Text, Base);
        // The marks, antialiased; the hint is switched for them alone, as
        // switching it costs far more than a block's fill.
        for (const std::int32_t I : Spans) {
            const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
            if (S.Kind != TJJSpanKind::skFailure && S.Kind != TJJSpanKind::skFault)
                continue;
            // A failure or a fault is a moment, so its band has no width and only gives the top
            // and bottom to fit the mark between. The failure's mark hangs from its band's top and
            // the fault's stands on its band's bottom, each a pixel inside.
            const double X0 = AL.Axis.X(S.Begin);
            APainter.setRenderHint(QPainter::Antialiasing, true);
            if (S.Kind == TJJSpanKind::skFailure) {
                const QRectF B = Band(AL, Row, CFailureMark, X0, X0, 0);
                PaintFailureMark(APainter, X0, B.top() + 1, std::min(B.height(), AL.Line * CFailureMarkLines));
            } else {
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
    // Paints the column gathered so far, one pixel wide, and clears its height. Column itself
    // stays, so further narrow steps in the same pixel simply gather again.
    const auto FlushColumn = [&] {
        if (ColumnHeight > 0)
            APainter.fillRect(QRectF(Column, Band.bottom() - ColumnHeight, 1, ColumnHeight), CQueue);
        ColumnHeight = 0;
    };
    ForEachQueueStep(AL, AT, [&](double AX0, double AX1, std::int32_t AWaiting) {
        // The height is the share of workers waiting, capped at the full band: 3 waiting out of 12
        // fill a quarter of it.
        const double H = Band.height() * std::min(1.0, static_cast<double>(AWaiting) / std::max(1, AT.Workers));
        if (AX1 - AX0 < 1) {
            // Steps from 100.2 to 100.5 with 2 waiting and from 100.6 to 100.9 with 5 both fall in
            // column 100, which is painted once, at the height for 5, so a short peak is not lost.
            // A step belongs to the column it starts in. The starting value of Column is far off
            // any picture, so the first narrow step always opens a new one.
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
    // The last narrow steps have no later step to flush them. The texts come after this so that no
    // fill covers them.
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
        // One object per lane, as each worker's waits have its own colour. They are painted before
        // the closures, which cover them where the line was being shown.
        TBlocks Pending(APainter, WorkerColour(Lane), TSpanStyle::ssWork);
        for (const std::int32_t I : AT.InRange(Lane, From, To)) {
            const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
            if (S.Kind == TJJSpanKind::skUiWait)
                Pending.Add(Band(AL, CUiRow, CUiPendingBand, AL.Axis.X(S.Begin), AL.Axis.X(S.End), CMinBlockPx));
        }
    }
    // The UI thread's own work, under its closures' blocks.
    {
        TBlocks Own(APainter, CUiOwn, TSpanStyle::ssUiOwn);
        for (const std::int32_t I : AT.InRange(0, From, To)) {
            const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
            if (S.Kind == TJJSpanKind::skUiOwn)
                Own.Add(Band(AL, CUiRow, CUiOwnBand, AL.Axis.X(S.Begin), AL.Axis.X(S.End), CMinBlockPx));
        }
    }
    double Covered = -1e9;   // as on the lock's row
    for (const std::int32_t I : AT.InRange(0, From, To)) {
        const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
        if (S.Kind != TJJSpanKind::skUiRun)
            continue;
        // Served has an entry for each span, under the span's own index: the lane the closure
        // worked for. Without such a lane the closure is grey.
        const std::int32_t Served = AT.Story.Served[static_cast<std::size_t>(I)];
        const QColor Base = Served > 0 ? WorkerColour(Served) : QColor(0x70, 0x70, 0x70);
        const QRectF B = Band(AL, CUiRow, CUiRunBand, AL.Axis.X(S.Begin), AL.Axis.X(S.End), CMinBlockPx);
        // At a small scale many closures widen to the least width on the same pixels; one that
        // ends no further right than what is already painted is skipped, fill and label. One that
        // reaches further is painted whole, over the end of the one before.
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
    // A hold is drawn twice, on the lock's row and on its worker's, so its outline encloses both
    // and the rows between: for lane 3, from row 0 down to row 4.
    if (S.Kind == TJJSpanKind::skLockHeld)
        return Band(AL, CLockRow, CLockHoldBand, X0, AL.Axis.X(S.End), CMinBlockPx)
            .united(Band(AL, RowOfLane(S.Lane), Sh.Band, X0, AL.Axis.X(S.End), CMinBlockPx));
    // A span whose band is under a fifth of the row would get an outline too flat to see, so the
    // work band's height is used for it instead.
    return Band(AL, RowOfLane(S.Lane), Sh.Band.Height < 0.2 ? CWorkBand : Sh.Band, X0, AL.Axis.X(S.End), Sh.MinWidth);
}

void PaintMarks(QPainter& APainter, const TTimelineLayout& AL, const TTimeline& AT, const TTimelineMarks& AMarks)
{
    // An index of -1 or one past the spans means no mark. Block and the Story's lists index
    // without a check of their own, so this has to come first.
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
        // Two pixels out, a pen 2 wide leaves a pixel free around the block, so the frame does not
        // hide its edge. The closures' frames below are only one pixel out and use the same pen.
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
    // The layout leaves this text empty when the end is out of view, so it also decides whether
    // the line is drawn.
    if (AL.EndLabel.Text.isEmpty())
        return;
    const double Ex = AL.Axis.X(AT.End);
    APainter.setPen(QPen(CEnd, 1.5, Qt::DashLine));
    APainter.drawLine(QPointF(Ex, AL.Plot.top() - 2), QPointF(Ex, AL.Plot.bottom()));
    PaintText(APainter, AL.EndLabel);
}

}  // namespace

QRectF SpanBlock(const TTimelineLayout& AL, const TTimeline& AT, std::int32_t ASpan)
{
    // The checked way to Block for callers outside: an index that is no span gives an empty
    // rectangle.
    return ASpan >= 0 && static_cast<std::size_t>(ASpan) < AT.Spans.size() ? Block(AL, AT, ASpan) : QRectF();
}

void PaintTimeline(QPainter& APainter, const QRectF& ARect, const TTimeline& ATimeline, const TTimeView& AView,
                   const TTimelineMarks& AMarks)
{
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.fillRect(ARect, Qt::white);
    // Measured for the painter's own device, so that texts take the same room when drawn as when
    // placed, on a screen or any other resolution.
    const QFontMetricsF Metrics(APainter.font(), APainter.device());
    const TTimelineLayout L = TTimelineLayout::Of(Metrics, ARect, ATimeline, AView, AMarks.AskedTo);
    for (const TPlacedText& T : L.Header)
        PaintText(APainter, T);
    // With no spans to show or no workers there is only the white background and whatever header
    // the layout made.
    if (!ATimeline.Empty() && ATimeline.Workers >= 1) {
        PaintRows(APainter, L);
        PaintAxis(APainter, L);
        APainter.save();
        // Cuts off blocks and arrows that run past the view, so they do not cross the row labels;
        // the extra line above leaves room for marks and outlines that stick out of the top row.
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
        // After the restore, since the end's label is above the plot and the clip could cut it.
        PaintEnd(APainter, L, ATimeline);
        if (L.LegendItems)
            TLegend::Paint(APainter, *L.LegendItems);
        else
            TLegend::Paint(APainter, L.Legend, TLegendKind::lkTimeline);
        if (L.SummaryLayout)
            PaintRunSummary(APainter, *L.SummaryLayout);
        else
            PaintRunSummary(APainter, SummaryOf(Metrics, L, ATimeline));
    }
    APainter.restore();
}

void PaintTimeline(QPainter& APainter, const QRectF& ARect, const TTimeline& ATimeline)
{
    PaintTimeline(APainter, ARect, ATimeline, TTimeView::Whole(ATimeline));
}
