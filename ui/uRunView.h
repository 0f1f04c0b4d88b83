// TRunView: the panel beside the log. During a run: the finished units, the
// failures, and a row each for the lock, the UI thread and every worker with
// its state now and a trail of the last 1.5 s. After the run (its workers
// wound down): the run's timeline, zoomed and panned with wheel, drag, keys
// and Fit, with the run's summary below it (where each worker's time went,
// the lock's time per unit, how busy the UI thread was, what bound the run:
// ui/uRunSummaryView); a click selects a span and emits LinesChosen for its
// log lines, MarkLine marks the span of a log line; saves as PNG, SVG (as
// shown) and trace JSON. Screen readers get each row as a child of the
// canvas, named, with its state now or its whole run in words, and the
// run's numbers and summary as the canvas's description (uRowsAccessible).
// The canvas (TRunCanvas, uRunCanvas) paints and takes the mouse and keys;
// the saves are TRunViewSave's (uRunViewSave). A worker's fault shows as a
// line of its own below the run's counts until the next run starts, and as
// a mark on its row. With "Compare with previous" checked (off by default)
// and a run finished before the last one, the panel draws the two stacked
// on one time axis (ui/uRunPair): zoom, pan and Fit move both, tooltips and
// clicks work in both, the description says both; the run before is kept
// (one only) when the next run's timeline replaces it. Reading the panel:
// docs/timeline.md.
// Threads: UI thread only. The live view samples on a timer, only while a run
// is active or winding down and the panel is visible: the states from the
// recorder's atomics, the spans through TJJRecorder::Take (a swap under each
// lane's own lock). Once the run has ended it is painted once more, only
// if the workers' wind-down lasts long enough for that picture to be seen
// before the timeline replaces it; the wind-down's samples only look
// whether the workers have stopped. It never hands anything over nor takes
// the coordinator's lock. SetRecorder before a coordinator's first run (again for a new one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "trace/uJJTrace.h"
#include "ui/uLiveTrail.h"
#include "ui/uRunPair.h"
#include "ui/uRunViewSave.h"
#include "ui/uTimeline.h"
#include "ui/uTimelineLayout.h"
#include "ui/uTimelinePaint.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TRunCanvas;

class TRunView : public QWidget {
    Q_OBJECT

public:
    explicit TRunView(QWidget* AParent = nullptr);

    // Forgets the spans taken so far: they were another recorder's. The
    // runs are numbered as the window's log counts them, one per run
    // started here: a new recorder's (a new coordinator's) run 1 follows the
    // runs the ones before it recorded.
    void SetRecorder(std::shared_ptr<TJJRecorder> ARecorder, std::int32_t AUnits);
    // Kept past the coordinator: a window that closes mid-run still shows
    // (and records) lines while the coordinator is being freed.
    TJJRecorder* Recorder() const noexcept { return FRecorder.get(); }
    // How many lines wait to be shown on the UI thread (the posted
    // hand-over's queue), for the live UI row; unset or 0: none wait.
    void SetQueuedLines(std::function<std::size_t()> AQueued) { FQueuedLines = std::move(AQueued); }
    std::size_t QueuedLines() const { return FQueuedLines ? FQueuedLines() : 0; }
    // Just before StartWork: the previous run's spans, should its wind-down
    // still be going on, are taken now, so the new run's start clean.
    void BeforeRun();
    // Just after StartWork: live view on. AKnobs: the knobs the run is
    // made with, for the header that compares it with another run.
    void RunStarted(const TRunKnobs& AKnobs = {});
    // When the coordinator's end arrives: the view keeps sampling until every
    // worker has stopped, then shows the timeline.
    void RunEnded();
    // A worker of the current run faulted and parked (TJJFrontEnd's
    // OnFault): AWorker is its Index, AReport the report on one line.
    void WorkerFault(std::int32_t AWorker, const std::string& AReport);

    // What the panel is showing, for whoever saves or describes it (the
    // picture saver, a host's tests) without reaching into its widgets.
    bool Live() const noexcept { return FLive; }
    bool Sampling() const { return FTimer.isActive(); }   // whether the live view's timer runs
    const TTimeline& Timeline() const noexcept { return FTimeline; }
    const TLiveTrail& Trail() const noexcept { return FTrail; }
    // The units of the run the progress counts (SetRecorder's AUnits).
    std::int32_t Units() const;
    // Whether the live view has asked to paint the run's end since it ended
    // (only a wind-down that lasts lets it); a frame asked for before the
    // end may still be painted after it.
    bool EndPictureAsked() const noexcept { return FEndShown; }

    // Whether the previous run is drawn above the current one: asked for
    // (SetCompare, the panel's check box), there are two finished runs and
    // no run is live (the live view has the panel then).
    bool Comparing() const noexcept { return FCompare && !FLive && !FPrevTimeline.Empty() && !FTimeline.Empty(); }
    void SetCompare(bool AOn);
    // The last finished run before the current one (empty: none yet).
    const TTimeline& PreviousTimeline() const noexcept { return FPrevTimeline; }
    // The view's bounds: the run, or when comparing the pair (TRunPair::Whole).
    TTimeView Limits() const;
    // When comparing: each run as drawn, 0 the previous run, 1 the current
    // one (the latter's view is View()); where they go on the canvas.
    TPairedRun Paired(int ARun) const;
    TPairLayout PairLayout() const;
    // The previous run's layout on the canvas when comparing (Layout() is
    // then the current run's half).
    TTimelineLayout PreviousLayout() const;
    // Selects ASpan of the previous run (-1: nothing), emitting its lines.
    void SelectPrevious(std::int32_t ASpan);

    // The part of the timeline shown; SetView keeps it within the run.
    const TTimeView& View() const noexcept { return FView; }
    void SetView(const TTimeView& AView);
    // A part of the run asked for from outside (--range, RangeView): AView,
    // and, when the range went on past the run's end, that end (AAskedTo,
    // else -1), which the header names until the view changes.
    void ShowRange(const TTimeView& AView, std::int64_t AAskedTo);
    void Fit();
    // The canvas the timeline is drawn on, and its layout now.
    QWidget* Canvas() const noexcept;
    TTimelineLayout Layout() const;
    // During a run: where the canvas draws its legend (TLegendKind::lkLive),
    // below the rows; empty when the rows need the room.
    QRectF LiveLegend() const;

    // The span selected by a click, and the one marked for the log's
    // cursor; -1 for none.
    std::int32_t Selected() const noexcept { return FMarks.Selected; }
    std::int32_t Marked() const noexcept { return FMarks.Marked; }
    const TTimelineMarks& Marks() const noexcept { return FMarks; }
    // Selects ASpan (-1: nothing) and emits LinesChosen for its lines.
    void Select(std::int32_t ASpan);
    // The log's cursor is on line ALine (-1: on none of the run's): marks
    // its span and brings it into view if it is out of it.
    void MarkLine(std::int32_t ALine);

    // Write the last run's timeline as shown, or its trace; false (with
    // AError set) when there is none or the file cannot be written.
    bool SavePng(const QString& APath, QString& AError) const;
    bool SaveSvg(const QString& APath, QString& AError) const;
    bool SaveTrace(const QString& APath, QString& AError) const;

    // The size the timeline is saved at, whatever the panel's size.
    static constexpr QSize CExportSize = TRunViewSave::CExportSize;
    static constexpr QSize CPairExportSize = TRunViewSave::CPairExportSize;

signals:
    // A span was selected whose lines are AFirst..ALast (the numbers the
    // window gave them).
    void LinesChosen(int AFirst, int ALast);

protected:
    void changeEvent(QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    void Sample();
    void Settle();   // the run and its wind-down are over: show the timeline
    void TakeSpans();
    void UpdateTimer();
    void UpdateControls();
    void Retranslate();   // the texts that follow the user's language
    void ShowFaults();
    // Tells assistive tools that the rows and the summary are new: the live
    // view's at a run's start, the timeline's once it is shown.
    void AnnounceRows();
    // What a saved picture shows besides the view: the note of a range cut
    // at the run's end, no marks.
    TTimelineMarks Note() const { return {-1, -1, FMarks.AskedTo}; }
    // The saves of what the panel shows now.
    TRunViewSave Saver() const;

    std::shared_ptr<TJJRecorder> FRecorder;
    std::function<std::size_t()> FQueuedLines;
    std::uint32_t FRunsStarted = 0;   // RunStarted calls, over every recorder
    std::uint32_t FRunsBefore = 0;    // of them, the runs before FRecorder's first
    bool FLive = false;      // from RunStarted until the timeline is shown
    bool FEnded = false;     // the coordinator's end has arrived
    bool FEndShown = false;  // the live view has been painted since the end arrived
    QElapsedTimer FSinceEnd;
    TJJTrace FTaken;         // the spans taken during the current run
    TLiveTrail FTrail;
    TJJTrace FLastTrace;     // the last finished run's spans
    TTimeline FTimeline;
    TTimeView FView;
    TTimelineMarks FMarks;
    TTimeline FPrevTimeline;        // the last finished run before FTimeline's
    TTimelineMarks FPrevMarks;      // its selection
    TRunKnobs FRunKnobs;            // the run started last
    TRunKnobs FKnobs, FPrevKnobs;   // FTimeline's run, FPrevTimeline's
    bool FCompare = false;
    QTimer FTimer;
    // The current run's faults: the worker's Index and its report.
    std::vector<std::pair<std::int32_t, std::string>> FFaults;

    QProgressBar* FProgress;
    QLabel* FFailures;
    QLabel* FFaultLines;   // hidden while the run has had no fault
    TRunCanvas* FCanvas;
    QPushButton* FFit;
    QCheckBox* FCompareBox;
    QLabel* FHint;
    QPushButton* FSavePng;
    QPushButton* FSaveSvg;
    QPushButton* FSaveTrace;
};
