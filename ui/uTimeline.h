// TTimeline: one run's recorded spans (TJJTrace) laid out for drawing, and
// PaintTimeline, which draws it: a lane per worker on a time axis, each unit
// a block (failures red), the waits for the lock and for the UI thread in
// their own shades, the pauses as a thin line, the end of the run marked.
//
// Plain values and a painter function: any thread may build one; painting
// follows QPainter's rules (a QImage or QSvgGenerator anywhere, a widget on
// the UI thread only).
#pragma once

#include <cstdint>
#include <vector>

#include <QColor>
#include <QRectF>
#include <QString>

#include "trace/uJJTrace.h"

class QPainter;

struct TTimeline {
    std::int32_t Workers = 0;
    std::uint32_t Run = 0;        // 0: nothing recorded
    std::int64_t Start = 0;       // ns, the run's start
    std::int64_t End = -1;        // ns, the end of the run; -1 when it did not end
    std::int64_t Last = 0;        // ns, the end of the last span (wind-down included)
    std::int32_t Requests = 0, Finished = 0, Failures = 0;
    std::vector<TJJSpan> Spans;   // worker lanes only, sorted by start

    // The spans of the latest run in ATrace (and the wind-down after it).
    static TTimeline FromTrace(const TJJTrace& ATrace);
    bool Empty() const noexcept { return Run == 0; }
    QString Summary() const;
};

// The colours of the live lanes and of the timeline, shared so that both
// read the same.
QColor StateColour(TJJLaneState AState);
QString StateText(const TJJLaneNow& ANow);

void PaintTimeline(QPainter& APainter, const QRectF& ARect, const TTimeline& ATimeline);
