// TTimeline: one run's spans as the timeline reads them (the latest run of
// a trace, wind-down included, with each lane's spans found by time without
// a scan of the run) and where the run's time went (its TJJRunSummary,
// which ui/uRunSummaryView words and draws); TTimeView, the part of it shown, zoomed and panned
// within the run; TTimeAxis, time to pixel and back. ui/uTimelineLayout
// places them, ui/uTimelineWords puts them into words, ui/uTimelinePaint
// draws them (docs/timeline.md).
// Threads: plain values, any thread. Texts through tr(), context TTimeline,
// the context of every text of the timeline's files. A lane out of range
// has no spans; a view zoomed or panned past its limits stays within them.
#pragma once

#include <cstdint>
#include <vector>

#include <QCoreApplication>
#include <QString>

#include "trace/uJJRunSummary.h"
#include "trace/uJJStory.h"
#include "trace/uJJTrace.h"
#include "trace/uJJWaitChain.h"

struct TTimeline {
    Q_DECLARE_TR_FUNCTIONS(TTimeline)

public:
    std::int32_t Workers = 0;
    std::uint32_t Run = 0;        // 0: nothing recorded
    std::int64_t Start = 0;       // ns, the run's start
    std::int64_t End = -1;        // ns, the end of the run; -1 when it did not end
    // ns, posted: when the UI thread had shown the run's end, after End
    // (TJJRunRecord::Shown); -1 otherwise. The run lasts until then.
    std::int64_t Shown = -1;
    std::int64_t Last = 0;        // ns, the end of the last span (wind-down included)
    std::int32_t Requests = 0, Finished = 0, Failures = 0;
    std::vector<TJJSpan> Spans;   // every lane, UI thread's included, sorted by start
    TJJStory Story;               // of Spans
    TJJWaitChains Chains;         // of Spans: who holds up each wait
    TJJParams Params;             // see TJJTrace
    // Per lane (0: UI thread, W + 1: worker W): span indices by start, and
    // the longest span's length, so that a time range's spans are found
    // without a scan of the run.
    std::vector<std::vector<std::int32_t>> ByLane;
    std::vector<std::int64_t> Longest;
    std::int64_t LongestHandOff = 0;   // ns from a release to the next take, at most
    // Where the run's time went and what bound it; Numbers.Known is false
    // when its spans do not tell (no end among them, no unit finished).
    TJJRunSummary Numbers;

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
