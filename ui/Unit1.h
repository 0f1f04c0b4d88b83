// TForm1: the program's single window, a log (memMsg) and a start button
// (Button1), laid out at fixed 96-dpi positions.
//
// Threads: the window and its controls belong to the UI thread. DispMsg adds
// a line there; ThreadDispMsg may be called from any thread and returns only
// once its line is in the log (through plat::TThread::Synchronize, so a
// worker's lines appear in the order it sent them). A worker calling
// ThreadDispMsg needs the UI thread to serve Synchronize: its event loop with
// a TQtSyncHook installed, or a TThread::WaitFor it is running.
//
// Run control: the window owns one coordinator (FJJMgt) at a time, made
// with the designed numbers unless the constructor is given others (the
// command line's, or a benchmark's). Button1 starts a run and stays disabled
// until the coordinator reports the end of the run; its lines go to the log
// (a TLogMemo, painted at display rate) through ThreadDispMsg. A run that
// ends with mtErr adds one line, "运行出错中止:" and the reason, and enables
// Button1 again. The run view (ui/uRunView) in the free area beside the log
// shows the run live and its timeline afterwards, from the coordinator's
// recorder; clicking a span there selects the log lines it produced, and the
// log's cursor marks the span of its line (each log line keeps its number
// in its block's user state). The what-if knobs (ui/uKnobs) below the log
// apply from the next click: numbers other than the coordinator's mean a new
// coordinator, so the click frees the old one first, which stops and joins
// its workers (a wind-down still going on included; the join keeps serving
// their hand-overs) and then makes the new one with a new recorder.
//
// Lifetime: the constructor builds the controls and then runs FormCreate;
// the destructor hides the window and runs FormDestroy before the controls
// go away. FormDestroy frees the coordinator, stopping and joining its
// workers (the join keeps showing their lines), so no worker can still be
// sending lines to a half-destroyed window.
#pragma once

#include <chrono>
#include <string>

#include <QString>
#include <QWidget>

#include "front/uJJFrontEnd.h"
#include "platform/Object.h"
#include "work/uJJMgt.h"

class QPushButton;
class TKnobs;
class TLogMemo;
class TRunView;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // AParams and AUiDelay: the knobs' first values and the first
    // coordinator's numbers.
    explicit TForm1(QWidget* AParent = nullptr, const TJJMgtParams& AParams = {},
                    std::chrono::milliseconds AUiDelay = {});
    ~TForm1() override;

    // The designed window caption: program, version, authors and date.
    static QString Caption();

private slots:
    void Button1Click();

protected:
    // The window's own operations, open to subclasses (the tests).
    // UI thread only (std::logic_error elsewhere): AMsg becomes the new last
    // line of memMsg.
    void DispMsg(const std::string& AMsg);
    // Any thread: DispMsg on the UI thread, returning after it has run; an
    // exception from it is raised here.
    void ThreadDispMsg(const std::string& AMsg);
    // The second half of closing the window: frees the coordinator.
    void FormDestroy();
    // Null once FormDestroy has run.
    TJJMgt* JJMgt() const noexcept { return FJJMgt.get(); }

private:
    void FormCreate();
    // Between runs: frees the coordinator and makes one of AParams.
    void Recreate(const TJJMgtParams& AParams);
    // The run view chose log lines AFirst..ALast: select and show them.
    void ShowLines(int AFirst, int ALast);
    // Worker thread, under the coordinator's lock: re-enables Button1 on the
    // UI thread (after a line with the reason on mtErr) and returns once
    // that is done.
    void OnMgtStatusTing(TJJMgt* Sender, TMgtStatus AStatus);
    void RunEnded(const TJJRunEnd& AEnd);   // UI thread, inside the end's hand-over

    // The hand-over snippet, kept in its own source file.
    friend void SyncDispMsg(TForm1* AForm, const std::string& AMsg);

    TLogMemo* memMsg;         // owned by the window as a Qt child
    QPushButton* Button1;     // owned by the window as a Qt child
    TRunView* FRunView;       // owned by the window as a Qt child; beside the log, below the button
    TKnobs* FKnobs;           // owned by the window as a Qt child; below the log
    TJJMgtParams FParams;     // the current coordinator's numbers
    TJJFrontEnd FFrontEnd;
    plat::Owned<TJJMgt> FJJMgt;
};
