// TJJTraceFile: writes recorded spans (TJJTrace) as a Chrome trace-event JSON
// file ({"traceEvents": [...]}) that trace viewers open: one track per worker
// ("worker 1".."worker N"), one for the UI thread and one for the lock,
// complete ("X") events for spans, instant ("i") events for run starts,
// failures and run ends, all on one time axis in microseconds since the
// recorder started (and no "displayTimeUnit", which some viewers misread as
// the unit of the times). What the window shows across lanes (TJJStory) is
// there too: the lock track holds one slice per hold named after its holder
// and a counter of the workers queued for it; flows lead from each failure
// to the work that later finished its unit and from each release of the
// lock to the queued worker that took it next; spans carry the unit's Index
// and Param and the host lines they produced ("line", "last line"), and
// each UI closure the worker it served.
//
// Append adds a batch (typically one run) and leaves the file whole after
// every call, so that memory stays bounded by one batch and an interrupted
// program still leaves a readable file. One thread at a time; the object
// owns the open file. Failures to open or write throw std::runtime_error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "trace/uJJTrace.h"

class TJJTraceFile {
public:
    // Creates (or empties) APath and writes the track names for AWorkers.
    TJJTraceFile(const std::string& APath, std::int32_t AWorkers);
    ~TJJTraceFile();
    TJJTraceFile(const TJJTraceFile&) = delete;
    TJJTraceFile& operator=(const TJJTraceFile&) = delete;

    void Append(const TJJTrace& ATrace);

    // The events of ATrace as the members of a JSON array, one per line,
    // without the brackets; empty when there are none. Flow ids count on
    // from ANextFlowId (from 1 without it), so that batches can share a file.
    static std::string EventLines(const TJJTrace& ATrace);
    static std::string EventLines(const TJJTrace& ATrace, std::uint64_t& ANextFlowId);

    // The track of the lock for a trace of AWorkers workers, and its name.
    static constexpr std::int32_t LockTrack(std::int32_t AWorkers) noexcept { return AWorkers + 1; }
    static constexpr const char* CLockTrackName = "lock";

private:
    void Write(const std::string& AText);

    std::FILE* FFile = nullptr;
    std::string FPath;
    std::uint64_t FNextFlowId = 1;
};
