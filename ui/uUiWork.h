// TTimedApplication: the program's QApplication. While a recorder is
// attached, it tells it the time the UI thread spends delivering each event
// (TJJRecorder::UiWorkBegin/UiWorkEnd), and what kind of event it was, so
// that the timeline shows the UI thread's own work (painting, input, timers,
// other events) between the lines it shows; Synchronize's wake events
// (TQtSyncHook) are not timed, as they only serve the workers' requests
// and wait for the next. The recorder leaves out the closures run inside
// an event, merges pieces close together and drops the shortest
// (TJJRecorder::CUiWorkMergeNs, CUiWorkMinNs), so that a run adds a few
// spans, not one per event.
// Threads: Attach on the UI thread only. notify runs on every thread that
// delivers events; only the UI thread's are timed, and only the UI thread
// reads the attached recorder. Without an application of this class (a
// plain QApplication) Attach records nothing. The recorder is held weakly:
// it records while someone else keeps it.
#pragma once

#include <memory>

#include <QApplication>
#include <QEvent>

#include "trace/uJJTrace.h"

// What delivering an event of AType is for the timeline.
TJJUiWork UiWorkOf(QEvent::Type AType) noexcept;

class TTimedApplication : public QApplication {
public:
    TTimedApplication(int& AArgc, char** AArgv);

    // From now on the UI thread's events are timed into ARecorder (null:
    // into none).
    static void Attach(const std::shared_ptr<TJJRecorder>& ARecorder);

    bool notify(QObject* AReceiver, QEvent* AEvent) override;
};
