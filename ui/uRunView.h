// TRunView: the panel beside the log. While a run goes on it shows a bar of
// finished units, the failure count and one lane per worker with what that
// worker is doing now; after the run (once its workers have wound down) the
// same area shows the run's timeline until the next run starts, and the
// timeline can be saved as PNG or SVG and the run's trace as JSON.
//
// Threads: UI thread only. The live view reads the recorder's atomics on a
// timer that runs only while a run is active or winding down, and only while
// the panel is visible; it never hands anything over and never takes the
// coordinator's lock, so it cannot slow a worker down. The recorder is
// shared with the coordinator (SetRecorder before the first run).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/uTimeline.h"
#include "trace/uJJTrace.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TRunView : public QWidget {
    Q_OBJECT

public:
    explicit TRunView(QWidget* AParent = nullptr);

    void SetRecorder(std::shared_ptr<TJJRecorder> ARecorder, std::int32_t AUnits);
    // Kept past the coordinator: a window that closes mid-run still shows
    // (and records) lines while the coordinator is being freed.
    TJJRecorder* Recorder() const noexcept { return FRecorder.get(); }
    // Just before StartWork: the previous run's spans, should its wind-down
    // still be going on, are taken now, so the new run's start clean.
    void BeforeRun();
    // Just after StartWork: live view on.
    void RunStarted();
    // When the coordinator's end arrives: the view keeps sampling until every
    // worker has stopped, then shows the timeline.
    void RunEnded();

    bool Live() const noexcept { return FLive; }
    bool Sampling() const { return FTimer.isActive(); }
    const TTimeline& Timeline() const noexcept { return FTimeline; }

    // Write the last run's timeline or trace; false (with AError set) when
    // there is none or the file cannot be written.
    bool SavePng(const QString& APath, QString& AError) const;
    bool SaveSvg(const QString& APath, QString& AError) const;
    bool SaveTrace(const QString& APath, QString& AError) const;

    // The size the timeline is saved at, whatever the panel's size.
    static constexpr QSize CExportSize{1100, 420};

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    class TCanvas;

    void Sample();
    void Settle();   // the run and its wind-down are over: show the timeline
    void UpdateTimer();
    void AskAndSave(const QString& ATitle, const QString& AFilter, const QString& ASuffix,
                    bool (TRunView::*ASave)(const QString&, QString&) const);
    // The checks and the message every save shares: AWrite writes APath and
    // says whether it could (it may set AError itself).
    bool Save(const QString& APath, QString& AError, const std::function<bool()>& AWrite) const;

    std::shared_ptr<TJJRecorder> FRecorder;
    bool FLive = false;      // from RunStarted until the timeline is shown
    bool FEnded = false;     // the coordinator's end has arrived
    QElapsedTimer FSinceEnd;
    TJJTrace FLastTrace;     // the last finished run's spans
    TTimeline FTimeline;
    QTimer FTimer;

    QProgressBar* FProgress;
    QLabel* FFailures;
    TCanvas* FCanvas;
    QPushButton* FSavePng;
    QPushButton* FSaveSvg;
    QPushButton* FSaveTrace;
};
