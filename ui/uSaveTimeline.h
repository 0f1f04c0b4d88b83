// TTimelineSaver: what "jjdemo --save-timeline FILE" does in the window:
// presses Button1 once, waits until the run view shows the run's timeline
// (the run has ended and its workers have wound down), saves it to FILE
// (SVG when the name ends in .svg, PNG otherwise; replaced whole, never half
// written) and ends the event loop with the status to exit with.
//
// Threads: UI thread only. Create it once the window is shown, before the
// event loop runs; it belongs to the form (a Qt child). When the loop ends
// without it having saved (the window was closed first), Finish says so.
#pragma once

#include <cstdio>

#include <QObject>
#include <QString>

class TForm1;
class TRunView;
class QTimer;

class TTimelineSaver : public QObject {
    Q_OBJECT

public:
    TTimelineSaver(TForm1& AForm, const QString& APath);

    bool Finished() const noexcept { return FFinished; }
    // Once the event loop has ended: the message, if any, goes to AErr as one
    // line after "jjdemo: "; returns the exit status (front/uJJOptions.h):
    // 0 saved, CExitWriteFailed when the file could not be written,
    // CExitRunFailed when there was no timeline to save (the window was
    // closed before the run ended).
    int Finish(std::FILE* AErr) const;

private:
    void Poll();

    TRunView* FView;
    QTimer* FPoll;
    const QString FPath;
    bool FFinished = false;
    int FStatus = 0;
    QString FMessage;
};
