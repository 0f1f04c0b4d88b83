#include "ui/uRunView.h"

#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

#include "trace/uJJTraceFile.h"

namespace {

// Often enough for the eye, rare enough to cost nothing measurable.
constexpr int CSampleMs = 40;
// After the end every worker makes one more request and stops; give up
// waiting for that after this long (a pause of minutes, say).
constexpr qint64 CWindDownGuardMs = 3000;

}  // namespace

// The lanes area: live lanes during a run, the timeline after it.
class TRunView::TCanvas : public QWidget {
public:
    explicit TCanvas(TRunView* AView) : QWidget(AView), FView(AView) { setMinimumHeight(200); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter P(this);
        if (!FView->FLive) {
            PaintTimeline(P, rect(), FView->FTimeline);
            return;
        }
        P.fillRect(rect(), Qt::white);
        const TJJRecorder* R = FView->FRecorder.get();
        if (R == nullptr)
            return;
        const double Line = fontMetrics().height();
        const double Pad = Line * 0.5;
        const double LaneHeight = std::min(3.2 * Line, (height() - 2 * Pad) / R->Workers());
        for (std::int32_t W = 0; W < R->Workers(); ++W) {
            const TJJLaneNow Now = R->Now(W);
            const QRectF Lane(Pad, Pad + W * LaneHeight, width() - 2 * Pad, LaneHeight - Pad);
            P.setPen(Qt::black);
            P.drawText(Lane.adjusted(0, 0, 0, -Lane.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(LaneName(W + 1)));
            const QRectF Bar = Lane.adjusted(0, Lane.height() / 2, 0, 0);
            const QColor Colour = StateColour(Now.State);
            P.fillRect(Bar, Colour);
            P.setPen(Colour.lightness() < 140 ? Qt::white : Qt::black);
            P.drawText(Bar.adjusted(Pad, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, StateText(Now));
        }
    }

private:
    TRunView* FView;
};

TRunView::TRunView(QWidget* AParent)
    : QWidget(AParent),
      FProgress(new QProgressBar(this)),
      FFailures(new QLabel(this)),
      FCanvas(new TCanvas(this)),
      FSavePng(new QPushButton(QStringLiteral("Save PNG…"), this)),
      FSaveSvg(new QPushButton(QStringLiteral("Save SVG…"), this)),
      FSaveTrace(new QPushButton(QStringLiteral("Save trace…"), this))
{
    setObjectName(QStringLiteral("RunView"));
    FProgress->setObjectName(QStringLiteral("RunProgress"));
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FProgress->setFormat(QStringLiteral("%v / %m units"));
    FFailures->setObjectName(QStringLiteral("RunFailures"));
    FFailures->setText(QStringLiteral("failures: 0"));
    FFailures->setMinimumWidth(FFailures->fontMetrics().horizontalAdvance(QStringLiteral("failures: 00000")));

    auto* Top = new QHBoxLayout;
    Top->addWidget(FProgress, 1);
    Top->addWidget(FFailures);
    auto* Buttons = new QHBoxLayout;
    for (QPushButton* B : {FSavePng, FSaveSvg, FSaveTrace}) {
        B->setEnabled(false);
        Buttons->addWidget(B);
    }
    auto* All = new QVBoxLayout(this);
    All->setContentsMargins(0, 0, 0, 0);
    All->addLayout(Top);
    All->addWidget(FCanvas, 1);
    All->addLayout(Buttons);

    connect(FSavePng, &QPushButton::clicked, this, [this] {
        AskAndSave(QStringLiteral("Save the timeline as PNG"), QStringLiteral("PNG images (*.png)"),
                   QStringLiteral(".png"), &TRunView::SavePng);
    });
    connect(FSaveSvg, &QPushButton::clicked, this, [this] {
        AskAndSave(QStringLiteral("Save the timeline as SVG"), QStringLiteral("SVG images (*.svg)"),
                   QStringLiteral(".svg"), &TRunView::SaveSvg);
    });
    connect(FSaveTrace, &QPushButton::clicked, this, [this] {
        AskAndSave(QStringLiteral("Save the run's trace"), QStringLiteral("Trace files (*.json)"),
                   QStringLiteral(".json"), &TRunView::SaveTrace);
    });
    FTimer.setInterval(CSampleMs);
    connect(&FTimer, &QTimer::timeout, this, &TRunView::Sample);
}

void TRunView::SetRecorder(std::shared_ptr<TJJRecorder> ARecorder, std::int32_t AUnits)
{
    FRecorder = std::move(ARecorder);
    FProgress->setRange(0, AUnits);
}

void TRunView::BeforeRun()
{
    if (FRecorder && FLive)
        FRecorder->Take();   // the unfinished wind-down of the run before
}

void TRunView::RunStarted()
{
    FLive = true;
    FEnded = false;
    for (QPushButton* B : {FSavePng, FSaveSvg, FSaveTrace})
        B->setEnabled(false);
    UpdateTimer();
    Sample();
}

void TRunView::RunEnded()
{
    FEnded = true;
    FSinceEnd.start();
    Sample();
}

void TRunView::UpdateTimer()
{
    if (FLive && isVisible())
        FTimer.start();
    else
        FTimer.stop();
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

void TRunView::Sample()
{
    if (!FRecorder)
        return;
    const TJJRunStats Progress = FRecorder->Progress();
    FProgress->setValue(Progress.Finished);
    FFailures->setText(QStringLiteral("failures: %1").arg(Progress.Failures));
    FCanvas->update();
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
    FLastTrace = FRecorder->Take();
    FTimeline = TTimeline::FromTrace(FLastTrace);
    FLive = false;
    UpdateTimer();
    for (QPushButton* B : {FSavePng, FSaveSvg, FSaveTrace})
        B->setEnabled(!FTimeline.Empty());
    FCanvas->update();
}

bool TRunView::Save(const QString& APath, QString& AError, const std::function<bool()>& AWrite) const
{
    if (FTimeline.Empty()) {
        AError = QStringLiteral("no finished run to save");
        return false;
    }
    AError.clear();
    if (AWrite())
        return true;
    if (AError.isEmpty())
        AError = QStringLiteral("cannot write %1").arg(APath);
    return false;
}

namespace {

// ABytes to APath whole or not at all: written beside the path and renamed
// over it once every byte is in (QSaveFile). The picture is made in memory
// first, since an encoder writing straight to the file may miss a short
// write (QSvgGenerator does).
bool WriteWhole(const QString& APath, const QByteArray& ABytes, QString& AError)
{
    QSaveFile File(APath);
    // Unbuffered, so that a failed write reports its own error.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        AError = QStringLiteral("cannot write %1: %2").arg(APath, File.errorString());
        return false;
    }
    // A short write says nothing; the next one fails with the reason.
    qint64 Done = 0;
    while (Done < ABytes.size()) {
        const qint64 N = File.write(ABytes.constData() + Done, ABytes.size() - Done);
        if (N <= 0)
            break;
        Done += N;
    }
    if (Done != ABytes.size() || !File.flush()) {
        AError = QStringLiteral("cannot write %1: %2").arg(APath, File.errorString());
        File.cancelWriting();
        File.commit();   // removes the file beside the path
        return false;
    }
    if (!File.commit()) {
        AError = QStringLiteral("cannot write %1: %2").arg(APath, File.errorString());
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
            PaintTimeline(P, QRectF(QPointF(0, 0), QSizeF(CExportSize)), FTimeline);
        }
        QByteArray Bytes;
        QBuffer Buffer(&Bytes);
        Buffer.open(QIODevice::WriteOnly);
        if (!Image.save(&Buffer, "PNG")) {
            AError = QStringLiteral("cannot write %1: the PNG could not be encoded").arg(APath);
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
        Svg.setTitle(QStringLiteral("jjdemo run timeline"));
        Svg.setDescription(FTimeline.Summary());
        QPainter P;
        if (!P.begin(&Svg)) {
            AError = QStringLiteral("cannot write %1: the SVG could not be drawn").arg(APath);
            return false;
        }
        P.setFont(font());
        PaintTimeline(P, QRectF(QPointF(0, 0), QSizeF(CExportSize)), FTimeline);
        // The generator writes its closing tags at end().
        if (!P.end()) {
            AError = QStringLiteral("cannot write %1: the SVG could not be drawn").arg(APath);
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
