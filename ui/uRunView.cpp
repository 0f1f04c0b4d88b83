#include "ui/uRunView.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QSvgGenerator>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/WholeFile.h"
#include "trace/uJJTraceFile.h"
#include "ui/uLegend.h"
#include "ui/uRowsAccessible.h"
#include "ui/uTimelineWords.h"

namespace {

// Often enough for the eye, rare enough to cost nothing measurable.
constexpr int CSampleMs = 40;
// After the end every worker makes one more request and stops; give up
// waiting for that after this long (a pause of minutes, say).
constexpr qint64 CWindDownGuardMs = 3000;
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

std::uint8_t NowFlags(TJJLaneState AState)
{
    switch (AState) {
    case TJJLaneState::lsWaitLock: return TLiveTrail::tfLockWait;
    case TJJLaneState::lsHoldLock: return TLiveTrail::tfHold;
    case TJJLaneState::lsWaitUi: return TLiveTrail::tfHold | TLiveTrail::tfUiWait;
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
    const double H = ARect.height() / static_cast<double>(ALanes.size());
    for (std::size_t I = 0; I < ALanes.size(); ++I)
        APainter.fillRect(QRectF(ARect.left(), ARect.top() + H * static_cast<double>(I), ARect.width(), H),
                          WorkerColour(ALanes[I]));
}

// What each row's thread is doing now, top to bottom, in words.
std::vector<QString> LiveStates(const std::vector<TJJLaneNow>& ANow)
{
    std::vector<std::int32_t> Holders, Served;
    std::int32_t Waiting = 0;
    for (std::size_t W = 0; W < ANow.size(); ++W) {
        const TJJLaneState S = ANow[W].State;
        const auto Lane = static_cast<std::int32_t>(W) + 1;
        if (S == TJJLaneState::lsHoldLock || S == TJJLaneState::lsWaitUi)
            Holders.push_back(Lane);
        if (S == TJJLaneState::lsWaitUi)
            Served.push_back(Lane);
        Waiting += S == TJJLaneState::lsWaitLock;
    }
    std::vector<QString> States(ANow.size() + CFirstWorkerRow);
    QString& Lock = States[CLockRow];
    Lock = Holders.empty() ? TRunView::tr("free") : TRunView::tr("held by worker %1").arg(Holders.front());
    if (Waiting > 0)
        Lock += TRunView::tr(", %n waiting", nullptr, Waiting);
    States[CUiRow] =
        Served.empty() ? TRunView::tr("idle") : TRunView::tr("showing a line of worker %1").arg(Served.front());
    for (std::size_t W = 0; W < ANow.size(); ++W)
        States[W + CFirstWorkerRow] = StateText(ANow[W]);
    return States;
}

}  // namespace

// The rows area: live rows and trails during a run, the timeline after it.
// Its texts are TRunView's: a plain tr() here would be QWidget's.
class TRunView::TCanvas : public QWidget, public TAccessibleRows {
public:
    explicit TCanvas(TRunView* AView) : QWidget(AView), FView(AView)
    {
        setObjectName(QStringLiteral("RunCanvas"));
        setMinimumHeight(200);
        setMouseTracking(false);
        // Keys after a click; Tab keeps to the designed log and button.
        setFocusPolicy(Qt::ClickFocus);
    }

    bool Interactive() const { return !FView->FLive && !FView->FTimeline.Empty(); }

    // The rows shown: the live ones during a run, the timeline's after it.
    std::int32_t Rows() const
    {
        if (FView->FLive)
            return FView->FRecorder ? FView->FRecorder->Workers() + CFirstWorkerRow : 0;
        return FView->FTimeline.Empty() ? 0 : FView->FTimeline.Workers + CFirstWorkerRow;
    }

    int AccessibleRowCount() const override { return Rows(); }
    QString AccessibleRowName(int ARow) const override { return RowName(ARow); }
    QString AccessibleRowText(int ARow) const override
    {
        if (!FView->FLive)
            return RowSummary(FView->FTimeline, ARow);
        const std::vector<QString> States = LiveStates(Now());
        return ARow >= 0 && static_cast<std::size_t>(ARow) < States.size() ? States[static_cast<std::size_t>(ARow)]
                                                                           : QString();
    }
    QRect AccessibleRowRect(int ARow) const override
    {
        if (FView->FLive)
            return LiveRow(ARow).Whole.toAlignedRect();
        const TTimelineLayout L = FView->Layout();
        const QRectF R = L.Row(ARow);
        return QRectF(L.Area.left(), R.top(), L.Area.width(), R.height()).toAlignedRect();
    }
    QString AccessibleSummary() const override
    {
        if (!FView->FLive)
            return FView->FTimeline.Summary();
        const TJJRunStats Progress = FView->FRecorder ? FView->FRecorder->Progress() : TJJRunStats{};
        return TRunView::tr("Run in progress: %1 of %2 units finished, %3 failures. Each row says what its thread "
                            "is doing now.")
            .arg(Progress.Finished)
            .arg(FView->FProgress->maximum())
            .arg(Progress.Failures);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter P(this);
        if (!FView->FLive) {
            PaintTimeline(P, rect(), FView->FTimeline, FView->FView, FView->FMarks);
            return;
        }
        PaintLive(P);
    }

    void wheelEvent(QWheelEvent* AEvent) override
    {
        if (!Interactive())
            return QWidget::wheelEvent(AEvent);
        const TTimelineLayout L = FView->Layout();
        const QPoint Delta = AEvent->angleDelta();
        if (Delta.y() != 0) {
            const double X = std::clamp(AEvent->position().x(), L.Plot.left(), L.Plot.right());
            const double Factor = std::pow(CWheelZoom, Delta.y() / 120.0);
            FView->SetView(FView->FView.Zoomed(Factor, L.Axis.Time(X), TTimeView::Whole(FView->FTimeline)));
        } else if (Delta.x() != 0) {
            Pan(-Delta.x() / 120.0 * CKeyPanShare);
        }
        AEvent->accept();
    }

    void mousePressEvent(QMouseEvent* AEvent) override
    {
        if (!Interactive() || AEvent->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(AEvent);
        FPressed = true;
        FDragging = false;
        FPressAt = AEvent->position();
        FPressView = FView->FView;
        AEvent->accept();
    }

    void mouseMoveEvent(QMouseEvent* AEvent) override
    {
        if (!FPressed || !Interactive())
            return QWidget::mouseMoveEvent(AEvent);
        const double Dx = AEvent->position().x() - FPressAt.x();
        if (!FDragging && std::abs(Dx) < QApplication::startDragDistance())
            return;
        if (!FDragging) {
            FDragging = true;
            setCursor(Qt::ClosedHandCursor);
        }
        const TTimelineLayout L = FView->Layout();
        const auto Delta = static_cast<std::int64_t>(-Dx * static_cast<double>(FPressView.Span()) / L.Plot.width());
        FView->SetView(FPressView.Panned(Delta, TTimeView::Whole(FView->FTimeline)));
        AEvent->accept();
    }

    void mouseReleaseEvent(QMouseEvent* AEvent) override
    {
        if (!FPressed || AEvent->button() != Qt::LeftButton)
            return QWidget::mouseReleaseEvent(AEvent);
        FPressed = false;
        if (FDragging) {
            FDragging = false;
            unsetCursor();
        } else if (Interactive()) {
            FView->Select(HitTest(FView->Layout(), FView->FTimeline, AEvent->position()));
        }
        AEvent->accept();
    }

    void keyPressEvent(QKeyEvent* AEvent) override
    {
        if (!Interactive())
            return QWidget::keyPressEvent(AEvent);
        const TTimeView Whole = TTimeView::Whole(FView->FTimeline);
        const TTimeView& V = FView->FView;
        const std::int64_t Middle = V.From + V.Span() / 2;
        switch (AEvent->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: FView->SetView(V.Zoomed(CKeyZoom, Middle, Whole)); break;
        case Qt::Key_Minus: FView->SetView(V.Zoomed(1 / CKeyZoom, Middle, Whole)); break;
        case Qt::Key_Left: Pan(-CKeyPanShare); break;
        case Qt::Key_Right: Pan(CKeyPanShare); break;
        case Qt::Key_Home:
        case Qt::Key_0:
        case Qt::Key_F: FView->Fit(); break;
        case Qt::Key_Escape: FView->Select(-1); break;
        default: return QWidget::keyPressEvent(AEvent);
        }
        AEvent->accept();
    }

    bool event(QEvent* AEvent) override
    {
        if (AEvent->type() != QEvent::ToolTip)
            return QWidget::event(AEvent);
        auto* Help = static_cast<QHelpEvent*>(AEvent);
        const std::int32_t Span = Interactive() ? HitTest(FView->Layout(), FView->FTimeline, Help->pos()) : -1;
        if (Span < 0) {
            QToolTip::hideText();
            AEvent->ignore();
            return true;
        }
        QToolTip::showText(Help->globalPos(), SpanText(FView->FTimeline, Span), this);
        return true;
    }

private:
    friend class TRunView;   // LiveLegend
    void Pan(double AShare)
    {
        const TTimeView& V = FView->FView;
        FView->SetView(V.Panned(static_cast<std::int64_t>(AShare * static_cast<double>(V.Span())),
                                TTimeView::Whole(FView->FTimeline)));
    }

    // Where a live row goes: its state's line and its trail beneath.
    struct TLiveRow {
        QRectF Whole, Text, Strip;
    };
    double LiveLine() const { return fontMetrics().height(); }
    double LivePad() const { return std::round(LiveLine() * 0.5); }
    // The legend's height below the rows, 0 when the rows would be left
    // less than CLiveRowLinesWithLegend lines each.
    double LiveLegendHeight() const
    {
        const double Line = LiveLine(), Pad = LivePad();
        const double Height = TLegend::Height(QFontMetricsF(font(), this), width() - 2 * Pad, TLegendKind::lkLive);
        const double RowsRoom = height() - 3 * Pad - Line - Height;
        return RowsRoom / std::max(1, Rows()) >= CLiveRowLinesWithLegend * Line ? Height : 0;
    }
    QRectF LiveLegend() const
    {
        const double Height = LiveLegendHeight();
        if (Height <= 0)
            return {};
        const double Pad = LivePad();
        return {Pad, LiveRow(Rows()).Whole.top() + LiveLine() + Pad, width() - 2 * Pad, Height};
    }
    TLiveRow LiveRow(std::int32_t ARow) const
    {
        const double Line = LiveLine(), Pad = LivePad();
        const double Legend = LiveLegendHeight();
        const double RowHeight =
            std::min(CLiveRowLines * Line, (height() - 2 * Pad - Line - (Legend > 0 ? Legend + Pad : 0)) / std::max(1, Rows()));
        const double Top = Pad + ARow * RowHeight;
        return {QRectF(Pad, Top, width() - 2 * Pad, RowHeight), QRectF(Pad, Top, width() - 2 * Pad, Line),
                QRectF(Pad, Top + Line + 1, width() - 2 * Pad, std::max(2.0, RowHeight - Line - Pad * 0.6))};
    }
    std::vector<TJJLaneNow> Now() const
    {
        const TJJRecorder* R = FView->FRecorder.get();
        std::vector<TJJLaneNow> States(R != nullptr ? static_cast<std::size_t>(R->Workers()) : 0);
        for (std::size_t W = 0; W < States.size(); ++W)
            States[W] = R->Now(static_cast<std::int32_t>(W));
        return States;
    }
    void PaintLive(QPainter& P);

    TRunView* FView;
    bool FPressed = false, FDragging = false;
    QPointF FPressAt;
    TTimeView FPressView;
};

void TRunView::TCanvas::PaintLive(QPainter& P)
{
    P.fillRect(rect(), Qt::white);
    const TJJRecorder* R = FView->FRecorder.get();
    if (R == nullptr)
        return;
    const TLiveTrail& Trail = FView->FTrail;
    const std::int32_t Workers = R->Workers();
    const std::int32_t RowCount = Rows();
    const double Line = LiveLine();
    const double Pad = LivePad();
    const double BinWidth = (width() - 2 * Pad) / TLiveTrail::CBins;
    const std::int64_t Newest = Trail.Newest();
    const std::int64_t Oldest = Newest - TLiveTrail::CBins + 1;

    // The states now, and each worker's flags per bin, the state in
    // progress included from where its recorded spans end.
    const std::vector<TJJLaneNow> Now = this->Now();
    const std::vector<QString> States = LiveStates(Now);
    const auto Flags = [&](std::int32_t AWorker, std::int64_t ABin) {
        std::uint8_t F = Trail.At(AWorker, ABin);
        if (ABin >= TLiveTrail::BinOf(Trail.RecordedTo(AWorker)))
            F |= NowFlags(Now[static_cast<std::size_t>(AWorker)].State);
        return F;
    };
    const auto Column = [&](const QRectF& AStrip, std::int64_t ABin) {
        const double X = AStrip.right() - static_cast<double>(Newest - ABin + 1) * BinWidth;
        return QRectF(X, AStrip.top(), std::ceil(BinWidth), AStrip.height());
    };
    const auto Part = [](const QRectF& AColumn, double ATop, double AHeight) {
        return QRectF(AColumn.left(), AColumn.top() + AColumn.height() * ATop, AColumn.width(),
                      AColumn.height() * AHeight);
    };

    for (std::int32_t Row = 0; Row < RowCount; ++Row) {
        const auto [Whole, Text, Strip] = LiveRow(Row);
        P.fillRect(Strip, QColor(0xf3, 0xf4, 0xf7));
        double TextLeft = 0;
        if (Row == CLockRow) {
            for (std::int64_t B = std::max<std::int64_t>(0, Oldest); B <= Newest; ++B) {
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
            TextLeft = Line * 0.9;
            // One stripe per kind, so that a bin with several shows them all.
            for (std::int64_t B = std::max<std::int64_t>(0, Oldest); B <= Newest; ++B) {
                const std::uint8_t F = Flags(W, B);
                if (F == 0)
                    continue;
                const QRectF C = Column(Strip, B);
                if (F & TLiveTrail::tfLockWait)
                    FillStyled(P, Part(C, 0, 0.3), Base, TSpanStyle::ssLockWait);
                if (F & (TLiveTrail::tfHold | TLiveTrail::tfUiWait))
                    FillStyled(P, Part(C, 0.35, 0.3), Base,
                               F & TLiveTrail::tfUiWait ? TSpanStyle::ssUiWait : TSpanStyle::ssHold);
                if (F & TLiveTrail::tfWork)
                    FillStyled(P, Part(C, 0.7, 0.3), Base, F & TLiveTrail::tfFailed ? TSpanStyle::ssFailed : TSpanStyle::ssWork);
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
    const QRectF Foot(Pad, LiveRow(RowCount).Whole.top(), width() - 2 * Pad, Line);
    const double Seconds = static_cast<double>(TLiveTrail::CBins * TLiveTrail::CBinNs) / 1e9;
    P.drawText(Foot, Qt::AlignLeft | Qt::AlignVCenter, TRunView::tr("%1 s ago").arg(Seconds, 0, 'f', 1));
    P.drawText(Foot, Qt::AlignRight | Qt::AlignVCenter, TRunView::tr("now"));
    if (const QRectF Legend = LiveLegend(); !Legend.isEmpty())
        TLegend::Paint(P, Legend, TLegendKind::lkLive);
}

TRunView::TRunView(QWidget* AParent)
    : QWidget(AParent),
      FProgress(new QProgressBar(this)),
      FFailures(new QLabel(this)),
      FFaultLines(new QLabel(this)),
      FCanvas(new TCanvas(this)),
      FFit(new QPushButton(this)),
      FHint(new QLabel(this)),
      FSavePng(new QPushButton(this)),
      FSaveSvg(new QPushButton(this)),
      FSaveTrace(new QPushButton(this))
{
    setObjectName(QStringLiteral("RunView"));
    InstallRowsAccessibility();
    FProgress->setObjectName(QStringLiteral("RunProgress"));
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FFailures->setObjectName(QStringLiteral("RunFailures"));
    FFaultLines->setObjectName(QStringLiteral("RunFaults"));
    FFaultLines->setTextFormat(Qt::PlainText);
    FFaultLines->setWordWrap(true);
    FFaultLines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette FaultInk = FFaultLines->palette();
    FaultInk.setColor(QPalette::WindowText, QColor(0xb0, 0x10, 0x10));
    FFaultLines->setPalette(FaultInk);
    FFaultLines->hide();
    FFit->setObjectName(QStringLiteral("RunFit"));
    FHint->setObjectName(QStringLiteral("RunHint"));

    auto* Top = new QHBoxLayout;
    Top->addWidget(FProgress, 1);
    Top->addWidget(FFailures);
    auto* Zoom = new QHBoxLayout;
    Zoom->addWidget(FFit);
    Zoom->addWidget(FHint, 1);
    auto* Buttons = new QHBoxLayout;
    for (QPushButton* B : {FSavePng, FSaveSvg, FSaveTrace})
        Buttons->addWidget(B);
    auto* All = new QVBoxLayout(this);
    All->setContentsMargins(0, 0, 0, 0);
    All->addLayout(Top);
    All->addWidget(FFaultLines);
    All->addWidget(FCanvas, 1);
    All->addLayout(Zoom);
    All->addLayout(Buttons);

    connect(FFit, &QPushButton::clicked, this, &TRunView::Fit);
    connect(FSavePng, &QPushButton::clicked, this, [this] {
        AskAndSave(tr("Save the timeline as PNG"), tr("PNG images (*.png)"), QStringLiteral(".png"), &TRunView::SavePng);
    });
    connect(FSaveSvg, &QPushButton::clicked, this, [this] {
        AskAndSave(tr("Save the timeline as SVG"), tr("SVG images (*.svg)"), QStringLiteral(".svg"), &TRunView::SaveSvg);
    });
    connect(FSaveTrace, &QPushButton::clicked, this, [this] {
        AskAndSave(tr("Save the run's trace"), tr("Trace files (*.json)"), QStringLiteral(".json"),
                   &TRunView::SaveTrace);
    });
    FTimer.setInterval(CSampleMs);
    connect(&FTimer, &QTimer::timeout, this, &TRunView::Sample);
    Retranslate();
}

void TRunView::Retranslate()
{
    FProgress->setFormat(tr("%v / %m units"));
    FFailures->setMinimumWidth(FFailures->fontMetrics().horizontalAdvance(tr("failures: %1").arg(88888)));
    FFit->setText(tr("Fit"));
    FFit->setToolTip(tr("Show the whole run (Home)"));
    FSavePng->setText(tr("Save PNG…"));
    FSaveSvg->setText(tr("Save SVG…"));
    FSaveTrace->setText(tr("Save trace…"));
    FProgress->setAccessibleName(tr("Finished units"));
    FProgress->setAccessibleDescription(tr("How many of the run's units are finished."));
    FFailures->setAccessibleDescription(tr("Requests that failed and put their unit back, this run."));
    FFaultLines->setAccessibleDescription(
        tr("Workers that stopped in this run because an exception left their cycle, each with its report. "
           "They work again from the next run."));
    FCanvas->setAccessibleName(tr("Run timeline"));
    ShowFaults();
    UpdateControls();
    FFailures->setText(tr("failures: %1").arg(FRecorder ? FRecorder->Progress().Failures : 0));
    FCanvas->update();
}

void TRunView::changeEvent(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(AEvent);
}

QWidget* TRunView::Canvas() const noexcept
{
    return FCanvas;
}

TTimelineLayout TRunView::Layout() const
{
    return TTimelineLayout::Of(QFontMetricsF(FCanvas->font(), FCanvas), QRectF(FCanvas->rect()), FTimeline, FView,
                               FMarks.AskedTo);
}

QRectF TRunView::LiveLegend() const
{
    return FLive ? FCanvas->LiveLegend() : QRectF();
}

void TRunView::SetRecorder(std::shared_ptr<TJJRecorder> ARecorder, std::int32_t AUnits)
{
    FRecorder = std::move(ARecorder);
    FRunsBefore = FRunsStarted;
    FTaken = {};
    FTrail.Reset(FRecorder ? FRecorder->Workers() : 0);
    FProgress->setRange(0, AUnits);
}

void TRunView::BeforeRun()
{
    if (FRecorder && FLive)
        FRecorder->Take();   // the unfinished wind-down of the run before
    FTaken = {};
    FTrail.Reset(FRecorder ? FRecorder->Workers() : 0);
}

void TRunView::RunStarted()
{
    ++FRunsStarted;
    FLive = true;
    FEnded = false;
    FEndShown = false;
    FMarks = {};
    FFaults.clear();
    ShowFaults();
    UpdateControls();
    UpdateTimer();
    Sample();
    AnnounceRows();
}

void TRunView::AnnounceRows()
{
    QAccessibleEvent Rows(FCanvas, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&Rows);
    QAccessibleEvent Summary(FCanvas, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&Summary);
}

void TRunView::RunEnded()
{
    FEnded = true;
    FSinceEnd.start();
    Sample();
}

void TRunView::WorkerFault(std::int32_t AWorker, const std::string& AReport)
{
    FFaults.emplace_back(AWorker, AReport);
    ShowFaults();
}

void TRunView::ShowFaults()
{
    QStringList Lines;
    for (const auto& [Worker, Report] : FFaults)
        Lines << tr("Worker %1 stopped: %2").arg(QString::number(Worker + 1), QString::fromStdString(Report));
    FFaultLines->setText(Lines.join(QLatin1Char('\n')));
    FFaultLines->setVisible(!FFaults.empty());
}

void TRunView::UpdateTimer()
{
    if (FLive && isVisible())
        FTimer.start();
    else
        FTimer.stop();
}

void TRunView::UpdateControls()
{
    const bool Shown = !FLive && !FTimeline.Empty();
    for (QPushButton* B : {FFit, FSavePng, FSaveSvg, FSaveTrace})
        B->setEnabled(Shown);
    FHint->setText(FLive ? tr("trails: the last 1.5 s") : Shown ? tr("wheel: zoom · drag: pan · click: log lines") : QString());
}

void TRunView::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    UpdateTimer();
}

void TRunView::hideEvent(QHideEvent* AEvent)
{
    QWidget::hideEvent(AEvent);
    UpdateTimer();
}

void TRunView::TakeSpans()
{
    TJJTrace T = FRecorder->Take();
    FTaken.Workers = T.Workers;
    FTaken.Params = T.Params;
    // The recorder counts its coordinator's runs; the window counts its own.
    for (TJJSpan& S : T.Spans)
        if (S.Run != 0)
            S.Run += FRunsBefore;
    for (TJJRunRecord& R : T.Runs)
        R.Run += FRunsBefore;
    for (const TJJSpan& S : T.Spans)
        FTrail.Add(S);
    FTaken.Spans.insert(FTaken.Spans.end(), T.Spans.begin(), T.Spans.end());
    FTaken.Runs.insert(FTaken.Runs.end(), T.Runs.begin(), T.Runs.end());
}

void TRunView::Sample()
{
    if (!FRecorder)
        return;
    const TJJRunStats Progress = FRecorder->Progress();
    FProgress->setValue(Progress.Finished);
    FFailures->setText(tr("failures: %1").arg(Progress.Failures));
    // The live view shows the run's end once; while the workers wind down
    // the samples only wait for them to stop, and the timeline then
    // replaces that picture.
    if (!FEndShown) {
        if (FLive) {
            TakeSpans();
            FTrail.AdvanceTo(FRecorder->Elapsed());
        }
        FCanvas->update();
        FEndShown = FEnded;
    }
    if (!FEnded)
        return;
    bool AllStopped = true;
    for (std::int32_t W = 0; W < FRecorder->Workers(); ++W) {
        const TJJLaneState S = FRecorder->Now(W).State;
        AllStopped = AllStopped && (S == TJJLaneState::lsStopped || S == TJJLaneState::lsIdle);
    }
    if (AllStopped || FSinceEnd.elapsed() > CWindDownGuardMs)
        Settle();
}

void TRunView::Settle()
{
    TakeSpans();
    FLastTrace = std::move(FTaken);
    FTaken = {};
    FTimeline = TTimeline::FromTrace(FLastTrace);
    FView = TTimeView::Whole(FTimeline);
    FMarks = {};
    FLive = false;
    UpdateTimer();
    UpdateControls();
    FCanvas->update();
    AnnounceRows();
}

void TRunView::SetView(const TTimeView& AView)
{
    FView = FTimeline.Empty() ? AView : AView.Panned(0, TTimeView::Whole(FTimeline));
    FMarks.AskedTo = -1;
    FCanvas->update();
}

void TRunView::ShowRange(const TTimeView& AView, std::int64_t AAskedTo)
{
    SetView(AView);
    FMarks.AskedTo = AAskedTo;
}

void TRunView::Fit()
{
    SetView(TTimeView::Whole(FTimeline));
}

void TRunView::Select(std::int32_t ASpan)
{
    FMarks.Selected = ASpan >= 0 && static_cast<std::size_t>(ASpan) < FTimeline.Spans.size() ? ASpan : -1;
    FCanvas->update();
    if (FMarks.Selected < 0)
        return;
    const TJJLineRange Lines = FTimeline.Story.Lines[static_cast<std::size_t>(FMarks.Selected)];
    if (!Lines.Empty())
        emit LinesChosen(Lines.First, Lines.Last);
}

void TRunView::MarkLine(std::int32_t ALine)
{
    const std::int32_t Span = FLive || FTimeline.Empty() || ALine < 0 ? -1 : FTimeline.Story.SpanOfLine(ALine);
    if (Span == FMarks.Marked)
        return;
    FMarks.Marked = Span;
    if (Span >= 0) {
        const TJJSpan& S = FTimeline.Spans[static_cast<std::size_t>(Span)];
        if (S.End < FView.From || S.Begin > FView.To) {
            FView = FView.Panned((S.Begin + S.End) / 2 - (FView.From + FView.To) / 2, TTimeView::Whole(FTimeline));
            FMarks.AskedTo = -1;
        }
    }
    FCanvas->update();
}

bool TRunView::Save(const QString& APath, QString& AError, const std::function<bool()>& AWrite) const
{
    if (FTimeline.Empty()) {
        AError = tr("no finished run to save");
        return false;
    }
    AError.clear();
    if (AWrite())
        return true;
    if (AError.isEmpty())
        AError = tr("cannot write %1").arg(QString::fromStdString(plat::TWholeFile::Quoted(APath.toStdString())));
    return false;
}

namespace {

// ABytes to APath whole or not at all, by the rules of plat::TWholeFile (a
// link at the path is replaced, not followed; a FIFO, device, socket or
// directory is refused). The picture is made in memory first, since an
// encoder writing straight to a file may miss a short write (QSvgGenerator
// does).
bool WriteWhole(const QString& APath, const QByteArray& ABytes, QString& AError)
{
    try {
        plat::TWholeFile File(APath.toStdString());
        const auto Size = static_cast<std::size_t>(ABytes.size());
        if (std::fwrite(ABytes.constData(), 1, Size, File.Stream()) != Size)
            throw std::runtime_error("cannot write " + plat::TWholeFile::Quoted(File.Path()) + ": " +
                                     std::strerror(errno));
        File.Commit();
    } catch (const std::exception& E) {
        AError = QString::fromStdString(E.what());
        return false;
    }
    return true;
}

}  // namespace

bool TRunView::SavePng(const QString& APath, QString& AError) const
{
    return Save(APath, AError, [&] {
        QImage Image(CExportSize, QImage::Format_ARGB32_Premultiplied);
        Image.fill(Qt::white);
        {
            QPainter P(&Image);
            P.setFont(font());
            PaintTimeline(P, QRectF(QPointF(0, 0), QSizeF(CExportSize)), FTimeline, FView, Note());
        }
        QByteArray Bytes;
        QBuffer Buffer(&Bytes);
        Buffer.open(QIODevice::WriteOnly);
        if (!Image.save(&Buffer, "PNG")) {
            AError = QStringLiteral("cannot write %1: the PNG could not be encoded")
                         .arg(QString::fromStdString(plat::TWholeFile::Quoted(APath.toStdString())));
            return false;
        }
        return WriteWhole(APath, Bytes, AError);
    });
}

bool TRunView::SaveSvg(const QString& APath, QString& AError) const
{
    return Save(APath, AError, [&] {
        QByteArray Bytes;
        QBuffer Buffer(&Bytes);
        Buffer.open(QIODevice::WriteOnly);
        QSvgGenerator Svg;
        Svg.setOutputDevice(&Buffer);
        Svg.setSize(CExportSize);
        Svg.setViewBox(QRect(QPoint(0, 0), CExportSize));
        Svg.setTitle(tr("jjdemo run timeline"));
        Svg.setDescription(FTimeline.Summary());
        QPainter P;
        if (!P.begin(&Svg)) {
            AError = QStringLiteral("cannot write %1: the SVG could not be drawn")
                         .arg(QString::fromStdString(plat::TWholeFile::Quoted(APath.toStdString())));
            return false;
        }
        P.setFont(font());
        PaintTimeline(P, QRectF(QPointF(0, 0), QSizeF(CExportSize)), FTimeline, FView, Note());
        // The generator writes its closing tags at end().
        if (!P.end()) {
            AError = QStringLiteral("cannot write %1: the SVG could not be drawn")
                         .arg(QString::fromStdString(plat::TWholeFile::Quoted(APath.toStdString())));
            return false;
        }
        return WriteWhole(APath, Bytes, AError);
    });
}

bool TRunView::SaveTrace(const QString& APath, QString& AError) const
{
    return Save(APath, AError, [&] {
        try {
            // Nothing reaches the path until the whole trace is written.
            TJJTraceFile File(APath.toStdString(), FLastTrace.Workers, false);
            File.Add(FLastTrace);
            File.Close();
        } catch (const std::exception& E) {
            AError = QString::fromStdString(E.what());
            return false;
        }
        return true;
    });
}

void TRunView::AskAndSave(const QString& ATitle, const QString& AFilter, const QString& ASuffix,
                          bool (TRunView::*ASave)(const QString&, QString&) const)
{
    QString Path = QFileDialog::getSaveFileName(this, ATitle, QStringLiteral("jjdemo-run%1").arg(ASuffix), AFilter);
    if (Path.isEmpty())
        return;
    if (!Path.endsWith(ASuffix, Qt::CaseInsensitive))
        Path += ASuffix;
    QString Error;
    if (!(this->*ASave)(Path, Error))
        QMessageBox::warning(this, ATitle, Error);
}
