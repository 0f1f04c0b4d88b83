#include "ui/uRunViewSave.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontMetricsF>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QRect>
#include <QSvgGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/WholeFile.h"
#include "trace/uJJTraceFile.h"
#include "ui/uRunSummaryView.h"
#include "ui/uRunView.h"
#include "ui/uTimelineLayout.h"
#include "ui/uTimelineWords.h"

TRunViewSave::TRunViewSave(const TTimeline& ATimeline, const TTimeView& AView, const TTimelineMarks& ANote,
                           const QFont& AFont, const TJJTrace& ALastTrace,
                           std::optional<std::array<TPairedRun, 2>> APair)
    : FTimeline(ATimeline), FView(AView), FNote(ANote), FFont(AFont), FLastTrace(ALastTrace), FPair(std::move(APair))
{
}

void TRunViewSave::Paint(QPainter& APainter) const
{
    const QRectF Area(QPointF(0, 0), QSizeF(Size()));
    if (FPair)
        PaintPair(APainter, Area, (*FPair)[0], (*FPair)[1]);
    else
        PaintTimeline(APainter, Area, FTimeline, FView, FNote);
}

bool TRunViewSave::Save(const QString& APath, QString& AError, const std::function<bool()>& AWrite) const
{
    if (FTimeline.Empty()) {
        AError = TRunView::tr("no finished run to save");
        return false;
    }
    AError.clear();
    if (AWrite())
        return true;
    if (AError.isEmpty())
        AError = TRunView::tr("cannot write %1")
                     .arg(QString::fromStdString(plat::TWholeFile::Quoted(APath.toStdString())));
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

// The waits drawn at least CTitledWaitPx wide get a title in the SVG.
constexpr double CTitledWaitPx = 1;

// A transparent block over each wait of AT drawn in AL, whose <title> (the
// tooltip an SVG viewer shows on hover) says the wait and the chain that
// holds it up, as the panel's tooltip does, at the middle of the part of
// the wait that is shown. QSvgGenerator writes what is
// painted and no titles of its own, so they go on top, before the closing
// tag.
QByteArray WaitTitles(const TTimelineLayout& AL, const TTimeline& AT)
{
    QByteArray Out("<g id=\"wait-titles\">\n");
    const std::int64_t From = AL.Axis.From, To = AL.Axis.From + AL.Axis.Span;
    for (std::int32_t Lane = 1; Lane <= AT.Workers; ++Lane)
        for (const std::int32_t I : AT.InRange(Lane, From, To)) {
            const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
            if (S.Kind != TJJSpanKind::skLockWait && S.Kind != TJJSpanKind::skUiWait)
                continue;
            if (AL.Axis.X(S.End) - AL.Axis.X(S.Begin) < CTitledWaitPx)
                continue;
            const QRectF B = SpanBlock(AL, AT, I).intersected(AL.Plot);
            if (B.isEmpty())
                continue;
            Out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#000\" "
                                  "fill-opacity=\"0\"><title>%5</title></rect>\n")
                       .arg(B.x(), 0, 'f', 2)
                       .arg(B.y(), 0, 'f', 2)
                       .arg(B.width(), 0, 'f', 2)
                       .arg(B.height(), 0, 'f', 2)
                       .arg(SpanText(AT, I, (std::max(S.Begin, From) + std::min(S.End, To)) / 2).toHtmlEscaped())
                       .toUtf8();
        }
    Out += "</g>\n";
    return Out;
}

// The error of a picture that could not be made: "cannot write 'PATH': AWhy".
QString CannotMake(const QString& APath, const char* AWhy)
{
    return QStringLiteral("cannot write %1: %2")
        .arg(QString::fromStdString(plat::TWholeFile::Quoted(APath.toStdString())), QString::fromLatin1(AWhy));
}

}  // namespace

bool TRunViewSave::SavePng(const QString& APath, QString& AError) const
{
    return Save(APath, AError, [&] {
        QImage Image(Size(), QImage::Format_ARGB32_Premultiplied);
        Image.fill(Qt::white);
        {
            QPainter P(&Image);
            P.setFont(FFont);
            Paint(P);
        }
        QByteArray Bytes;
        QBuffer Buffer(&Bytes);
        Buffer.open(QIODevice::WriteOnly);
        if (!Image.save(&Buffer, "PNG")) {
            AError = CannotMake(APath, "the PNG could not be encoded");
            return false;
        }
        return WriteWhole(APath, Bytes, AError);
    });
}

bool TRunViewSave::SaveSvg(const QString& APath, QString& AError) const
{
    return Save(APath, AError, [&] {
        QByteArray Bytes;
        QBuffer Buffer(&Bytes);
        Buffer.open(QIODevice::WriteOnly);
        QSvgGenerator Svg;
        Svg.setOutputDevice(&Buffer);
        Svg.setSize(Size());
        Svg.setViewBox(QRect(QPoint(0, 0), Size()));
        Svg.setTitle(FPair ? TRunView::tr("jjdemo run timelines compared") : TRunView::tr("jjdemo run timeline"));
        Svg.setDescription(FPair ? TRunPair::Described((*FPair)[0], (*FPair)[1]) : TRunSummaryView::Described(FTimeline));
        QPainter P;
        if (!P.begin(&Svg)) {
            AError = CannotMake(APath, "the SVG could not be drawn");
            return false;
        }
        P.setFont(FFont);
        const QRectF Area(QPointF(0, 0), QSizeF(Size()));
        Paint(P);
        // Laid out as the painting laid it out, with the generator's metrics.
        const QFontMetricsF Metrics(P.font(), P.device());
        QByteArray Titles;
        if (FPair) {
            const TPairLayout Pair = TPairLayout::Of(Metrics, Area, (*FPair)[0].Head, (*FPair)[1].Head);
            for (std::size_t I = 0; I < 2; ++I) {
                const TPairedRun& R = (*FPair)[I];
                Titles += WaitTitles(TTimelineLayout::Of(Metrics, Pair.Areas[I], *R.Timeline, R.View, R.Marks.AskedTo),
                                     *R.Timeline);
            }
        } else {
            Titles = WaitTitles(TTimelineLayout::Of(Metrics, Area, FTimeline, FView, FNote.AskedTo), FTimeline);
        }
        // The generator writes its closing tags at end().
        if (!P.end()) {
            AError = CannotMake(APath, "the SVG could not be drawn");
            return false;
        }
        const qsizetype Close = Bytes.lastIndexOf("</svg>");
        if (Close < 0) {
            AError = CannotMake(APath, "the SVG could not be drawn");
            return false;
        }
        Bytes.insert(Close, Titles);
        return WriteWhole(APath, Bytes, AError);
    });
}

bool TRunViewSave::SaveTrace(const QString& APath, QString& AError) const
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

void AskAndSave(QWidget* AParent, const QString& ATitle, const QString& AFilter, const QString& ASuffix,
                const std::function<bool(const QString&, QString&)>& ASave)
{
    QString Path = QFileDialog::getSaveFileName(AParent, ATitle, QStringLiteral("jjdemo-run%1").arg(ASuffix), AFilter);
    if (Path.isEmpty())
        return;
    if (!Path.endsWith(ASuffix, Qt::CaseInsensitive))
        Path += ASuffix;
    QString Error;
    if (!ASave(Path, Error))
        QMessageBox::warning(AParent, ATitle, Error);
}
