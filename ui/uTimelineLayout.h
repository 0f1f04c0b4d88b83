// TTimelineLayout: where everything goes in one picture of a timeline: its
// rows (the lock's, the UI thread's, then one per worker), the time axis
// and its ticks, the header, the end's label, the legend's box and the
// run summary's, every
// text whole inside the picture and apart from the texts around it;
// LockRowLabels places the lock row's texts. RangeView cuts a range asked
// for to the run; HitTest finds the span under a point; Arrows gives the
// arrows' ends and where they go faint. ui/uTimelinePaint draws what this
// places; where each kind of span goes in its row is ui/uTimelineGeometry's.
// Threads: plain values, any thread. Texts through tr(), context
// TTimeline. A point off the rows is in no row and hits no span (-1); a
// range that holds none of the run has no view.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "trace/uJJStory.h"
#include "ui/uTimeline.h"

struct TLegendItem;
struct TSummaryLayout;

// The rows, top to bottom.
inline constexpr std::int32_t CLockRow = 0;
inline constexpr std::int32_t CUiRow = 1;
inline constexpr std::int32_t CFirstWorkerRow = 2;
inline std::int32_t RowOfLane(std::int32_t ALane) noexcept { return ALane == 0 ? CUiRow : ALane + 1; }

// A text as a picture places it: the box it takes (its own size: whole
// inside the picture, apart from the texts around it) and how it is drawn.
struct TPlacedText {
    QRectF Rect;
    QString Text;
    QColor Ink = Qt::black;
    bool Wrap = false;   // broken into lines within Rect's width
};

// A tick of the time axis: where it is and its label below the plot.
struct TTick {
    double X = 0;
    TPlacedText Label;
};

// Where everything goes in one picture of a timeline.
struct TTimelineLayout {
    QRectF Area;                 // the whole picture
    double Line = 0, Pad = 0, LabelWidth = 0;
    // The header: the run's summary and, zoomed in, the part shown (on one
    // line when they fit, else a line each, each wrapped if need be).
    std::vector<TPlacedText> Header;
    QRectF Plot;                 // the rows, right of their labels
    double RowHeight = 0;
    std::int32_t Rows = 0;
    TTimeAxis Axis;
    std::vector<TTick> Ticks;    // no two labels closer than half a line
    TPlacedText EndLabel;        // "end" above the plot; no text when the end is out of view
    QRectF Legend;               // below the tick labels
    // The run's summary (ui/uRunSummaryView) below the legend, empty for an
    // empty timeline; its workers' rows take SummaryBars at most. Where the
    // timeline's rows would be left less than a line each, the workers' rows
    // are thinner; if still, the summary is its sentence alone
    // (SummaryRows false).
    QRectF Summary;
    double SummaryBars = 0;
    bool SummaryRows = true;
    // The legend's keys (TLegend::Items) and the summary (SummaryOf) as Of
    // placed them in Legend and Summary, so that painting does not measure
    // their texts again; null in a layout not made by Of. Shared between
    // copies, never changed.
    std::shared_ptr<const std::vector<TLegendItem>> LegendItems;
    std::shared_ptr<const TSummaryLayout> SummaryLayout;

    // AAskedTo: where a range asked to be shown ended, past the run's end
    // (ns, the recorder's); the header says that the run ended before it.
    static TTimelineLayout Of(const QFontMetricsF& AMetrics, const QRectF& ARect, const TTimeline& ATimeline,
                              const TTimeView& AView, std::int64_t AAskedTo = -1);
    QRectF Row(std::int32_t ARow) const { return {Plot.left(), Plot.top() + ARow * RowHeight, Plot.width(), RowHeight}; }
    // The row under AY, or -1.
    std::int32_t RowAt(double AY) const;
    double Middle(std::int32_t ARow) const { return Plot.top() + (ARow + 0.5) * RowHeight; }
};

// The texts of the lock's row as drawn: each hold's unit inside its block,
// and the queue's count above the start of each step of the queue wide
// enough for it, on a strip of their own between the holds and the step
// graph; none overlaps another or leaves the row.
std::vector<TPlacedText> LockRowLabels(const QFontMetricsF& AMetrics, const TTimelineLayout& ALayout,
                                       const TTimeline& ATimeline);

// The part of ATimeline from AFromNs to AToNs after its start, cut at the
// run's end (wind-down included); nothing when it holds none of the run.
// AAskedTo is set to the end asked for, in the recorder's ns, when the cut
// shortened it, else to -1.
std::optional<TTimeView> RangeView(const TTimeline& ATimeline, std::int64_t AFromNs, std::int64_t AToNs,
                                   std::int64_t& AAskedTo);

// The span drawn under APoint (a row's holder for the lock's row, the UI
// closure for the UI thread's row), or -1. Thin spans are hit a few pixels
// either side; where spans nest, the innermost wins.
std::int32_t HitTest(const TTimelineLayout& ALayout, const TTimeline& ATimeline, const QPointF& APoint);

// An arrow as drawn: from the failure or the release (on the row of the
// worker that failed or released) to the middle of the work that finished
// the unit or of the next hold (on the row of the worker that did it), a
// gentle curve through Control. Between the rows of its ends, across the
// rows of workers it does not concern, it is drawn thin and faint, so that
// it hides nothing of theirs: FaintTop to FaintBottom (equal when its ends
// are on one row or on neighbouring rows).
struct TArrowLine {
    TJJArrow::TKind Kind = TJJArrow::akRetake;
    QPointF From, To, Control;
    double FaintTop = 0, FaintBottom = 0;
};
// Re-takes always; hand-offs only when zoomed in to CHandOffViewNs or less,
// and of those only the ones that start CHandOffSpacingPx or more from the
// hand-offs before and after them: a release and the next take are
// microseconds apart, so at a whole run's scale each would be a stroke
// across the rows, and a report's hand-offs, one after the other, would
// still stack on one line at a tenth of a second.
inline constexpr double CHandOffSpacingPx = 12;
inline constexpr std::int64_t CHandOffViewNs = 250'000'000;
std::vector<TArrowLine> Arrows(const TTimelineLayout& ALayout, const TTimeline& ATimeline);
