// TJJEventStream: turns recorded spans, batch after batch, into Chrome
// trace-event JSON events, one line each: the spans and instants on their
// tracks (named by Head), and what they tell across lanes (TJJStory): the
// lock's holds on a track of its own, a counter of the workers queued for
// it, re-take and lock hand-off flows, and each span's unit, Param and log
// lines in its args (docs/timeline.md). Parts of one call may come in
// different batches, so an event is written only once nothing recorded
// later can change it: whatever a worker records next begins after its last
// top-level span (request, work, report, pause) ends. Finish writes the rest.
// Memory: the unsettled spans, the settled ones they may link to, and the
// failures whose unit is not finished yet.
// Threads: one at a time. Batches come from one recorder in the order taken
// (TJJRecorder::Take hands the UI thread's spans over last).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "trace/uJJRunSummary.h"
#include "trace/uJJTrace.h"

class TJJEventStream {
public:
    using TOnEvent = std::function<void(const std::string& AEvent)>;

    explicit TJJEventStream(std::int32_t AWorkers);

    // The metadata events that name and order the tracks.
    static std::vector<std::string> Head(std::int32_t AWorkers);
    // The tracks' tids, in the order they are shown: the lock's, then the
    // UI thread's (lane 0), then worker W's (lane W). Perfetto orders a
    // process's threads by tid, and keeps tid 0 for the idle task.
    static constexpr std::int32_t CLockTid = 1;
    static constexpr std::int32_t Tid(std::int32_t ALane) noexcept { return ALane + 2; }
    static constexpr const char* CLockTrackName = "lock";

    // A run's summary as an instant on the lock's track at the run's end
    // (the coordinator's: a posted run's summary runs on until the end was
    // shown), its numbers in the args (docs/trace.md); empty when it is not
    // Known.
    static std::string SummaryEvent(const TJJRunSummary& ASummary);

    // The events ATrace settles, to AOnEvent.
    void Add(const TJJTrace& ATrace, const TOnEvent& AOnEvent);
    // Everything still held back, as if nothing more were to come; later
    // batches start afresh but for the flow ids and the last hold of the
    // lock (a hold that comes late keeps its slice and joins no hand-off).
    // With AMoreMayCome (a preview of what closing would write, on a copy),
    // a hold that one still in a worker's lane may precede joins no
    // hand-off either.
    void Finish(const TOnEvent& AOnEvent, bool AMoreMayCome = false);

private:
    // Before this every worker's spans are in: what a worker records next
    // begins after the end of its last top-level span.
    std::int64_t Known() const;
    // Writes what ends before ABefore; a hold joins a hand-off only if it
    // begins before AKnown.
    void Settle(std::int64_t ABefore, std::int64_t AKnown, const TOnEvent& AOnEvent);

    const std::int32_t FWorkers;
    std::vector<TJJSpan> FPending;    // recorded, not written
    std::vector<TJJSpan> FContext;    // written, and still linked to from pending ones
    std::vector<std::int64_t> FLastTop;   // per worker lane: end of its last top-level span
    std::shared_ptr<const std::vector<std::int32_t>> FParams;
    // The queue counter is written up to here, at this value.
    std::int64_t FQueueTo;
    std::int32_t FQueueValue = 0;
    // The last hold written, for the hand-off to the next.
    bool FHasHold = false;
    TJJSpan FLastHold;
    std::int64_t FLastHoldCall = 0;   // where the call it was taken in began
    // Failures written whose unit no finished work has followed yet, by run
    // and unit: their lane and time.
    std::map<std::tuple<std::uint32_t, std::int32_t>, std::vector<std::pair<std::int32_t, std::int64_t>>> FOpenFailures;
    std::uint64_t FNextFlowId = 1;
    // Per lane: the last finishing work too short for a viewer to find,
    // whose re-takes end in the report that follows it.
    std::map<std::int32_t, TJJSpan> FShortWork;
};
