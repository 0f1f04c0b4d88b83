#include "ui/uRunViewSave.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QRect>
#include <QSvgGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/WholeFile.h"
#include "trace/uJJTraceFile.h"
#include "ui/uRunView.h"

TRunViewSave::TRunViewSave(const TTimeline& ATimeline, const TTimeView& AView, const TTimelineMarks& ANote,
                           const QFont& AFont, const TJJTrace& ALastTrace)
    : FTimeline(ATimeline), FView(AView), FNote(ANote), FFont(AFont), FLastTrace(ALastTrace)
{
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
        QImage Image(CExportSize, QImage::Format_ARGB32_Premultiplied);
        Image.fill(Qt::white);
        {
            QPainter P(&Image);
            P.setFont(FFont);
            PaintTimeline(P, QRectF(QPointF(0, 0), QSizeF(CExportSize)), FTimeline, FView, FNote);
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
        Svg.setSize(CExportSize);
        Svg.setViewBox(QRect(QPoint(0, 0), CExportSize));
        Svg.setTitle(TRunView::tr("jjdemo run timeline"));
        Svg.setDescription(FTimeline.Summary());
        QPainter P;
        if (!P.begin(&Svg)) {
            AError = CannotMake(APath, "the SVG could not be drawn");
            return false;
        }
        P.setFont(FFont);
        PaintTimeline(P, QRectF(QPointF(0, 0), QSizeF(CExportSize)), FTimeline, FView, FNote);
        // The generator writes its closing tags at end().
        if (!P.end()) {
            AError = CannotMake(APath, "the SVG could not be drawn");
            return false;
        }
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
