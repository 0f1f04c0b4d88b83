// PaintTimeline draws a timeline as ui/uTimelineLayout lays it out: a row
// for the lock (holder in its colour, the queue beneath), one for the UI
// thread (whose line, and its own work between the lines), one per worker (its faults marked at the foot of its
// row), and arrows from failures to re-takes and, zoomed in, between
// holders of the lock; what is selected or marked outlined; the legend
// (ui/uLegend's) beneath, and the run's summary (ui/uRunSummaryView's)
// below it. Each worker has one colour everywhere; a span's
// kind shows in its shape and fill (docs/timeline.md). The fills, marks and
// arrows are the legend's and the live view's too.
// Threads: painting follows QPainter's rules (a widget on the UI thread
// only); the colours are plain values, any thread. Texts through tr(),
// context TTimeline. A mark that names no span of the timeline is not drawn.
#pragma once

#include <array>
#include <cstdint>

#include <QColor>
#include <QRectF>

#include "ui/uTimeline.h"
#include "ui/uTimelineLayout.h"

class QPainter;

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

// How a worker's state is filled, in any of its rows and in the live view.
// ssUiOwn: the UI thread's own work, in its own ink (ABase is not used).
enum class TSpanStyle : std::uint8_t { ssWork, ssFailed, ssLockWait, ssHold, ssUiWait, ssPause, ssUiOwn, ssRoomWait };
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
// The block span ASpan is drawn as in ALayout (a hold: its block on the
// lock's row and on its worker's); empty for a span that is not drawn or
// out of range.
QRectF SpanBlock(const TTimelineLayout& ALayout, const TTimeline& ATimeline, std::int32_t ASpan);

void PaintTimeline(QPainter& APainter, const QRectF& ARect, const TTimeline& ATimeline, const TTimeView& AView,
                   const TTimelineMarks& AMarks = {});
// The whole run.
void PaintTimeline(QPainter& APainter, const QRectF& ARect, const TTimeline& ATimeline);

// The timeline's inks, for its painting and for the texts its layout
// places.
namespace timeline_ink {

inline const QColor CFailed(0xd6, 0x2d, 0x2d);
inline const QColor CPause(0xc8, 0xc8, 0xc8);
inline const QColor CEnd(0xb0, 0x10, 0x10);
inline const QColor CQueue(0x55, 0x55, 0x55);
inline const QColor CHandOff(0x30, 0x30, 0x30);
inline const QColor CGrid(0xdd, 0xdd, 0xdd);
// A worker's fault: dark, apart from the failures' red and every worker's hue.
inline const QColor CFault(0x2b, 0x1d, 0x3a);
// The UI thread's own work: a sand ground under dark horizontal hatching,
// apart from every worker's hue and the closures' grey.
inline const QColor CUiOwn(0xe6, 0xda, 0xb8);
inline const QColor CUiOwnHatch(0x6b, 0x55, 0x20);

// Distinct hues, none of them the failures' red or the pauses' grey; past
// these, hues step by the golden angle.
inline constexpr std::array<QRgb, 8> CPalette = {0x1f77b4, 0x2ca02c, 0xff7f0e, 0x9467bd,
                                                 0x17becf, 0x8c564b, 0xe377c2, 0xbcbd22};

inline QColor Contrast(const QColor& AFill)
{
    return AFill.lightness() < 140 ? Qt::white : Qt::black;
}

}  // namespace timeline_ink
