#include "ui/uSaveTimeline.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "front/uJJOptions.h"
#include "ui/Unit1.h"
#include "ui/uRunView.h"

namespace {

// The run view settles within a sample or two of the wind-down; polling at
// this rate costs nothing and adds at most this much to the wait.
constexpr int CPollMs = 50;

}  // namespace

TTimelineSaver::TTimelineSaver(TForm1& AForm, const QString& APath)
    : QObject(&AForm),
      FView(AForm.findChild<TRunView*>(QStringLiteral("RunView"))),
      FPoll(new QTimer(this)),
      FPath(APath)
{
    AForm.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    connect(FPoll, &QTimer::timeout, this, &TTimelineSaver::Poll);
    FPoll->start(CPollMs);
}

void TTimelineSaver::Poll()
{
    if (FView->Live())
        return;
    FPoll->stop();
    QString Error;
    const bool Svg = FPath.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
    if (Svg ? FView->SaveSvg(FPath, Error) : FView->SavePng(FPath, Error)) {
        FStatus = CExitOK;
    } else {
        FStatus = FView->Timeline().Empty() ? CExitRunFailed : CExitWriteFailed;
        FMessage = Error;
    }
    FFinished = true;
    QApplication::exit(FStatus);
}

int TTimelineSaver::Finish(std::FILE* AErr) const
{
    if (!FFinished) {
        std::fprintf(AErr, "jjdemo: the window was closed before the run ended; no timeline saved to %s\n",
                     qPrintable(FPath));
        return CExitRunFailed;
    }
    if (!FMessage.isEmpty())
        std::fprintf(AErr, "jjdemo: %s\n", qPrintable(FMessage));
    return FStatus;
}
