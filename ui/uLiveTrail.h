// TLiveTrail: what each worker did over the last moments of a run, in time
// bins, for the live view's moving trails. A state that lasted microseconds
// still marks its bin, so a brief wait for the lock or for the UI thread
// shows as it happens, which sampling the workers' current states cannot.
// It is fed the spans the recorder has already recorded (TJJRecorder::Take)
// and adds nothing to the workers' path.
//
// Plain value, one thread at a time (the UI thread's live view). Bins count
// from the recorder's origin; only the newest CBins are kept.
#pragma once

#include <cstdint>
#include <vector>

#include "trace/uJJTrace.h"

class TLiveTrail {
public:
    enum TFlag : std::uint8_t {
        tfWork = 1,
        tfFailed = 2,
        tfLockWait = 4,
        tfHold = 8,
        tfUiWait = 16,
        tfPause = 32,
        tfRoomWait = 64,   // with tfUiWait: the posted queue was full
    };
    static constexpr std::int32_t CBins = 150;
    static constexpr std::int64_t CBinNs = 10'000'000;   // 10 ms: a trail of 1.5 s

    explicit TLiveTrail(std::int32_t AWorkers = 0) { Reset(AWorkers); }
    void Reset(std::int32_t AWorkers);

    std::int32_t Workers() const noexcept { return FWorkers; }
    static std::int64_t BinOf(std::int64_t ANs) noexcept { return ANs / CBinNs; }
    // The newest bin so far; bins before Newest() - CBins + 1 are gone.
    std::int64_t Newest() const noexcept { return FNewest; }

    // A span of a worker lane (1..Workers); other lanes are ignored, and so
    // is whatever is older than the trail.
    void Add(const TJJSpan& ASpan);
    // Moves the trail on to the bin of ANow (ns), clearing what falls out.
    void AdvanceTo(std::int64_t ANow);
    // The flags of worker AWorker (0-based) in bin ABin; 0 outside the trail.
    std::uint8_t At(std::int32_t AWorker, std::int64_t ABin) const;
    // Where worker AWorker's recorded spans end (ns); its current state
    // runs from there to now.
    std::int64_t RecordedTo(std::int32_t AWorker) const;

private:
    void Mark(std::int32_t AWorker, std::int64_t ABin, std::uint8_t AFlags);

    std::int32_t FWorkers = 0;
    std::int64_t FNewest = 0;
    std::vector<std::int64_t> FSlotBin;   // per slot: the bin it holds, -1 for none
    std::vector<std::uint8_t> FFlags;     // worker * CBins + slot
    std::vector<std::int64_t> FRecordedTo;
};
