// TJJWaitChains: who holds up a wait at a moment, to the end of the chain.
// A worker waiting for the lock waits for its holder (or for a hand-off in
// progress); a holder waiting for the UI thread waits for whatever the UI
// thread is doing then: showing a line, its own work (skUiOwn), or nothing
// recorded yet (the line not taken up). Of gives the chain as links, first
// the wait itself; a front end puts them into words.
// Threads: a plain value built on any thread. It keeps span indices only:
// Of must be given the spans it was built from, unchanged, and their story
// (TJJStory::Of of them); other spans read the wrong ones. A span that is
// no wait, or out of range, has no chain (empty).
#pragma once

#include <cstdint>
#include <vector>

#include "trace/uJJStory.h"
#include "trace/uJJTrace.h"

struct TJJChainLink {
    enum TKind : std::uint8_t {
        ckLockWait,   // Lane waits for the lock
        ckHeldBy,     // the lock is held by Lane, for Unit (-1: none)
        ckHandOver,   // the lock is being handed over: released, not yet taken
        ckUiWait,     // Lane, holding the lock, waits for the UI thread
        ckUiLine,     // the UI thread runs a closure: shows Line (-1: none) for Lane (0: no worker)
        ckUiOwn,      // the UI thread is busy with its own work, Work
        ckUiPending,  // the UI thread has not taken the line up yet
    };
    TKind Kind = ckLockWait;
    std::int32_t Lane = 0;
    std::int32_t Unit = -1;
    std::int32_t Line = -1;
    TJJUiWork Work = TJJUiWork::uwOther;
    std::int32_t Span = -1;   // the span the link stands for, -1 when none
    bool operator==(const TJJChainLink&) const = default;
};

class TJJWaitChains {
public:
    TJJWaitChains() = default;
    explicit TJJWaitChains(const std::vector<TJJSpan>& ASpans);

    // The chain that holds up the wait ASpan (a skLockWait or skUiWait) at
    // AAt, kept within the wait; empty for any other span.
    std::vector<TJJChainLink> Of(const std::vector<TJJSpan>& ASpans, const TJJStory& AStory, std::int32_t ASpan,
                                 std::int64_t AAt) const;
    // At the wait's middle.
    std::vector<TJJChainLink> Of(const std::vector<TJJSpan>& ASpans, const TJJStory& AStory,
                                 std::int32_t ASpan) const;

private:
    struct TFrom;
    std::vector<std::vector<std::int32_t>> FUiWaits;   // per lane, by start
    std::vector<std::int32_t> FUiRuns, FUiOwn;         // lane 0's, by start
};
