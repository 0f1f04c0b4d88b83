// TForm1: the program's single window: a log (memMsg) and a start button
// (Button1) at fixed 96-dpi positions, and the run view beside the log.
//
// Threads: UI thread, except ThreadDispMsg, which any thread may call and
// which returns once its line is in the log; the UI thread must be serving
// Synchronize meanwhile (its event loop with a TQtSyncHook, or a WaitFor).
// Ownership: the window owns one coordinator (FJJMgt) at a time, made with
// the numbers the constructor is given (the designed ones by default);
// Button1 starts a run and stays disabled until the run ends. The
// destructor hides the window and runs FormDestroy, which stops and joins the
// workers (still showing their last lines) before the controls go away.
// The run view (ui/uRunView) beside the log shows the run live and its
// timeline afterwards; a span clicked there selects the log lines it
// produced, and the log's cursor marks the span of its line (each log line
// keeps its number in its block's user state). The what-if knobs
// (ui/uKnobs) below the log apply from the next click: other numbers mean a
// new coordinator, so the click frees the old one first (joining workers
// that may still be winding down, serving their hand-overs meanwhile) and
// makes the new one with a new recorder. A worker whose cycle an exception
// left (its line could not be shown) parks for the rest of the run: the run
// view says which and why, and its timeline marks the moment; the log's
// lines stay as the run wrote them.
// Keys: Tab and Shift+Tab leave the log as they leave any other control;
// Ctrl+Q closes the window, exactly as closing it from the title bar does.
// Texts: the caption, Button1's label and the log's lines are the designed
// ones in every language; the accessible names and descriptions follow the
// installed translation, and change with it (QEvent::LanguageChange).
#pragma once

#include <chrono>
#include <string>

#include <QString>
#include <QWidget>

#include "front/uJJFrontEnd.h"
#include "platform/Object.h"
#include "work/uJJMgt.h"

class QEvent;
class QPushButton;
class QResizeEvent;
class TKnobs;
class TLogMemo;
class TPresets;
class TRunView;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // AParams, AUiDelay and AHandOver: the knobs' first values and the
    // first coordinator's numbers.
    explicit TForm1(QWidget* AParent = nullptr, const TJJMgtParams& AParams = {},
                    std::chrono::milliseconds AUiDelay = {},
                    TJJHandOverMode AHandOver = TJJHandOverMode::hmBlocking);
    ~TForm1() override;

    // The designed window caption: program, version, authors and date.
    static QString Caption();

private slots:
    void Button1Click();

protected:
    void changeEvent(QEvent* AEvent) override;
    // The designed controls keep their places and sizes; the run panel
    // alone takes the room the window gains over its designed size.
    void resizeEvent(QResizeEvent* AEvent) override;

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
    // The texts that follow the user's language, set again at each change.
    void Retranslate();
    // Worker thread, under the coordinator's lock: re-enables Button1 on the
    // UI thread (after a line with the reason on mtErr) and returns once
    // that is done.
    void OnMgtStatusTing(TJJMgt* Sender, TMgtStatus AStatus);
    void RunEnded(const TJJRunEnd& AEnd);   // UI thread, inside the end's hand-over

    // UI thread: the body of the closure ThreadDispMsg hands over, kept in
    // its own source file (ui/SyncDispMsg.cpp).
    void SyncDispMsg(const std::string& AMsg);

    TLogMemo* memMsg;         // owned by the window as a Qt child
    QPushButton* Button1;     // owned by the window as a Qt child
    TRunView* FRunView;       // owned by the window as a Qt child; beside the log, below the button
    TKnobs* FKnobs;           // owned by the window as a Qt child; below the log
    TPresets* FPresets;       // owned by the window as a Qt child; above the button, sets FKnobs
    TJJMgtParams FParams;     // the current coordinator's numbers
    TJJFrontEnd FFrontEnd;
    plat::Owned<TJJMgt> FJJMgt;
};
