#include "ui/uSaveTimeline.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "front/uJJOptions.h"
#include "platform/WholeFile.h"
#include "ui/Unit1.h"
#include "ui/uRunView.h"

namespace {

// The run view settles within a sample or two of the wind-down; polling at
// this rate costs nothing and adds at most this much to the wait.
constexpr int CPollMs = 50;
// Long enough for the window to be shown and the event loop to idle.
constexpr int CPressAfterMs = 300;

}  // namespace

TTimelineSaver::TTimelineSaver(TForm1& AForm, const QString& APath, std::optional<TJJTimeRange> ARange)
    : QObject(&AForm),
      FView(AForm.findChild<TRunView*>(QStringLiteral("RunView"))),
      FPoll(new QTimer(this)),
      FPath(APath),
      FRange(ARange)
{
    connect(FPoll, &QTimer::timeout, this, &TTimelineSaver::Poll);
    auto* Button = AForm.findChild<QPushButton*>(QStringLiteral("Button1"));
    QTimer::singleShot(CPressAfterMs, this, [this, Button] {
        Button->click();
        FPoll->start(CPollMs);
    });
}

void TTimelineSaver::Poll()
{
    if (FView->Live())
        return;
    FPoll->stop();
    if (FRange) {
        const std::int64_t Start = FView->Timeline().Start;
        const auto Ns = [](double AMs) { return static_cast<std::int64_t>(std::llround(AMs * 1e6)); };
        FView->SetView({Start + Ns(FRange->FromMs), Start + Ns(FRange->ToMs)});
    }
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
                     plat::TWholeFile::Quoted(FPath.toStdString()).c_str());
        return CExitRunFailed;
    }
    if (!FMessage.isEmpty())
        std::fprintf(AErr, "jjdemo: %s\n", qPrintable(FMessage));
    return FStatus;
}
