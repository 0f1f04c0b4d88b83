#include "ui/uSaveTimeline.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "front/uJJOptions.h"
#include "platform/WholeFile.h"
#include "ui/Unit1.h"
#include "ui/uRunView.h"
#include "ui/uTimeline.h"
#include "ui/uTimelineLayout.h"

namespace {

// The run view settles within a sample or two of the wind-down; polling at
// this rate costs nothing and adds at most this much to the wait.
constexpr int CPollMs = 50;
// Long enough for the window to be shown and the event loop to idle.
constexpr int CPressAfterMs = 300;

}  // namespace

TTimelineSaver::TTimelineSaver(TForm1& AForm, const QString& APath, std::optional<TJJTimeRange> ARange,
                               bool ACompare)
    : QObject(&AForm),
      FView(AForm.findChild<TRunView*>(QStringLiteral("RunView"))),
      FButton(AForm.findChild<QPushButton*>(QStringLiteral("Button1"))),
      FHandOver(AForm.findChild<QComboBox*>(QStringLiteral("KnobHandOver"))),
      FCompare(ACompare),
      FPoll(new QTimer(this)),
      FPath(APath),
      FRange(ARange)
{
    connect(FPoll, &QTimer::timeout, this, &TTimelineSaver::Poll);
    if (FCompare)
        FView->SetCompare(true);
    QTimer::singleShot(CPressAfterMs, this, [this] { Press(0); });
}

void TTimelineSaver::Press(int ARun)
{
    // Item 0 is the blocking hand-over, item 1 the posted one.
    if (FCompare && FHandOver != nullptr)
        FHandOver->setCurrentIndex(ARun);
    ++FPressed;
    FButton->click();
    FPoll->start(CPollMs);
}

void TTimelineSaver::Poll()
{
    // A run is over once its timeline shows and the button takes a click.
    if (FView->Live() || !FButton->isEnabled())
        return;
    FPoll->stop();
    if (FCompare && FPressed < 2) {
        Press(FPressed);
        return;
    }
    if (FPath.isEmpty()) {
        FFinished = true;   // nothing to save: the window stays open on the pair
        return;
    }
    Save();
}

void TTimelineSaver::Save()
{
    const TTimeline& Timeline = FView->Timeline();
    if (FRange && !Timeline.Empty()) {
        const auto Ns = [](double AMs) { return static_cast<std::int64_t>(std::llround(AMs * 1e6)); };
        std::int64_t AskedTo = -1;
        const auto View = RangeView(Timeline, Ns(FRange->FromMs), Ns(FRange->ToMs), AskedTo);
        if (!View) {
            // Nothing to draw: said as a bad argument is, now that the run's
            // length is known.
            const TTimeView Whole = TTimeView::Whole(Timeline);
            const double Ms = static_cast<double>(Whole.Span()) / 1e6;
            FStatus = CExitUsage;
            const QString Typed = FRange->Text.empty()
                                      ? QStringLiteral("%1:%2").arg(FRange->FromMs).arg(FRange->ToMs)
                                      : QString::fromStdString(FRange->Text);
            FMessage = QStringLiteral("--range %1 holds none of the run, which lasted %2 ms")
                           .arg(Typed)
                           .arg(Ms, 0, 'f', Ms < 1 ? 3 : 1);
            FFinished = true;
            QApplication::exit(FStatus);
            return;
        }
        FView->ShowRange(*View, AskedTo);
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
