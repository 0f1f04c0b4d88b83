#include "trace/uJJStory.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace {

using TIndex = std::vector<std::int32_t>;

// Span indices of the spans APick accepts, by start.
template <class TPick>
TIndex Sorted(const std::vector<TJJSpan>& ASpans, TPick APick)
{
    TIndex Result;
    for (std::size_t I = 0; I < ASpans.size(); ++I)
        if (APick(ASpans[I]))
            Result.push_back(static_cast<std::int32_t>(I));
    std::stable_sort(Result.begin(), Result.end(),
                     [&](std::int32_t A, std::int32_t B) { return ASpans[A].Begin < ASpans[B].Begin; });
    return Result;
}

// The span in AByStart (non-overlapping, by start) that contains
// [ABegin, AEnd], or -1.
std::int32_t Around(const std::vector<TJJSpan>& ASpans, const TIndex& AByStart, std::int64_t ABegin,
                    std::int64_t AEnd)
{
    auto It = std::upper_bound(AByStart.begin(), AByStart.end(), ABegin,
                               [&](std::int64_t T, std::int32_t S) { return T < ASpans[S].Begin; });
    if (It == AByStart.begin())
        return -1;
    const std::int32_t S = *std::prev(It);
    return ASpans[S].End >= AEnd ? S : -1;
}

void Extend(TJJLineRange& ARange, const TJJLineRange& AWith)
{
    if (AWith.Empty())
        return;
    ARange.First = ARange.Empty() ? AWith.First : std::min(ARange.First, AWith.First);
    ARange.Last = std::max(ARange.Last, AWith.Last);
}

bool IsCall(const TJJSpan& S)
{
    return S.Kind == TJJSpanKind::skRequest || S.Kind == TJJSpanKind::skReport;
}

}  // namespace

TJJStory TJJStory::Of(const std::vector<TJJSpan>& ASpans)
{
    TJJStory Story;
    const std::size_t N = ASpans.size();
    Story.Served.assign(N, 0);
    Story.Lines.assign(N, {});
    std::int32_t MaxLane = 0;
    for (const TJJSpan& S : ASpans)
        MaxLane = std::max(MaxLane, S.Lane);
    // Per lane, by start: each kind on its own never overlaps within a lane.
    const auto PerLane = [&](auto APick) {
        std::vector<TIndex> Result(static_cast<std::size_t>(MaxLane) + 1);
        for (const std::int32_t I : Sorted(ASpans, APick))
            Result[static_cast<std::size_t>(ASpans[I].Lane)].push_back(I);
        return Result;
    };
    const auto Waits = PerLane([](const TJJSpan& S) { return S.Kind == TJJSpanKind::skLockWait; });
    const auto Held = PerLane([](const TJJSpan& S) { return S.Kind == TJJSpanKind::skLockHeld; });
    const auto UiWaits = PerLane([](const TJJSpan& S) { return S.Kind == TJJSpanKind::skUiWait; });
    const auto Calls = PerLane(IsCall);
    const TIndex AllUiWaits = Sorted(ASpans, [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skUiWait; });
    const auto LaneOf = [&](std::int32_t ASpan) -> const TIndex& {
        return Held[static_cast<std::size_t>(ASpans[ASpan].Lane)];
    };

    // The UI thread's closures: whose hand-over each ran, and its line. The
    // hand-overs of a coordinator are made under its lock, so their waits
    // never overlap and the one that began last before a closure holds it.
    for (std::size_t I = 0; I < N; ++I) {
        const TJJSpan& Run = ASpans[I];
        if (Run.Kind != TJJSpanKind::skUiRun)
            continue;
        const TJJLineRange Line = Run.Line() >= 0 ? TJJLineRange{Run.Line(), Run.Line()} : TJJLineRange{};
        Story.Lines[I] = Line;
        const std::int32_t Wait = Around(ASpans, AllUiWaits, Run.Begin, Run.End);
        if (Wait >= 0) {
            Story.Served[I] = ASpans[Wait].Lane;
            Extend(Story.Lines[Wait], Line);
        }
        if (!Line.Empty())
            Story.FLineSpans.emplace_back(Line.First, Wait >= 0 ? Wait : static_cast<std::int32_t>(I));
    }
    std::sort(Story.FLineSpans.begin(), Story.FLineSpans.end());

    // Outwards from each wait for the UI thread: its hold, then the call.
    for (std::size_t L = 0; L < UiWaits.size(); ++L)
        for (const std::int32_t W : UiWaits[L]) {
            const std::int32_t Hold = Around(ASpans, Held[L], ASpans[W].Begin, ASpans[W].End);
            if (Hold >= 0)
                Extend(Story.Lines[Hold], Story.Lines[W]);
        }
    for (std::size_t I = 0; I < N; ++I) {
        const TJJSpan& S = ASpans[I];
        if (S.Kind != TJJSpanKind::skFailure && S.Kind != TJJSpanKind::skRunEnd)
            continue;
        if (S.Lane <= 0)
            continue;
        const std::int32_t Hold = Around(ASpans, LaneOf(static_cast<std::int32_t>(I)), S.Begin, S.End);
        if (Hold >= 0)
            Story.Lines[I] = Story.Lines[Hold];
    }
    for (std::size_t L = 0; L < Calls.size(); ++L)
        for (const std::int32_t C : Calls[L]) {
            const TJJSpan& Call = ASpans[C];
            // A call holds the lock once, so its holds' lines are its own.
            auto It = std::lower_bound(Held[L].begin(), Held[L].end(), Call.Begin,
                                       [&](std::int32_t S, std::int64_t T) { return ASpans[S].Begin < T; });
            for (; It != Held[L].end() && ASpans[*It].End <= Call.End; ++It)
                Extend(Story.Lines[C], Story.Lines[*It]);
        }
    // A unit's work is reported by the call that starts as the work ends.
    for (std::size_t I = 0; I < N; ++I) {
        const TJJSpan& Work = ASpans[I];
        if (Work.Kind != TJJSpanKind::skWork || Work.Lane <= 0)
            continue;
        const TIndex& LaneCalls = Calls[static_cast<std::size_t>(Work.Lane)];
        auto It = std::lower_bound(LaneCalls.begin(), LaneCalls.end(), Work.End,
                                   [&](std::int32_t S, std::int64_t T) { return ASpans[S].Begin < T; });
        if (It != LaneCalls.end() && ASpans[*It].Kind == TJJSpanKind::skReport)
            Story.Lines[I] = Story.Lines[*It];
    }

    // The queue at the lock: each wait counts from its start to the moment
    // its worker took the lock. Steps at the same moment are netted.
    std::vector<std::pair<std::int64_t, std::int32_t>> Changes;
    for (const TIndex& Lane : Waits)
        for (const std::int32_t W : Lane) {
            Changes.emplace_back(ASpans[W].Begin, 1);
            Changes.emplace_back(ASpans[W].End, -1);
        }
    std::sort(Changes.begin(), Changes.end());
    std::int32_t Waiting = 0;
    for (std::size_t I = 0; I < Changes.size();) {
        const std::int64_t At = Changes[I].first;
        for (; I < Changes.size() && Changes[I].first == At; ++I)
            Waiting += Changes[I].second;
        if (Waiting != (Story.Queue.empty() ? 0 : Story.Queue.back().Waiting))
            Story.Queue.push_back({At, Waiting});
    }

    // The holds, with the wait each ended and the queue behind it.
    for (const std::int32_t H : Sorted(ASpans, [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skLockHeld; })) {
        const TJJSpan& S = ASpans[H];
        TJJHold Hold;
        Hold.Span = H;
        Hold.Lane = S.Lane;
        Hold.Begin = S.Begin;
        Hold.End = S.End;
        const TIndex& LaneWaits = Waits[static_cast<std::size_t>(S.Lane)];
        auto W = std::lower_bound(LaneWaits.begin(), LaneWaits.end(), S.Begin,
                                  [&](std::int32_t I, std::int64_t T) { return ASpans[I].End < T; });
        if (W != LaneWaits.end() && ASpans[*W].End == S.Begin)
            Hold.Wait = *W;
        // Counted from the moment it was taken (its own wait has ended then)
        // to the moment before it was released.
        Hold.MaxWaiting = Story.WaitingAt(S.Begin);
        auto Q = std::upper_bound(Story.Queue.begin(), Story.Queue.end(), S.Begin,
                                  [](std::int64_t T, const TJJQueueStep& Step) { return T < Step.At; });
        for (; Q != Story.Queue.end() && Q->At < S.End; ++Q)
            Hold.MaxWaiting = std::max(Hold.MaxWaiting, Q->Waiting);
        Story.Holds.push_back(Hold);
    }

    for (std::size_t I = 1; I < Story.Holds.size(); ++I) {
        const TJJHold& From = Story.Holds[I - 1];
        const TJJHold& To = Story.Holds[I];
        if (To.Wait < 0 || !IsHandOff(ASpans[From.Span], ASpans[To.Span], ASpans[To.Wait]))
            continue;
        Story.HandOffs.push_back({TJJArrow::akHandOff, From.Span, To.Span, From.Lane, To.Lane, From.End, To.Begin});
    }

    // Re-takes: each failure to the first later work of the same run that
    // finished its unit.
    std::map<std::tuple<std::uint32_t, std::int32_t>, TIndex> Finished;
    for (const std::int32_t I : Sorted(ASpans, [](const TJJSpan& S) {
             return S.Kind == TJJSpanKind::skWork && !S.Failed && S.Unit >= 0;
         }))
        Finished[{ASpans[I].Run, ASpans[I].Unit}].push_back(I);
    for (const std::int32_t F :
         Sorted(ASpans, [](const TJJSpan& S) { return S.Kind == TJJSpanKind::skFailure && S.Unit >= 0; })) {
        const TJJSpan& Failure = ASpans[F];
        const auto Found = Finished.find({Failure.Run, Failure.Unit});
        if (Found == Finished.end())
            continue;
        auto It = std::upper_bound(Found->second.begin(), Found->second.end(), Failure.Begin,
                                   [&](std::int64_t T, std::int32_t S) { return T < ASpans[S].Begin; });
        if (It == Found->second.end())
            continue;
        Story.Retakes.push_back(
            {TJJArrow::akRetake, F, *It, Failure.Lane, ASpans[*It].Lane, Failure.Begin, ASpans[*It].Begin});
    }
    return Story;
}

std::int32_t TJJStory::SpanOfLine(std::int32_t ALine) const
{
    auto It = std::lower_bound(FLineSpans.begin(), FLineSpans.end(), std::make_pair(ALine, std::int32_t{-1}));
    return It != FLineSpans.end() && It->first == ALine ? It->second : -1;
}

std::int32_t TJJStory::WaitingAt(std::int64_t ATime) const
{
    auto It = std::upper_bound(Queue.begin(), Queue.end(), ATime,
                               [](std::int64_t T, const TJJQueueStep& S) { return T < S.At; });
    return It == Queue.begin() ? 0 : std::prev(It)->Waiting;
}

bool IsHandOff(const TJJSpan& AFrom, const TJJSpan& ATo, const TJJSpan& AToWait) noexcept
{
    return AToWait.Begin <= AFrom.End && ATo.Begin >= AFrom.End && AFrom.Run == ATo.Run;
}

std::int32_t TJJStory::HoldAt(std::int64_t ATime) const
{
    auto It = std::upper_bound(Holds.begin(), Holds.end(), ATime,
                               [](std::int64_t T, const TJJHold& H) { return T < H.Begin; });
    if (It == Holds.begin())
        return -1;
    --It;
    return ATime < It->End ? static_cast<std::int32_t>(It - Holds.begin()) : -1;
}
