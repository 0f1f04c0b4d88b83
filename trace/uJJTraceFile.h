// TJJTraceFile: writes recorded spans (TJJTrace) as a Chrome trace-event JSON
// file ({"traceEvents": [...]}) that trace viewers open: one track per worker
// ("worker 1".."worker N") and one for the UI thread, complete ("X") events
// for spans, instant ("i") events for run starts, failures and run ends, all
// on one time axis in microseconds since the recorder started.
//
// Append adds a batch (typically one run) and leaves the file whole after
// every call, so that memory stays bounded by one batch and an interrupted
// program still leaves a readable file. One thread at a time; the object
// owns the open file. Failures to open or write throw std::runtime_error.
#pragma once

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
    // without the brackets; empty when there are none.
    static std::string EventLines(const TJJTrace& ATrace);

private:
    void Write(const std::string& AText);

    std::FILE* FFile = nullptr;
    std::string FPath;
};
