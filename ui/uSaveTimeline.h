// TTimelineSaver: what "jjdemo --save-timeline FILE" does in the window:
// presses Button1 once, waits until the run view shows the run's timeline
// (the run has ended and its workers have wound down), saves it to FILE
// (SVG when the name ends in .svg, PNG otherwise; replaced whole, never half
// written) and ends the event loop with the status to exit with. With a
// range, the timeline saved shows only that part of the run (zoomed), cut
// at the run's end (the picture's header then says where the range would
// have ended); a range that holds none of the run saves nothing and ends
// with CExitUsage and a line naming the run's length. The
// button is pressed once the event loop has run a moment, as a user would
// press it: a UI thread still busy showing the window would hold up the
// run's first line, and every worker behind it.
//
// With compare, it runs the knobs twice, the hand-over blocking then
// posted, with the panel comparing, and saves the pair (ui/uRunPair); with
// compare and no path it saves nothing and leaves the window open on the
// pair.
//
// Threads: UI thread only. Create it once the window is shown, before the
// event loop runs; it belongs to the form (a Qt child). When the loop ends
// without it having saved (the window was closed first), Finish says so.
#pragma once

#include <cstdio>
#include <optional>

#include <QObject>
#include <QString>

#include "front/uJJOptions.h"

class TForm1;
class TRunView;
class QComboBox;
class QPushButton;
class QTimer;

class TTimelineSaver : public QObject {
    Q_OBJECT

public:
    TTimelineSaver(TForm1& AForm, const QString& APath, std::optional<TJJTimeRange> ARange = {},
                   bool ACompare = false);

    bool Finished() const noexcept { return FFinished; }
    // Once the event loop has ended: the message, if any, goes to AErr as one
    // line after "jjdemo: "; returns the exit status (front/uJJOptions.h):
    // 0 saved, CExitWriteFailed when the file could not be written,
    // CExitRunFailed when there was no timeline to save (the window was
    // closed before the run ended), CExitUsage when the range holds none of
    // the run.
    int Finish(std::FILE* AErr) const;

private:
    void Poll();
    // Sets the hand-over knob for run ARun (0 blocking, 1 posted) when
    // comparing, and presses the button.
    void Press(int ARun);
    void Save();

    TRunView* FView;
    QPushButton* FButton;
    QComboBox* FHandOver;
    const bool FCompare;
    int FPressed = 0;   // runs started
    QTimer* FPoll;
    const QString FPath;
    const std::optional<TJJTimeRange> FRange;
    bool FFinished = false;
    int FStatus = 0;
    QString FMessage;
};
