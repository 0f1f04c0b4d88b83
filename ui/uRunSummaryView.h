// The run's summary as the run panel shows it, below the timeline's legend
// (in the panel and in every saved picture): a row for the lock (its time
// per unit and how much of that waited for the UI thread), one for the UI
// thread (how busy it was), one per worker with a thin stacked bar of the
// run's shares (working, waiting for the lock, holding it, holding it
// while waiting for the UI thread, pausing, the rest) in the timeline's
// fills and the worker's colour, each row labelled as the timeline labels
// its rows; then one sentence: the ceiling and what bound the run. The
// numbers are TJJRunSummary's (TTimeline::Numbers); this file only words,
// places and paints them. SummaryWords says all of it for a screen reader.
// Threads: plain functions of plain values, any thread; painting follows
// QPainter's rules. Texts through tr(), context TRunSummaryView. A summary
// that is not Known has no rows: the sentence says that the spans do not
// tell; a worker out of range has no words.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include "trace/uJJRunSummary.h"
#include "ui/uTimeline.h"
#include "ui/uTimelineLayout.h"

class QPainter;

// The parts of a worker's bar, left to right.
enum class TSharePart : std::uint8_t { spWork, spLockWait, spHold, spUiWait, spPause, spRest };
inline constexpr std::size_t CShareParts = 6;

// ANs of AWorker's time in APart (the rest: what the others leave).
std::int64_t ShareOf(const TJJWorkerTime& AWorker, TSharePart APart) noexcept;

// One worker's row: its swatch and name as the timeline's rows have them,
// its bar, and the bar's parts by TSharePart (an empty rect for a part the
// worker spent no time in).
struct TSummaryBar {
    std::int32_t Worker = 0;   // its Index: lane Worker + 1
    QRectF Swatch;
    TPlacedText Label;         // no text when the row is too thin for one
    QRectF Bar;
    std::array<QRectF, CShareParts> Parts{};
};

struct TSummaryLayout {
    QRectF Area;                     // what the summary takes, from the top of the area it was given
    double LabelWidth = 0;
    std::vector<TPlacedText> Texts;  // the lock's and the UI thread's names and words, then the sentence
    std::vector<TSummaryBar> Bars;   // by worker

    // The summary placed from AArea's top left within its width: the
    // names in the first ALabelWidth (the timeline's label column), the
    // rest right of it. The workers' rows are a line each, thinner (down
    // to a few pixels, without names) when they would take more than
    // ABarsHeight in all. Without ARows, only the sentence.
    static TSummaryLayout Of(const QFontMetricsF& AMetrics, const QRectF& AArea, double ALabelWidth,
                             double ABarsHeight, const TJJRunSummary& ASummary, bool ARows = true);
    // Moves everything down by ADy: what Of gives for an area moved so.
    void Move(double ADy);
};

// The summary of ATimeline's run where ALayout puts it; no rows and no
// sentence for an empty timeline. The one ALayout keeps (Of's) when it
// keeps one.
TSummaryLayout SummaryOf(const QFontMetricsF& AMetrics, const TTimelineLayout& ALayout, const TTimeline& ATimeline);
void PaintRunSummary(QPainter& APainter, const TSummaryLayout& ALayout);

struct TRunSummaryView {
    Q_DECLARE_TR_FUNCTIONS(TRunSummaryView)

public:
    // "held 15.2 ms per unit, 15.0 ms of it waiting for the UI thread"
    static QString LockText(const TJJRunSummary& ASummary);
    // "busy 93% of the run"
    static QString UiText(const TJJRunSummary& ASummary);
    // "working 12%, waiting for the lock 40%, …" of worker AWorker (Index).
    static QString WorkerText(const TJJRunSummary& ASummary, std::int32_t AWorker);
    // The ceiling and what bound the run, in one sentence.
    static QString Sentence(const TJJRunSummary& ASummary);
    // All of the above, each row named, for a screen reader.
    static QString Words(const TJJRunSummary& ASummary);
    // The timeline's header, then the words of its run's summary: what the
    // picture says, for a screen reader or a picture's description. Only
    // the header for an empty timeline.
    static QString Described(const TTimeline& ATimeline);
};
