/*
 * Paints a run and turns mouse, wheel and keys into changes of what is shown. The run's data, view
 * and selection stay with TRunView: paintEvent reads them and picks the pair, the timeline or the
 * live picture, while input goes back through SetView, Select, SelectPrevious and Fit. Input acts
 * only when Interactive says so, and otherwise goes to QWidget. In the live picture LiveGeometry
 * settles the sizes first, and LiveRow and LiveLegend place things from them. The accessible texts
 * and rectangles come from the same sources as the picture.
 */
#include "ui/uRunCanvas.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ui/uLegend.h"
#include "ui/uLiveTrail.h"
#include "ui/uRunSummaryView.h"
#include "ui/uRunView.h"
#include "ui/uTimelineLayout.h"
#include "ui/uTimelinePaint.h"
#include "ui/uTimelineWords.h"

namespace {

// One notch of the wheel, one press of + or -.
constexpr double CWheelZoom = 1.25;
constexpr double CKeyZoom = 2;
// An arrow key pans by this share of what is shown.
constexpr double CKeyPanShare = 0.25;

const QColor CQueueColour(0x55, 0x55, 0x55);
// A live row: its state's line above a trail of this many lines at most.
constexpr double CLiveRowLines = 4.5;
// The live legend shows while it leaves each row this many lines.
constexpr double CLiveRowLinesWithLegend = 2.5;

// Puts a worker's present state into the trail's flags, so that PaintLive can merge it with
// recorded bins. Waiting for the UI thread or for room happens with the lock held, hence tfHold in
// those states as well. Idle and stopped leave the bin blank.
std::uint8_t NowFlags(TJJLaneState AState)
{
    switch (AState) {
    case TJJLaneState::lsWaitLock: return TLiveTrail::tfLockWait;
    case TJJLaneState::lsHoldLock: return TLiveTrail::tfHold;
    case TJJLaneState::lsWaitUi: return TLiveTrail::tfHold | TLiveTrail::tfUiWait;
    case TJJLaneState::lsWaitRoom: return TLiveTrail::tfHold | TLiveTrail::tfUiWait | TLiveTrail::tfRoomWait;
    case TJJLaneState::lsWorking: return TLiveTrail::tfWork;
    case TJJLaneState::lsPausing: return TLiveTrail::tfPause;
    case TJJLaneState::lsIdle:
    case TJJLaneState::lsStopped: return 0;
    }
    return 0;
}

// Columns of a strip split among the workers that share them, top to bottom.
void FillShared(QPainter& APainter, const QRectF& ARect, const std::vector<std::int32_t>& ALanes)
{
    if (ALanes.empty())
        return;
    // Equal shares: two workers in a part 20 pixels high get 10 each, the first one on top.
    const double H = ARect.height() / static_cast<double>(ALanes.size());
    for (std::size_t I = 0; I < ALanes.size(); ++I)
        APainter.fillRect(QRectF(ARect.left(), ARect.top() + H * static_cast<double>(I), ARect.width(), H),
                          WorkerColour(ALanes[I]));
}

// What each row's thread is doing now, top to bottom, in words. AQueued:
// lines queued for the UI thread and not shown yet (posted).
std::vector<QString> LiveStates(const std::vector<TJJLaneNow>& ANow, std::size_t AQueued)
{
    std::vector<std::int32_t> Holders, Served;
    std::int32_t Waiting = 0;
    for (std::size_t W = 0; W < ANow.size(); ++W) {
        const TJJLaneState S = ANow[W].State;
        // Workers are counted from 0 in the vector, but lanes, names and colours count from 1.
        const auto Lane = static_cast<std::int32_t>(W) + 1;
        // Three states hold the lock, but only lsWaitUi also counts as being served by the UI
        // thread.
        if (S == TJJLaneState::lsHoldLock || S == TJJLaneState::lsWaitUi || S == TJJLaneState::lsWaitRoom)
            Holders.push_back(Lane);
        if (S == TJJLaneState::lsWaitUi)
            Served.push_back(Lane);
        Waiting += S == TJJLaneState::lsWaitLock;
    }
    // The lock's and the UI thread's rows come before the workers', so worker W's text is at W +
    // CFirstWorkerRow.
    std::vector<QString> States(ANow.size() + CFirstWorkerRow);
    QString& Lock = States[CLockRow];
    // The workers' states are read one after another while they run, so more than one may seem to
    // hold the lock; the lowest-numbered is named.
    Lock = Holders.empty() ? TRunView::tr("free") : TRunView::tr("held by worker %1").arg(Holders.front());
    if (Waiting > 0)
        Lock += TRunView::tr(", %n waiting", nullptr, Waiting);
    // Queued lines come first: a worker waiting for the UI thread then
    // waits behind them.
    if (AQueued > 0)
        States[CUiRow] = TRunView::tr("lines queued to show: %1").arg(AQueued);
    else if (!Served.empty())
        States[CUiRow] = TRunView::tr("showing a line of worker %1").arg(Served.front());
    else
        States[CUiRow] = TRunView::tr("idle");
    for (std::size_t W = 0; W < ANow.size(); ++W)
        States[W + CFirstWorkerRow] = StateText(ANow[W]);
    return States;
}

}  // namespace

// The rows area: live rows and trails during a run, the timeline after it.
// Its texts are TRunView's: a plain tr() here would be QWidget's.
TRunCanvas::TRunCanvas(TRunView* AView) : QWidget(AView), FView(AView)
{
    setObjectName(QStringLiteral("RunCanvas"));
    setMinimumHeight(200);
    // Moves then arrive only while a button is down, which is all that dragging needs.
    setMouseTracking(false);
    // Every picture it paints (live, timeline, pair) fills its whole rect
    // first: nothing of the panel or the window beneath needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Keys after a click; Tab keeps to the designed log and button.
    setFocusPolicy(Qt::ClickFocus);
}

bool TRunCanvas::Interactive() const
{
    return !FView->Live() && !FView->Timeline().Empty();
}

// Is 0 when there is nothing to show, so callers that divide by it use at least 1.
std::int32_t TRunCanvas::Rows() const
{
    if (FView->Live())
        return FView->Recorder() ? FView->Recorder()->Workers() + CFirstWorkerRow : 0;
    return FView->Timeline().Empty() ? 0 : FView->Timeline().Workers + CFirstWorkerRow;
}

QString TRunCanvas::AccessibleRowName(int ARow) const
{
    return RowName(ARow);
}

QString TRunCanvas::AccessibleRowText(int ARow) const
{
    if (!FView->Live()) {
        // The selected span's words too, a wait's chain among them.
        const TTimeline& T = FView->Timeline();
        const std::int32_t Selected = FView->Selected();
        // The selection may be none (negative) and is checked against the spans before use; its
        // words go only to the row its lane belongs to.
        if (Selected >= 0 && static_cast<std::size_t>(Selected) < T.Spans.size() &&
            RowOfLane(T.Spans[static_cast<std::size_t>(Selected)].Lane) == ARow)
            return TRunView::tr("%1\nSelected: %2").arg(RowSummary(T, ARow), SpanText(T, Selected));
        return RowSummary(T, ARow);
    }
    const std::vector<QString> States = LiveStates(Now(), FView->QueuedLines());
    return ARow >= 0 && static_cast<std::size_t>(ARow) < States.size() ? States[static_cast<std::size_t>(ARow)]
                                                                       : QString();
}

QRect TRunCanvas::AccessibleRowRect(int ARow) const
{
    if (FView->Live())
        return LiveRow(ARow).Whole.toAlignedRect();
    const TTimelineLayout L = FView->Layout();
    const QRectF R = L.Row(ARow);
    return QRectF(L.Area.left(), R.top(), L.Area.width(), R.height()).toAlignedRect();
}

QString TRunCanvas::AccessibleSummary() const
{
    // Asks in the same order as paintEvent, so that the words describe the picture on show.
    if (FView->Comparing())
        return TRunPair::Described(FView->Paired(0), FView->Paired(1));
    if (!FView->Live())
        return TRunSummaryView::Described(FView->Timeline());
    const TJJRunStats Progress = FView->Recorder() ? FView->Recorder()->Progress() : TJJRunStats{};
    return TRunView::tr("Run in progress: %1 of %2 units finished, %3 failures. Each row says what its thread "
                        "is doing now.")
        .arg(Progress.Finished)
        .arg(FView->Units())
        .arg(Progress.Failures);
}

void TRunCanvas::paintEvent(QPaintEvent*)
{
    QPainter P(this);
    if (FView->Comparing()) {
        PaintPair(P, rect(), FView->Paired(0), FView->Paired(1));
        return;
    }
    if (!FView->Live()) {
        PaintTimeline(P, rect(), FView->Timeline(), FView->View(), FView->Marks());
        return;
    }
    PaintLive(P);
}

void TRunCanvas::wheelEvent(QWheelEvent* AEvent)
{
    if (!Interactive())
        return QWidget::wheelEvent(AEvent);
    const TTimelineLayout L = FView->Layout();
    const QPoint Delta = AEvent->angleDelta();
    if (Delta.y() != 0) {
        // With the pointer beside the plot, the zoom is centred on the plot's nearer edge.
        const double X = std::clamp(AEvent->position().x(), L.Plot.left(), L.Plot.right());
        // A wheel notch is 120 units. One notch up gives 1.25, one down 0.8, and a half step of 60
        // from a fine wheel about 1.12.
        const double Factor = std::pow(CWheelZoom, Delta.y() / 120.0);
        FView->SetView(FView->View().Zoomed(Factor, L.Axis.Time(X), FView->Limits()));
    } else if (Delta.x() != 0) {
        // The sign is turned: a positive sideways delta moves the view to earlier times, as the
        // left arrow key does.
        Pan(-Delta.x() / 120.0 * CKeyPanShare);
    }
    AEvent->accept();
}

void TRunCanvas::mousePressEvent(QMouseEvent* AEvent)
{
    if (!Interactive() || AEvent->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(AEvent);
    // A press only notes where it began; whether it is a click or a drag is settled by the moves
    // and the release.
    FPressed = true;
    FDragging = false;
    FPressAt = AEvent->position();
    FPressView = FView->View();
    AEvent->accept();
}

void TRunCanvas::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (!FPressed || !Interactive())
        return QWidget::mouseMoveEvent(AEvent);
    const double Dx = AEvent->position().x() - FPressAt.x();
    // Smaller moves still count as a click, so a slightly shaky hand can select a span. Once
    // dragging has begun, this distance no longer matters.
    if (!FDragging && std::abs(Dx) < QApplication::startDragDistance())
        return;
    if (!FDragging) {
        FDragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    const TTimelineLayout L = FView->Layout();
    // Turns pixels into time by the view at the press: 100 pixels to the right in a plot 800 wide
    // that spans 8000 gives -1000, and the times under the pointer follow it. Reckoning from the
    // press rather than the last move keeps rounding from adding up, and bringing the pointer back
    // restores the view.
    const auto Delta = static_cast<std::int64_t>(-Dx * static_cast<double>(FPressView.Span()) / L.Plot.width());
    FView->SetView(FPressView.Panned(Delta, FView->Limits()));
    AEvent->accept();
}

void TRunCanvas::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (!FPressed || AEvent->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(AEvent);
    FPressed = false;
    // The end of a drag selects nothing; only a press that never became a drag does.
    if (FDragging) {
        FDragging = false;
        unsetCursor();
    } else if (Interactive()) {
        // Each run of a pair has its own layout and timeline, and its own selection call. A
        // negative hit, where no span lies, is passed on as it is.
        if (PreviousAt(AEvent->position()))
            FView->SelectPrevious(HitTest(FView->PreviousLayout(), FView->PreviousTimeline(), AEvent->position()));
        else
            FView->Select(HitTest(FView->Layout(), FView->Timeline(), AEvent->position()));
    }
    AEvent->accept();
}

void TRunCanvas::keyPressEvent(QKeyEvent* AEvent)
{
    if (!Interactive())
        return QWidget::keyPressEvent(AEvent);
    const TTimeView Whole = FView->Limits();
    const TTimeView& V = FView->View();
    // Keys have no pointer position to zoom about, so the middle of the view stays in place.
    const std::int64_t Middle = V.From + V.Span() / 2;
    switch (AEvent->key()) {
    case Qt::Key_Plus:
    // On many keyboards + is Shift with =, so the plain key zooms as well.
    case Qt::Key_Equal: FView->SetView(V.Zoomed(CKeyZoom, Middle, Whole)); break;
    // The reciprocal undoes one press of +, as long as the limits did not cut either step.
    case Qt::Key_Minus: FView->SetView(V.Zoomed(1 / CKeyZoom, Middle, Whole)); break;
    case Qt::Key_Left: Pan(-CKeyPanShare); break;
    case Qt::Key_Right: Pan(CKeyPanShare); break;
    case Qt::Key_Home:
    case Qt::Key_0:
    case Qt::Key_F: FView->Fit(); break;
    case Qt::Key_Escape: FView->Select(-1); break;
    // Keys without a meaning here go to QWidget, which leaves them for the parent.
    default: return QWidget::keyPressEvent(AEvent);
    }
    AEvent->accept();
}

bool TRunCanvas::event(QEvent* AEvent)
{
    if (AEvent->type() != QEvent::ToolTip)
        return QWidget::event(AEvent);
    auto* Help = static_cast<QHelpEvent*>(AEvent);
    const QString Text = Interactive() ? TipAt(Help->pos()) : QString();
    if (Text.isEmpty()) {
        // A tip left from another span would otherwise stay up. True is still returned, as the
        // event has been dealt with.
        QToolTip::hideText();
        AEvent->ignore();
        return true;
    }
    QToolTip::showText(Help->globalPos(), Text, this);
    return true;
}

bool TRunCanvas::PreviousAt(const QPointF& APoint) const
{
    // Run 0 of the pair is the previous one; only the height of the point decides between the
    // runs.
    return FView->Comparing() && FView->PairLayout().RunAt(APoint.y()) == 0;
}

QString TRunCanvas::TipAt(const QPointF& APoint) const
{
    const bool Previous = PreviousAt(APoint);
    // Timeline and layout have to come from the same run: HitTest's answer is an index into that
    // timeline's spans.
    const TTimeline& T = Previous ? FView->PreviousTimeline() : FView->Timeline();
    const TTimelineLayout L = Previous ? FView->PreviousLayout() : FView->Layout();
    const std::int32_t Span = HitTest(L, T, APoint);
    // A wait's chain as it was at the pointer's moment.
    return Span < 0 ? QString() : SpanText(T, Span, L.Axis.Time(APoint.x()));
}

// A positive share moves to later times: 0.25 of a span of 8000 is 2000. Panned is given the
// limits.
void TRunCanvas::Pan(double AShare)
{
    const TTimeView& V = FView->View();
    FView->SetView(V.Panned(static_cast<std::int64_t>(AShare * static_cast<double>(V.Span())),
                            FView->Limits()));
}

TRunCanvas::TLiveGeometry TRunCanvas::LiveGeometry() const
{
    TLiveGeometry G;
    G.Line = LiveLine();
    G.Pad = LivePad();
    const double Height = TLegend::Height(QFontMetricsF(font(), this), width() - 2 * G.Pad, TLegendKind::lkLive);
    const double RowsRoom = height() - 3 * G.Pad - G.Line - Height;
    // Seven rows would get 45.7 each, above the 40 that 2.5 lines of 16 need, so the legend stays.
    // Nine would get 35.6, and it is dropped.
    G.Legend = RowsRoom / std::max(1, Rows()) >= CLiveRowLinesWithLegend * G.Line ? Height : 0;
    // Shares out the height again, with the legend's room returned if it was dropped: nine rows
    // then get 368 / 9, about 40.9. The cap of 4.5 lines, 72 here, keeps a few rows from
    // stretching over a tall canvas.
    G.RowHeight = std::min(CLiveRowLines * G.Line,
                           (height() - 2 * G.Pad - G.Line - (G.Legend > 0 ? G.Legend + G.Pad : 0)) / std::max(1, Rows()));
    return G;
}

QRectF TRunCanvas::LiveLegend() const
{
    return LiveLegend(LiveGeometry());
}

QRectF TRunCanvas::LiveLegend(const TLiveGeometry& AG) const
{
    if (AG.Legend <= 0)
        return {};
    // Row number Rows() is the place just below the last row, where the foot line stands; the
    // legend goes a pad beneath that.
    return {AG.Pad, LiveRow(AG, Rows()).Whole.top() + AG.Line + AG.Pad, width() - 2 * AG.Pad, AG.Legend};
}

// ARow may equal the row count: its top is where the foot line goes. The three rectangles are the
// whole row, its text line and the trail strip.
TRunCanvas::TLiveRow TRunCanvas::LiveRow(const TLiveGeometry& AG, std::int32_t ARow) const
{
    const double Line = AG.Line, Pad = AG.Pad, RowHeight = AG.RowHeight;
    const double Top = Pad + ARow * RowHeight;
    return {QRectF(Pad, Top, width() - 2 * Pad, RowHeight), QRectF(Pad, Top, width() - 2 * Pad, Line),
            QRectF(Pad, Top + Line + 1, width() - 2 * Pad, std::max(2.0, RowHeight - Line - Pad * 0.6))};
}

std::vector<TJJLaneNow> TRunCanvas::Now() const
{
    const TJJRecorder* R = FView->Recorder();
    // Without a recorder the result is empty, and LiveStates then describes just the lock and the
    // UI thread.
    std::vector<TJJLaneNow> States(R != nullptr ? static_cast<std::size_t>(R->Workers()) : 0);
    for (std::size_t W = 0; W < States.size(); ++W)
        States[W] = R->Now(static_cast<std::int32_t>(W));
    return States;
}

void TRunCanvas::PaintLive(QPainter& P)
{
    // Comes before the test for a recorder, because an opaque widget must cover its rectangle even
    // with nothing to show.
    P.fillRect(rect(), Qt::white);
    const TJJRecorder* R = FView->Recorder();
    if (R == nullptr)
        return;
    const TLiveTrail& Trail = FView->Trail();
    const std::int32_t Workers = R->Workers();
    const std::int32_t RowCount = Rows();
    const TLiveGeometry G = LiveGeometry();
    const double Line = G.Line;
    const double Pad = G.Pad;
    const double BinWidth = (width() - 2 * Pad) / TLiveTrail::CBins;
    const std::int64_t Newest = Trail.Newest();
    // Negative until the run has filled CBins bins, hence the loops below begin at 0 or later.
    const std::int64_t Oldest = Newest - TLiveTrail::CBins + 1;

    // The states now, and each worker's flags per bin, the state in
    // progress included from where its recorded spans end.
    const std::vector<TJJLaneNow> Now = this->Now();
    const std::vector<QString> States = LiveStates(Now, FView->QueuedLines());
    const auto Flags = [&](std::int32_t AWorker, std::int64_t ABin) {
        std::uint8_t F = Trail.At(AWorker, ABin);
        // If a worker's recorded spans end in bin 40 and the newest is 43, bins 40 to 43 also get
        // its present state. Bin 40 may thus show both what was recorded and what goes on now.
        if (ABin >= TLiveTrail::BinOf(Trail.RecordedTo(AWorker)))
            F |= NowFlags(Now[static_cast<std::size_t>(AWorker)].State);
        return F;
    };
    const auto Column = [&](const QRectF& AStrip, std::int64_t ABin) {
        // The newest bin ends at the strip's right edge, and older ones lie to its left.
        const double X = AStrip.right() - static_cast<double>(Newest - ABin + 1) * BinWidth;
        // Bin widths are fractional; rounding up closes the gaps between columns, so a bin 2.4
        // wide is drawn 3 wide.
        return QRectF(X, AStrip.top(), std::ceil(BinWidth), AStrip.height());
    };
    const auto Part = [](const QRectF& AColumn, double ATop, double AHeight) {
        return QRectF(AColumn.left(), AColumn.top() + AColumn.height() * ATop, AColumn.width(),
                      AColumn.height() * AHeight);
    };

    for (std::int32_t Row = 0; Row < RowCount; ++Row) {
        const auto [Whole, Text, Strip] = LiveRow(G, Row);
        P.fillRect(Strip, QColor(0xf3, 0xf4, 0xf7));
        double TextLeft = 0;
        if (Row == CLockRow) {
            for (std::int64_t B = std::max<std::int64_t>(0, Oldest); B <= Newest; ++B) {
                // A bin covers a stretch of time in which the lock can change hands, so several
                // holders may share its column.
                std::vector<std::int32_t> Held;
                std::int32_t Queued = 0;
                for (std::int32_t W = 0; W < Workers; ++W) {
                    const std::uint8_t F = Flags(W, B);
                    if (F & (TLiveTrail::tfHold | TLiveTrail::tfUiWait))
                        Held.push_back(W + 1);
                    Queued += (F & TLiveTrail::tfLockWait) != 0;
                }
                const QRectF C = Column(Strip, B);
                FillShared(P, Part(C, 0, 0.55), Held);
                // The queue grows from the bottom with the share of workers waiting: 2 of 5 give
                // 0.16 of the height. At its full 0.4 it still stays clear of the holders, who
                // take the top 0.55.
                const double Q = 0.4 * std::min(1.0, static_cast<double>(Queued) / std::max(1, Workers));
                if (Queued > 0)
                    P.fillRect(Part(C, 1 - Q, Q), CQueueColour);
            }
        } else if (Row == CUiRow) {
            for (std::int64_t B = std::max<std::int64_t>(0, Oldest); B <= Newest; ++B) {
                std::vector<std::int32_t> Lines;
                for (std::int32_t W = 0; W < Workers; ++W)
                    if (Flags(W, B) & TLiveTrail::tfUiWait)
                        Lines.push_back(W + 1);
                FillShared(P, Part(Column(Strip, B), 0.15, 0.7), Lines);
            }
        } else {
            const std::int32_t W = Row - CFirstWorkerRow;
            const QColor Base = WorkerColour(W + 1);
            const double Swatch = Line * 0.6;
            P.fillRect(QRectF(Text.left(), Text.center().y() - Swatch / 2, Swatch, Swatch), Base);
            // Moves the text past the colour swatch; the lock's and the UI thread's rows have none
            // and keep 0.
            TextLeft = Line * 0.9;
            // One stripe per kind, so that a bin with several shows them all.
            for (std::int64_t B = std::max<std::int64_t>(0, Oldest); B <= Newest; ++B) {
                const std::uint8_t F = Flags(W, B);
                if (F == 0)
                    continue;
                const QRectF C = Column(Strip, B);
                if (F & TLiveTrail::tfLockWait)
                    FillStyled(P, Part(C, 0, 0.3), Base, TSpanStyle::ssLockWait);
                // All forms of holding the lock share one stripe. The most specific style is
                // tested first, since a wait for room also carries the UI wait and hold flags.
                if (F & (TLiveTrail::tfHold | TLiveTrail::tfUiWait))
                    FillStyled(P, Part(C, 0.35, 0.3), Base,
                               F & TLiveTrail::tfRoomWait ? TSpanStyle::ssRoomWait
                               : F & TLiveTrail::tfUiWait ? TSpanStyle::ssUiWait
                                                          : TSpanStyle::ssHold);
                if (F & TLiveTrail::tfWork)
                    FillStyled(P, Part(C, 0.7, 0.3), Base, F & TLiveTrail::tfFailed ? TSpanStyle::ssFailed : TSpanStyle::ssWork);
                // Compared for equality, unlike the others: the thin pause line is drawn only in a
                // bin that holds nothing but a pause.
                if (F == TLiveTrail::tfPause)
                    FillStyled(P, Part(C, 0.47, 0.06), Base, TSpanStyle::ssPause);
            }
        }
        P.setPen(Qt::black);
        P.drawText(Text.adjusted(TextLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   TRunView::tr("%1: %2").arg(RowName(Row), States[static_cast<std::size_t>(Row)]));
    }
    // Which way time runs in the trails.
    P.setPen(QColor(0x70, 0x70, 0x70));
    // The row after the last one lends its top to the foot line, for which LiveGeometry kept a
    // line free.
    const QRectF Foot(Pad, LiveRow(G, RowCount).Whole.top(), width() - 2 * Pad, Line);
    const double Seconds = static_cast<double>(TLiveTrail::CBins * TLiveTrail::CBinNs) / 1e9;
    P.drawText(Foot, Qt::AlignLeft | Qt::AlignVCenter, TRunView::tr("%1 s ago").arg(Seconds, 0, 'f', 1));
    P.drawText(Foot, Qt::AlignRight | Qt::AlignVCenter, TRunView::tr("now"));
    // The rectangle is empty when LiveGeometry dropped the legend for lack of room.
    if (const QRectF Legend = LiveLegend(G); !Legend.isEmpty())
        TLegend::Paint(P, Legend, TLegendKind::lkLive);
}
