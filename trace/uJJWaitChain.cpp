/*
 * Sorts the indices of UI-thread spans by start once, then answers each look-up by binary search
 * in those lists. A look-up pairs the index with the caller's spans and story in a short-lived
 * TFrom and changes nothing in the index. For a lock wait it goes from the wait to the holder,
 * then to the holder's own UI wait, then to what the UI thread was doing, stopping at the first
 * step with no answer. A UI wait goes straight to that last step.
 */
#include "trace/uJJWaitChain.h"

#include <algorithm>
#include <iterator>

// One look-up: the spans and story it is made of, and the index.
struct TJJWaitChains::TFrom {
    // References only, so a TFrom must not outlive the call that makes it.
    const std::vector<TJJSpan>& FSpans;
    const TJJStory& FStory;
    const TJJWaitChains& FIndex;

    // The span of AIndex (by start, non-overlapping) around AAt, or -1.
    std::int32_t At(const std::vector<std::int32_t>& AIndex, std::int64_t AAt) const;
    void FromUi(std::vector<TJJChainLink>& AChain, std::int64_t AAt) const;
    std::vector<TJJChainLink> Of(std::int32_t ASpan, std::int64_t AAt) const;
};

TJJWaitChains::TJJWaitChains(const std::vector<TJJSpan>& ASpans)
{
    // Starting at 0 gives FUiWaits a list for lane 0 even without spans. Lanes up to 3 give four
    // lists, and list 0 stays empty.
    std::int32_t MaxLane = 0;
    for (const TJJSpan& S : ASpans)
        MaxLane = std::max(MaxLane, S.Lane);
    FUiWaits.resize(static_cast<std::size_t>(MaxLane) + 1);
    for (std::size_t I = 0; I < ASpans.size(); ++I) {
        const TJJSpan& S = ASpans[I];
        const auto Index = static_cast<std::int32_t>(I);
        if (S.Kind == TJJSpanKind::skUiWait && S.Lane > 0)
            FUiWaits[static_cast<std::size_t>(S.Lane)].push_back(Index);
        else if (S.Kind == TJJSpanKind::skUiRun && S.Lane == 0)
            FUiRuns.push_back(Index);
        else if (S.Kind == TJJSpanKind::skUiOwn && S.Lane == 0)
            FUiOwn.push_back(Index);
    }
    const auto ByStart = [&](std::int32_t A, std::int32_t B) { return ASpans[A].Begin < ASpans[B].Begin; };
    for (auto& Lane : FUiWaits)
        std::stable_sort(Lane.begin(), Lane.end(), ByStart);
    std::stable_sort(FUiRuns.begin(), FUiRuns.end(), ByStart);
    std::stable_sort(FUiOwn.begin(), FUiOwn.end(), ByStart);
}

std::int32_t TJJWaitChains::TFrom::At(const std::vector<std::int32_t>& AIndex, std::int64_t AAt) const
{
    // Finds the first span that starts after AAt; the one before it is the only candidate. With
    // spans 10 to 20 and 30 to 40, 35 finds the second, while 20 finds none because End is
    // exclusive. Overlapping spans would break this: a longer, earlier one would be missed.
    auto It = std::upper_bound(AIndex.begin(), AIndex.end(), AAt,
                               [&](std::int64_t T, std::int32_t S) { return T < FSpans[S].Begin; });
    if (It == AIndex.begin())
        return -1;
    const std::int32_t S = *std::prev(It);
    return AAt < FSpans[S].End ? S : -1;
}

void TJJWaitChains::TFrom::FromUi(std::vector<TJJChainLink>& AChain, std::int64_t AAt) const
{
    TJJChainLink Link;
    // A closure run wins over own work when both cover AAt.
    if (const std::int32_t Run = At(FIndex.FUiRuns, AAt); Run >= 0) {
        Link.Kind = TJJChainLink::ckUiLine;
        Link.Span = Run;
        Link.Line = FSpans[Run].Line();
        Link.Lane = FStory.Served[static_cast<std::size_t>(Run)];
    } else if (const std::int32_t Own = At(FIndex.FUiOwn, AAt); Own >= 0) {
        Link.Kind = TJJChainLink::ckUiOwn;
        Link.Span = Own;
        Link.Work = FSpans[Own].Work();
    } else {
        Link.Kind = TJJChainLink::ckUiPending;
    }
    AChain.push_back(Link);
}

// A moment outside the wait is moved into it: for a wait from 100 to 200, 250 becomes 199. An
// empty wait uses Begin, because clamp needs a lower bound no greater than the upper.
std::vector<TJJChainLink> TJJWaitChains::TFrom::Of(std::int32_t ASpan, std::int64_t AAt) const
{
    std::vector<TJJChainLink> Chain;
    if (ASpan < 0 || static_cast<std::size_t>(ASpan) >= FSpans.size())
        return Chain;
    const TJJSpan& Wait = FSpans[static_cast<std::size_t>(ASpan)];
    if (Wait.Kind != TJJSpanKind::skLockWait && Wait.Kind != TJJSpanKind::skUiWait)
        return Chain;
    // Within the wait: at its end the wait is over.
    const std::int64_t T = Wait.End > Wait.Begin ? std::clamp(AAt, Wait.Begin, Wait.End - 1) : Wait.Begin;
    TJJChainLink First;
    First.Kind = Wait.Kind == TJJSpanKind::skLockWait ? TJJChainLink::ckLockWait : TJJChainLink::ckUiWait;
    First.Lane = Wait.Lane;
    First.Unit = Wait.UnitIndex();
    First.Span = ASpan;
    Chain.push_back(First);
    if (Wait.Kind == TJJSpanKind::skUiWait) {
        FromUi(Chain, T);
        return Chain;
    }

    const std::int32_t HoldIndex = FStory.HoldAt(T);
    if (HoldIndex < 0) {
        // Between a release and the next take: a hand-off, when there are
        // holds either side of it in the wait's run.
        const auto& Holds = FStory.Holds;
        // Needs Holds ordered by Begin. With holds 10 to 20 and 25 to 30 in the wait's run, 22 is
        // a hand-off; before a run's first hold or after its last, the chain stays at one link.
        auto Next = std::upper_bound(Holds.begin(), Holds.end(), T,
                                     [](std::int64_t At, const TJJHold& H) { return At < H.Begin; });
        const bool Before = Next != Holds.begin() && FSpans[static_cast<std::size_t>(std::prev(Next)->Span)].Run == Wait.Run;
        const bool After = Next != Holds.end() && FSpans[static_cast<std::size_t>(Next->Span)].Run == Wait.Run;
        if (Before && After) {
            TJJChainLink HandOver;
            HandOver.Kind = TJJChainLink::ckHandOver;
            Chain.push_back(HandOver);
        }
        return Chain;
    }
    const TJJHold& Hold = FStory.Holds[static_cast<std::size_t>(HoldIndex)];
    TJJChainLink Held;
    Held.Kind = TJJChainLink::ckHeldBy;
    Held.Lane = Hold.Lane;
    Held.Unit = FSpans[static_cast<std::size_t>(Hold.Span)].UnitIndex();
    Held.Span = Hold.Span;
    Chain.push_back(Held);
    // Guards the index below; a negative lane becomes a huge size_t and stops here too.
    if (static_cast<std::size_t>(Hold.Lane) >= FIndex.FUiWaits.size())
        return Chain;
    const std::int32_t UiWait = At(FIndex.FUiWaits[static_cast<std::size_t>(Hold.Lane)], T);
    if (UiWait < 0)
        return Chain;
    TJJChainLink Waiting;
    Waiting.Kind = TJJChainLink::ckUiWait;
    Waiting.Lane = Hold.Lane;
    Waiting.Unit = FSpans[static_cast<std::size_t>(UiWait)].UnitIndex();
    Waiting.Span = UiWait;
    Chain.push_back(Waiting);
    // The same T serves every step, so all links describe one moment.
    FromUi(Chain, T);
    return Chain;
}

std::vector<TJJChainLink> TJJWaitChains::Of(const std::vector<TJJSpan>& ASpans, const TJJStory& AStory,
                                            std::int32_t ASpan, std::int64_t AAt) const
{
    // Served is read by span index, so a story of another size gives an empty chain.
    if (AStory.Served.size() != ASpans.size())
        return {};
    return TFrom{ASpans, AStory, *this}.Of(ASpan, AAt);
}

std::vector<TJJChainLink> TJJWaitChains::Of(const std::vector<TJJSpan>& ASpans, const TJJStory& AStory,
                                            std::int32_t ASpan) const
{
    // Checked here as well, because the span is read before the other overload can check it.
    if (ASpan < 0 || static_cast<std::size_t>(ASpan) >= ASpans.size())
        return {};
    const TJJSpan& S = ASpans[static_cast<std::size_t>(ASpan)];
    // Adding half the length avoids overflow in Begin + End; 100 to 201 gives 150.
    return Of(ASpans, AStory, ASpan, S.Begin + (S.End - S.Begin) / 2);
}
