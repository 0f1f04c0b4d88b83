// TRunViewSave: the run panel's saves. The last run's timeline as the panel
// shows it (its view and the note of a range cut at the run's end, no
// marks), drawn at CExportSize whatever the panel's size, as PNG or SVG
// (whose waits carry their words and chain as <title>s a viewer shows on
// hover), or the run's trace as JSON; each file replaced whole or not at all. AskAndSave
// is the panel's Save buttons: it asks for the file and shows what went
// wrong. The texts are TRunView's, the panel's that offers them.
// Threads: UI thread only (it paints with the widget's font). A TRunViewSave
// holds references to the timeline, view and trace it is made with, not
// copies: make it for a save and drop it; one kept past the panel's next run
// (or the panel) reads what has changed (or freed memory). Given a pair
// (the panel comparing two runs), the pictures show both runs stacked
// (ui/uRunPair) at CPairExportSize, and the trace is the current run's.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QFont>
#include <QSize>
#include <QString>

#include "trace/uJJTrace.h"
#include "ui/uRunPair.h"
#include "ui/uTimeline.h"
#include "ui/uTimelinePaint.h"

class QPainter;
class QWidget;

class TRunViewSave {
public:
    TRunViewSave(const TTimeline& ATimeline, const TTimeView& AView, const TTimelineMarks& ANote, const QFont& AFont,
                 const TJJTrace& ALastTrace, std::optional<std::array<TPairedRun, 2>> APair = {});

    // Write the timeline as shown, or the trace; false (with AError set)
    // when there is no timeline or the file cannot be written.
    bool SavePng(const QString& APath, QString& AError) const;
    bool SaveSvg(const QString& APath, QString& AError) const;
    bool SaveTrace(const QString& APath, QString& AError) const;

    // The size the timeline is saved at.
    static constexpr QSize CExportSize{1100, 520};
    // Two runs, each about as tall as one alone.
    static constexpr QSize CPairExportSize{1100, 1040};

private:
    // The checks and the message every save shares: AWrite writes APath and
    // says whether it could (it may set AError itself).
    bool Save(const QString& APath, QString& AError, const std::function<bool()>& AWrite) const;

    const TTimeline& FTimeline;
    const TTimeView& FView;
    const TTimelineMarks FNote;
    const QFont FFont;
    const TJJTrace& FLastTrace;
    const std::optional<std::array<TPairedRun, 2>> FPair;

    QSize Size() const { return FPair ? CPairExportSize : CExportSize; }
    void Paint(QPainter& APainter) const;
};

// Asks (over AParent, titled ATitle, offering AFilter) where to save, adds
// ASuffix when the name lacks it, has ASave write there and shows its error
// in a message box; cancelling saves nothing.
void AskAndSave(QWidget* AParent, const QString& ATitle, const QString& AFilter, const QString& ASuffix,
                const std::function<bool(const QString&, QString&)>& ASave);
