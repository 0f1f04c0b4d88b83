// Where each kind of span goes in its row: the picture's proportions, the
// band of its row each kind of span takes, a span's shape (band, least
// width, how deep it nests), the arrowheads' size and the lock row's blocks
// in view (its holds, its queue's steps). Shared by the layout (the lock
// row's labels, hit-testing, arrows: ui/uTimelineLayout) and the painting
// (ui/uTimelinePaint), so that what is labelled and hit is what is drawn;
// for those two only.
// Threads: plain functions of plain values, any thread. A kind of span with
// no shape (the run's start) is neither drawn nor hit: Shape says false.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include <QRectF>

#include "trace/uJJStory.h"
#include "trace/uJJTrace.h"
#include "ui/uTimeline.h"
#include "ui/uTimelineLayout.h"

namespace timeline_geometry {

// The proportions. Lengths in lines of the painter's font unless they say
// pixels; bands are fractions of a row's height.
inline constexpr double CPadLines = 0.5;
inline constexpr double CTickSpacingPx = 80;
inline constexpr double CMinTickSpacingPx = 40;
inline constexpr double CTickGapLines = 0.5;   // at least this between two tick labels
inline constexpr double CMinPlotHeightPx = 10;
inline constexpr double CHitSlopPx = 3;
inline constexpr double CMinWorkPx = 2;
inline constexpr double CMinBlockPx = 1;
inline constexpr double CLabelPadPx = 4;
inline constexpr double CMinLabelPx = 10;   // no text fits a narrower block
inline constexpr double CCountPadPx = 2;    // either side of a queue's count
inline constexpr double CFailureMarkLines = 0.75;
// The run summary's workers' rows take at most this share of the picture's
// height, thinner past it.
inline constexpr double CSummaryBarsShare = 0.2;
// An arrow across rows it does not concern.
inline constexpr double CFaintAlpha = 0.3;

struct TBand {
    double Top, Height;
};
inline constexpr TBand CWorkBand{0.12, 0.76};
inline constexpr TBand CHoldBand{0.22, 0.56};
inline constexpr TBand CWaitBand{0.32, 0.36};
inline constexpr TBand CPauseBand{0.47, 0.06};
inline constexpr TBand CFailureMark{0.0, 0.22};
// At the foot of the row, so that a failure at the same moment stays apart.
inline constexpr TBand CFaultMark{0.74, 0.26};
// The lock's row: the holds; the queue's counts on a strip of their own;
// the queue as a step graph beneath them.
inline constexpr TBand CLockHoldBand{0.05, 0.38};
inline constexpr TBand CQueueCountBand{0.45, 0.25};
inline constexpr TBand CQueueBand{0.70, 0.27};
inline constexpr TBand CUiRunBand{0.15, 0.7};
inline constexpr TBand CUiPendingBand{0.46, 0.08};
// The UI thread's own work: thinner than its lines, so that they stand out.
inline constexpr TBand CUiOwnBand{0.3, 0.4};

inline QRectF Band(const TTimelineLayout& AL, std::int32_t ARow, TBand ABand, double AX0, double AX1, double AMinWidth)
{
    const QRectF Row = AL.Row(ARow);
    return {AX0, Row.top() + Row.height() * ABand.Top, std::max(AMinWidth, AX1 - AX0), Row.height() * ABand.Height};
}

struct TShape {
    TBand Band;
    double MinWidth;
    int Depth;   // the innermost of nested spans wins a hit
};

inline bool Shape(const TJJSpan& S, TShape& AShape)
{
    switch (S.Kind) {
    case TJJSpanKind::skWork: AShape = {CWorkBand, CMinWorkPx, 3}; return true;
    case TJJSpanKind::skLockWait: AShape = {CWaitBand, CMinBlockPx, 3}; return true;
    case TJJSpanKind::skLockHeld: AShape = {CHoldBand, CMinBlockPx, 2}; return true;
    case TJJSpanKind::skUiWait: AShape = {CHoldBand, CMinBlockPx, 1}; return true;
    case TJJSpanKind::skRoomWait: AShape = {CHoldBand, CMinBlockPx, 0}; return true;
    case TJJSpanKind::skPause: AShape = {CPauseBand, 0, 4}; return true;
    case TJJSpanKind::skFailure:
    case TJJSpanKind::skRunEnd: AShape = {CFailureMark, CMinBlockPx, 0}; return true;
    case TJJSpanKind::skFault: AShape = {CFaultMark, CMinBlockPx, 0}; return true;
    case TJJSpanKind::skRequest:
    case TJJSpanKind::skReport: AShape = {CWorkBand, CMinBlockPx, 5}; return true;
    case TJJSpanKind::skUiRun: AShape = {CUiRunBand, CMinBlockPx, 0}; return true;
    case TJJSpanKind::skUiOwn: AShape = {CUiOwnBand, CMinBlockPx, 1}; return true;
    case TJJSpanKind::skRunStart: return false;
    }
    return false;
}

inline double ArrowHead(const TTimelineLayout& AL)
{
    return std::max(4.0, AL.RowHeight * 0.12);
}

// The lock's holds in view as drawn, left to right; a sub-pixel one inside
// the one before adds nothing and is skipped.
template <class TVisit>
void ForEachHoldBlock(const TTimelineLayout& AL, const TTimeline& AT, TVisit AVisit)
{
    const std::int64_t From = AL.Axis.From, To = AL.Axis.From + AL.Axis.Span;
    const auto& Holds = AT.Story.Holds;
    double Covered = -1e9;
    for (auto It = std::lower_bound(Holds.begin(), Holds.end(), From,
                                    [](const TJJHold& H, std::int64_t T) { return H.End < T; });
         It != Holds.end() && It->Begin <= To; ++It) {
        const QRectF B = Band(AL, CLockRow, CLockHoldBand, AL.Axis.X(It->Begin), AL.Axis.X(It->End), CMinBlockPx);
        if (B.right() <= Covered)
            continue;
        Covered = B.right();
        AVisit(B, *It);
    }
}

// The queue's steps in view, cut to the plot: from AX0 to AX1, AWaiting
// workers queued.
template <class TVisit>
void ForEachQueueStep(const TTimelineLayout& AL, const TTimeline& AT, TVisit AVisit)
{
    const std::int64_t From = AL.Axis.From, To = AL.Axis.From + AL.Axis.Span;
    const auto& Queue = AT.Story.Queue;
    auto It = std::upper_bound(Queue.begin(), Queue.end(), From,
                               [](std::int64_t T, const TJJQueueStep& S) { return T < S.At; });
    if (It != Queue.begin())
        --It;
    for (; It != Queue.end() && It->At <= To; ++It) {
        const std::int64_t Until = std::next(It) == Queue.end() ? It->At : std::next(It)->At;
        AVisit(std::max(AL.Plot.left(), AL.Axis.X(It->At)), std::min(AL.Plot.right(), AL.Axis.X(Until)), It->Waiting);
    }
}

}  // namespace timeline_geometry
