// TJJEventStream: turns recorded spans, batch after batch, into Chrome
// trace-event JSON events (one line each): a complete ("X") event per span
// and an instant ("i") per run start, failure and run end, on tracks named
// by Head (the UI thread 0, worker W at W + 1, the lock after them), and
// what the spans tell across lanes (TJJStory): one slice per hold of the
// lock on the lock's track, named after its holder; a counter of the
// workers queued for the lock; flows from each failure to the work that
// later finished its unit ("re-take") and from each release of the lock to
// the queued worker that took it next ("lock hand-off"); the unit's Index
// and Param and the host lines a span produced ("line", "last line") in its
// args, and the worker a UI closure served. Times are microseconds since the
// recorder started.
//
// A batch is whatever a Take returned, so the parts of one call may arrive
// in different batches. An event is written only once nothing recorded
// later can change it: each worker's top-level spans (request, work,
// report, pause) follow one another, and whatever a worker records next
// begins after the end of its last one, so everything that ends before the
// earliest of those ends is settled. The rest waits for later batches, or
// for Finish. Memory stays at the unsettled spans, the few settled ones they
// may still link to, and the failures whose unit is not finished yet.
//
// One thread at a time. Batches come from one recorder, in the order taken;
// the recorder hands the UI thread's spans over no earlier than those of the
// waits they served (TJJRecorder::Take takes that lane last).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "trace/uJJTrace.h"

class TJJEventStream {
public:
    using TOnEvent = std::function<void(const std::string& AEvent)>;

    explicit TJJEventStream(std::int32_t AWorkers);

    // The metadata events that name and order the tracks.
    static std::vector<std::string> Head(std::int32_t AWorkers);
    // The lock's track for AWorkers workers, and its name.
    static constexpr std::int32_t LockTrack(std::int32_t AWorkers) noexcept { return AWorkers + 1; }
    static constexpr const char* CLockTrackName = "lock";

    // The events ATrace settles, to AOnEvent.
    void Add(const TJJTrace& ATrace, const TOnEvent& AOnEvent);
    // Everything still held back, as if nothing more were to come; later
    // batches start afresh but for the flow ids.
    void Finish(const TOnEvent& AOnEvent);

private:
    void Settle(std::int64_t ABefore, const TOnEvent& AOnEvent);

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
    // Failures written whose unit no finished work has followed yet, by run
    // and unit: their lane and time.
    std::map<std::tuple<std::uint32_t, std::int32_t>, std::vector<std::pair<std::int32_t, std::int64_t>>> FOpenFailures;
    std::uint64_t FNextFlowId = 1;
};
