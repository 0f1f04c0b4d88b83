/*
 * Builds one run's model out of a recorded trace and does the arithmetic for the part of it in
 * view. FromTrace settles the run and its start first, then filters and sorts the spans, and only
 * then derives the story, summary, chains and lane tables, because these refer to spans by
 * position. Spans must therefore not be reordered or cut afterwards. Zoomed hands its result to
 * Panned, which fits it into the limits.
 */
#include "ui/uTimeline.h"

#include <algorithm>
#include <cmath>

// ---- The model ---------------------------------------------------------------

TTimeline TTimeline::FromTrace(const TJJTrace& ATrace)
{
    TTimeline T;
    T.Workers = ATrace.Workers;
    T.Params = ATrace.Params;
    // The highest run number is the latest run; without spans it stays 0 and the result is
    // Empty(), with only Workers and Params filled.
    for (const TJJSpan& S : ATrace.Spans)
        T.Run = std::max(T.Run, S.Run);
    if (T.Run == 0)
        return T;
    bool Started = false;
    for (const TJJSpan& S : ATrace.Spans) {
        if (S.Kind == TJJSpanKind::skRunStart && S.Run == T.Run) {
            T.Start = S.Begin;
            Started = true;
        }
        if (S.Kind == TJJSpanKind::skRunEnd && S.Run == T.Run)
            T.End = S.Begin;
    }
    // The counts are the coordinator's, as it ended the run.
    TJJRunRecord Record;
    Record.Run = T.Run;
    for (const TJJRunRecord& R : ATrace.Runs)
        if (R.Run == T.Run) {
            Record = R;
            T.Shown = R.Shown;
            T.Requests = R.Stats.Requests;
            T.Finished = R.Stats.Finished;
            T.Failures = R.Stats.Failures;
        }
    for (const TJJSpan& S : ATrace.Spans) {
        // The cut goes by time, not by S.Run: a span reaching past the start stays, and so does
        // the wind-down after the end.
        if (Started && S.End < T.Start)
            continue;
        if (S.Lane < 0 || S.Lane > T.Workers)
            continue;
        // Without a start mark, the earliest span on a valid lane sets the start; 0 means none
        // seen yet.
        if (!Started)
            T.Start = std::min(T.Start == 0 ? S.Begin : T.Start, S.Begin);
        T.Last = std::max(T.Last, S.End);
        T.Spans.push_back(S);
    }
    std::stable_sort(T.Spans.begin(), T.Spans.end(), [](const TJJSpan& A, const TJJSpan& B) { return A.Begin < B.Begin; });
    T.Story = TJJStory::Of(T.Spans);
    T.Numbers = TJJRunSummary::Of(T.Spans, Record, T.Workers);
    T.Chains = TJJWaitChains(T.Spans);
    for (const TJJArrow& A : T.Story.HandOffs)
        T.LongestHandOff = std::max(T.LongestHandOff, A.ToAt - A.FromAt);
    // Indices go in ascending, so each lane is ordered by Begin, which InRange's binary search
    // needs.
    T.ByLane.assign(static_cast<std::size_t>(T.Workers) + 1, {});
    T.Longest.assign(static_cast<std::size_t>(T.Workers) + 1, 0);
    for (std::size_t I = 0; I < T.Spans.size(); ++I) {
        const auto L = static_cast<std::size_t>(T.Spans[I].Lane);
        T.ByLane[L].push_back(static_cast<std::int32_t>(I));
        T.Longest[L] = std::max(T.Longest[L], T.Spans[I].End - T.Spans[I].Begin);
    }
    return T;
}

std::vector<std::int32_t> TTimeline::InRange(std::int32_t ALane, std::int64_t AFrom, std::int64_t ATo) const
{
    std::vector<std::int32_t> Result;
    if (ALane < 0 || static_cast<std::size_t>(ALane) >= ByLane.size())
        return Result;
    const auto& Lane = ByLane[static_cast<std::size_t>(ALane)];
    // Nothing that starts more than the lane's longest span before AFrom
    // can reach it.
    const std::int64_t Earliest = AFrom - Longest[static_cast<std::size_t>(ALane)];
    auto It = std::lower_bound(Lane.begin(), Lane.end(), Earliest,
                               [&](std::int32_t I, std::int64_t T) { return Spans[static_cast<std::size_t>(I)].Begin < T; });
    // These are only candidates: with a longest span of 50 and AFrom 1000, a span 960 to 980 is
    // visited but dropped, while 960 to 1000 counts.
    for (; It != Lane.end() && Spans[static_cast<std::size_t>(*It)].Begin <= ATo; ++It)
        if (Spans[static_cast<std::size_t>(*It)].End >= AFrom)
            Result.push_back(*It);
    return Result;
}

QString TTimeline::Summary() const
{
    if (Empty())
        return tr("Press the button: each worker's lane shows here.");
    // An unfinished run is measured to its last span; Shown is -1 unless set, so End then wins.
    const double Secs = static_cast<double>((End < 0 ? Last : std::max(End, Shown)) - Start) / 1e9;
    return tr("run %1: %2 s, %3 units, %4 requests, %5 failures")
        .arg(Run)
        .arg(Secs, 0, 'f', 3)
        .arg(Finished)
        .arg(Requests)
        .arg(Failures);
}

TTimeView TTimeView::Whole(const TTimeline& ATimeline)
{
    return {ATimeline.Start, std::max(ATimeline.Start + CMinSpan, ATimeline.Last)};
}

TTimeView TTimeView::Zoomed(double AFactor, std::int64_t AAnchor, const TTimeView& ALimits) const
{
    const double Old = static_cast<double>(Span());
    // The upper bound is raised to CMinSpan because std::clamp needs its bounds in order.
    const double Wanted = std::clamp(Old / std::max(AFactor, 1e-9), static_cast<double>(CMinSpan),
                                     static_cast<double>(std::max(CMinSpan, ALimits.Span())));
    const auto NewSpan = static_cast<std::int64_t>(std::llround(Wanted));
    // The anchor keeps its share of the width: 0 to 1,000,000 zoomed by 2 at 250,000 gives 125,000
    // to 625,000.
    const double Share = Old > 0 ? static_cast<double>(AAnchor - From) / Old : 0.5;
    TTimeView Result;
    Result.From = AAnchor - static_cast<std::int64_t>(std::llround(Share * static_cast<double>(NewSpan)));
    Result.To = Result.From + NewSpan;
    return Result.Panned(0, ALimits);
}

TTimeView TTimeView::Panned(std::int64_t ADelta, const TTimeView& ALimits) const
{
    TTimeView Result{From + ADelta, To + ADelta};
    // Past this point the view is narrower than the limits, so at most one of the shifts below
    // applies, and both keep its width.
    if (Result.Span() >= ALimits.Span())
        return ALimits.Span() >= CMinSpan ? ALimits : TTimeView{ALimits.From, ALimits.From + CMinSpan};
    if (Result.From < ALimits.From)
        Result = {ALimits.From, ALimits.From + Span()};
    if (Result.To > ALimits.To)
        Result = {ALimits.To - Span(), ALimits.To};
    return Result;
}

std::int64_t TTimeAxis::Time(double AX) const noexcept
{
    // Pixels outside the plot extrapolate, which HitTest relies on for its slop at the edges.
    return From + static_cast<std::int64_t>(std::llround((AX - Left) / Width * static_cast<double>(Span)));
}
