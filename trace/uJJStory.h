// TJJStory: what a batch of recorded spans tells across lanes: the lock's
// holds and the queue behind them, whose line the UI thread served, the host
// lines (log or output) each span produced, where each failed unit was later
// finished, and who took the lock next at each hand-off. Derived from the
// spans the recorder keeps anyway, so the workers pay nothing for it.
// Threads: a plain value built by Of on any thread. Span indices refer to
// the vector it was built from, which must outlive it unchanged. A failed
// unit is matched only within its run.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "trace/uJJTrace.h"

// The host lines a span produced, inclusive; First < 0 when none.
struct TJJLineRange {
    std::int32_t First = -1, Last = -1;
    bool Empty() const noexcept { return First < 0; }
    bool Contains(std::int32_t ALine) const noexcept { return !Empty() && ALine >= First && ALine <= Last; }
};

// One hold of the coordinator's lock.
struct TJJHold {
    std::int32_t Span = -1;   // its skLockHeld span
    std::int32_t Wait = -1;   // the skLockWait that ended as it began, or -1
    std::int32_t Lane = 0;    // the holder's lane (worker + 1)
    std::int64_t Begin = 0, End = 0;
    std::int32_t MaxWaiting = 0;   // most workers queued at once while it was held
};

// From At on (until the next step), Waiting workers were queued for the lock.
struct TJJQueueStep {
    std::int64_t At = 0;
    std::int32_t Waiting = 0;
};

// Cause to effect: a failure to the span that later finished its unit
// (akRetake), or a lock release to the next holder, who was queued for it
// (akHandOff).
struct TJJArrow {
    enum TKind : std::uint8_t { akRetake, akHandOff };
    TKind Kind = akRetake;
    std::int32_t From = -1, To = -1;      // span indices
    std::int32_t FromLane = 0, ToLane = 0;
    std::int64_t FromAt = 0, ToAt = 0;    // ns: the failure or the release; the work's or the hold's start
};

// Whether the lock went from AFrom's hold to ATo's as a hand-off: ATo's
// worker was queued (AToWait, the wait that ended as ATo began) when AFrom
// released it, and both belong to one run. Not across a run's start: the UI
// thread's StartWork took the lock in between, and its hold is not recorded.
bool IsHandOff(const TJJSpan& AFrom, const TJJSpan& ATo, const TJJSpan& AToWait) noexcept;

class TJJStory {
public:
    static TJJStory Of(const std::vector<TJJSpan>& ASpans);

    std::vector<TJJHold> Holds;         // by Begin; they never overlap
    std::vector<TJJQueueStep> Queue;    // by At, changes only
    std::vector<TJJArrow> Retakes;      // by FromAt
    std::vector<TJJArrow> HandOffs;     // by FromAt

    // Per span index. Served: for skUiRun the lane of the worker whose
    // hand-over it ran, 0 for none. Lines: see TJJLineRange; a line shown
    // through the UI thread belongs to the UI closure, the worker's wait
    // for it, the hold and the call around that wait, the failure and run
    // end instants inside that hold, and the work the call reported.
    std::vector<std::int32_t> Served;
    std::vector<TJJLineRange> Lines;

    // The span that produced ALine: the worker's skUiWait, or the skUiRun
    // when no worker's wait holds it; -1 when none.
    std::int32_t SpanOfLine(std::int32_t ALine) const;
    // Workers queued for the lock at ATime.
    std::int32_t WaitingAt(std::int64_t ATime) const;
    // The index in Holds of the hold at ATime, or -1.
    std::int32_t HoldAt(std::int64_t ATime) const;

private:
    std::vector<std::pair<std::int32_t, std::int32_t>> FLineSpans;   // (line, span), by line
};
