// TTimeline: one run's spans laid out for drawing, and PaintTimeline, which
// draws them: a row for the lock (holder in its colour, the queue beneath),
// one for the UI thread (whose line), one per worker (its faults marked at
// the foot of its row), and arrows from failures to re-takes and, zoomed
// in, between holders of the lock. Each worker has one colour everywhere;
// a span's kind shows in its shape and fill (docs/timeline.md). TTimeView (zoom and pan), TTimeAxis and
// TTimelineLayout map time and rows to pixels and back, and place the
// picture's texts (header, axis, the end's label; LockRowLabels the lock
// row's) whole and apart; HitTest finds the span under a point; Arrows
// gives the arrows' ends and where they go faint; RangeView cuts a range
// asked for to the run. The legend beneath is ui/uLegend's.
// Threads: plain values, any thread; painting follows QPainter's rules (a
// widget on the UI thread only). Texts through tr(), context TTimeline.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "trace/uJJStory.h"
#include "trace/uJJTrace.h"

class QPainter;

struct TTimeline {
    Q_DECLARE_TR_FUNCTIONS(TTimeline)

public:
    std::int32_t Workers = 0;
    std::uint32_t Run = 0;        // 0: nothing recorded
    std::int64_t Start = 0;       // ns, the run's start
    std::int64_t End = -1;        // ns, the end of the run; -1 when it did not end
    std::int64_t Last = 0;        // ns, the end of the last span (wind-down included)
    std::int32_t Requests = 0, Finished = 0, Failures = 0;
    std::vector<TJJSpan> Spans;   // every lane, UI thread's included, sorted by start
    TJJStory Story;               // of Spans
    TJJParams Params;             // see TJJTrace
    // Per lane (0: UI thread, W + 1: worker W): span indices by start, and
    // the longest span's length, so that a time range's spans are found
    // without a scan of the run.
    std::vector<std::vector<std::int32_t>> ByLane;
    std::vector<std::int64_t> Longest;
    std::int64_t LongestHandOff = 0;   // ns from a release to the next take, at most

    // The spans of the latest run in ATrace (and the wind-down after it).
    static TTimeline FromTrace(const TJJTrace& ATrace);
    bool Empty() const noexcept { return Run == 0; }
    QString Summary() const;
    // Indices of ALane's spans that may overlap [AFrom, ATo], by start.
    std::vector<std::int32_t> InRange(std::int32_t ALane, std::int64_t AFrom, std::int64_t ATo) const;
};

// The part of a run that is shown, in the recorder's ns.
struct TTimeView {
    // Narrower than this a report no longer gets wider, only emptier.
    static constexpr std::int64_t CMinSpan = 10'000;   // 10 µs

    std::int64_t From = 0, To = 1;

    std::int64_t Span() const noexcept { return To - From; }
    // The whole run, wind-down included.
    static TTimeView Whole(const TTimeline& ATimeline);
    // AFactor > 1 zooms in, keeping AAnchor where it is on screen; the result
    // stays within ALimits and is at least CMinSpan wide.
    TTimeView Zoomed(double AFactor, std::int64_t AAnchor, const TTimeView& ALimits) const;
    // Moves by ADelta ns, staying within ALimits.
    TTimeView Panned(std::int64_t ADelta, const TTimeView& ALimits) const;
    bool operator==(const TTimeView&) const = default;
};

// Time to pixel and back across the plot.
struct TTimeAxis {
    std::int64_t From = 0, Span = 1;   // ns
    double Left = 0, Width = 1;        // px

    double X(std::int64_t ANs) const noexcept
    {
        return Left + Width * static_cast<double>(ANs - From) / static_cast<double>(Span);
    }
    std::int64_t Time(double AX) const noexcept;
};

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

// What is picked out: the span a click selected and the span of the log
// line the cursor is on; -1 for none.
struct TTimelineMarks {
    std::int32_t Selected = -1;
    std::int32_t Marked = -1;
    // Not a mark but a note: where a range asked to be shown ended, past
    // the run's end (TTimelineLayout::Of); -1 for none.
    std::int64_t AskedTo = -1;
};

// The colour of worker lane ALane (1..), the same wherever the worker shows.
QColor WorkerColour(std::int32_t ALane);
// The live view's words for a worker's state.
QString StateText(const TJJLaneNow& ANow);
// "1.234567 s" after the run's start; "48.2 µs" and the like for lengths.
QString TimeText(std::int64_t ANsSinceStart);
QString DurationText(std::int64_t ANs);
// What a hovered span is, on a few lines.
QString SpanText(const TTimeline& ATimeline, std::int32_t ASpan);
// A row's name: "lock", "UI thread", "worker N".
QString RowName(std::int32_t ARow);
// A row's whole run in one sentence, for a screen reader: the lock's holds
// and queue, the lines the UI thread showed, a worker's units and waits.
QString RowSummary(const TTimeline& ATimeline, std::int32_t ARow);

// How a worker's state is filled, in any of its rows and in the live view.
enum class TSpanStyle : std::uint8_t { ssWork, ssFailed, ssLockWait, ssHold, ssUiWait, ssPause };
void FillStyled(QPainter& APainter, const QRectF& ARect, const QColor& ABase, TSpanStyle AStyle);
// Where a failure put its unit back: a red disc with a white cross, ASize
// across, its top at ATop. Unlike any arrowhead.
void PaintFailureMark(QPainter& APainter, double AX, double ATop, double ASize);
// Where a worker faulted and parked: a dark diamond with a white
// exclamation mark, ASize tall, its bottom at ABottom. Unlike the failure
// mark and any arrowhead.
void PaintFaultMark(QPainter& APainter, double AX, double ABottom, double ASize);
// An arrow of AArrow's kind, its head AHead long: re-takes dashed red,
// hand-offs thin and dark; faint across the rows it does not concern.
void PaintArrow(QPainter& APainter, const TArrowLine& AArrow, double AHead);
// The grey of the queue at the lock.
QColor QueueColour();
// The fill of the fault mark.
QColor FaultColour();

void PaintTimeline(QPainter& APainter, const QRectF& ARect, const TTimeline& ATimeline, const TTimeView& AView,
                   const TTimelineMarks& AMarks = {});
// The whole run.
void PaintTimeline(QPainter& APainter, const QRectF& ARect, const TTimeline& ATimeline);
