// TJJTraceFile: writes recorded spans (TJJTrace) as a Chrome trace-event JSON
// file (the format: docs/trace.md; the tracks, flows and args added for the
// lock, the queue and the links: docs/timeline.md). The events are
// TJJEventStream's, each written once nothing recorded later can change it;
// Append and Close write whatever is still held back. The path is only ever
// replaced whole, by the rules of plat::TWholeFile: events go into a working
// file beside it, and Publish or Close puts a complete copy at the path.
//
// A path that ends in ".gz" gets the same JSON compressed (gzip, one member,
// as both viewers open it): the working file holds the compressed stream so
// far, and a published copy is that stream finished, with what is held back
// and the closing bracket, so it too is whole or not there at all.
//
// One thread at a time. The object owns its working files: destroying it
// without Close discards them and leaves the path as last published.
// Failures throw std::runtime_error naming the path and the reason; after
// one, only destruction is useful (the rest throws std::logic_error).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/WholeFile.h"
#include "trace/uJJEventStream.h"
#include "trace/uJJTrace.h"

class TJJTraceFile {
public:
    // Starts the working file with the track names for AWorkers; with
    // APublish, puts that (a valid, empty trace) at APath at once.
    TJJTraceFile(const std::string& APath, std::int32_t AWorkers, bool APublish = true);
    ~TJJTraceFile();
    TJJTraceFile(const TJJTraceFile&) = delete;
    TJJTraceFile& operator=(const TJJTraceFile&) = delete;

    // Adds a batch's events to the working file; the path is not touched.
    void Add(const TJJTrace& ATrace);
    // A run's summary (TJJEventStream::SummaryEvent) to the working file;
    // nothing for one that is not Known.
    void AddSummary(const TJJRunSummary& ASummary);
    // Replaces the path with everything added so far, the events still
    // held back included as Close would write them (a copy of the working
    // file, so the cost grows with the file); nothing when nothing was
    // added since the last time.
    void Publish();
    // Add, then Publish: the file at the path is whole after every call,
    // and what is held back stays in the stream for the batches to come.
    void Append(const TJJTrace& ATrace);
    // The last Publish, by renaming the working file itself (no copy); the
    // object can do nothing more.
    void Close();

    // Whether APath gets a compressed file: it ends in ".gz".
    static bool Compressed(const std::string& APath);

private:
    struct TGzip;   // zlib's deflate stream, for a ".gz" path

    void WriteEvent(const std::string& ALine);
    // The text gathered so far into the working file (compressed for .gz).
    void Drain();
    // AText to AFile, through AZip when there is one; with AFinish, the
    // compressed stream's end too.
    void Put(std::FILE* AFile, TGzip* AZip, std::string_view AText, bool AFinish = false);
    void Commit(plat::TWholeFile& AFile);   // Commit, and a failure is this object's
    [[noreturn]] void Fail(const std::string& AWhat);
    void Usable(const char* AWhat) const;   // std::logic_error once closed or failed

    std::string FPath;
    std::unique_ptr<plat::TWholeFile> FWork;   // the working file, until Close
    std::unique_ptr<TGzip> FZip;        // null for a plain file
    std::string FText;                  // events not yet in the working file
    bool FPending = false;              // added to since the last Publish
    bool FFailed = false;               // a write failed: nothing more is published
    TJJEventStream FEvents;             // what is held back until it settles
};
