#include "trace/uJJTraceFile.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Written after the last event of every published copy; the working file
// never holds it, so events are only ever appended there.
constexpr char CTail[] = "\n]}\n";
// Events are gathered up to this much text before they go to the working
// file (and through the compressor) in one piece.
constexpr std::size_t CChunk = 64 * 1024;
// zlib's level for a ".gz" trace: its default, the smallest file that
// keeps up with the workers (docs/performance.md).
constexpr int CGzipLevel = Z_DEFAULT_COMPRESSION;

}  // namespace

// A deflate stream with a gzip header and trailer (windowBits 15 + 16): one
// gzip member, which Perfetto and the legacy viewer both open.
struct TJJTraceFile::TGzip {
    z_stream S{};
    std::vector<unsigned char> Out = std::vector<unsigned char>(CChunk);

    TGzip()
    {
        if (deflateInit2(&S, CGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    // The stream as AOther has it now: what AOther would write next, this
    // one writes, without touching AOther.
    explicit TGzip(TGzip& AOther)
    {
        if (deflateCopy(&S, &AOther.S) != Z_OK)
            throw std::bad_alloc();
    }
    ~TGzip() { deflateEnd(&S); }
    TGzip(const TGzip&) = delete;
    TGzip& operator=(const TGzip&) = delete;
};

bool TJJTraceFile::Compressed(const std::string& APath)
{
    constexpr std::string_view Suffix = ".gz";
    return APath.size() > Suffix.size() && APath.compare(APath.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

TJJTraceFile::TJJTraceFile(const std::string& APath, std::int32_t AWorkers, bool APublish)
    : FPath(APath),
      FWork(std::make_unique<plat::TWholeFile>(APath)),
      FZip(Compressed(APath) ? std::make_unique<TGzip>() : nullptr),
      FEvents(AWorkers)
{
    // Only "traceEvents" at the top: a viewer that reads the optional
    // "displayTimeUnit" as the unit of ts draws a run a thousand times long.
    FText = "{\"traceEvents\":[\n";
    bool FirstEvent = true;
    for (const std::string& Line : TJJEventStream::Head(AWorkers)) {
        if (!FirstEvent)
            FText += ",\n";
        FText += Line;
        FirstEvent = false;
    }
    FPending = true;
    if (APublish)
        Publish();
}

TJJTraceFile::~TJJTraceFile() = default;

void TJJTraceFile::Fail(const std::string& AWhat)
{
    FFailed = true;
    throw std::runtime_error(AWhat + " " + plat::TWholeFile::Quoted(FPath) + ": " + std::strerror(errno));
}

void TJJTraceFile::Usable(const char* AWhat) const
{
    // After a failed write the working file may end in half an event.
    if (FWork == nullptr || FFailed)
        throw std::logic_error(std::string("TJJTraceFile::") + AWhat + (FFailed ? " after a failure" : " after Close"));
}

void TJJTraceFile::Put(std::FILE* AFile, TGzip* AZip, std::string_view AText, bool AFinish)
{
    if (AZip == nullptr) {
        if (std::fwrite(AText.data(), 1, AText.size(), AFile) != AText.size())
            Fail("cannot write");
        return;
    }
    z_stream& S = AZip->S;
    constexpr std::size_t CMostIn = std::numeric_limits<uInt>::max();
    for (;;) {
        const std::size_t In = std::min(AText.size(), CMostIn);
        const bool Last = In == AText.size();
        const int Flush = AFinish && Last ? Z_FINISH : Z_NO_FLUSH;
        // zlib reads the input without changing it; its interface is older than const.
        S.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AText.data()));
        S.avail_in = static_cast<uInt>(In);
        int Result = Z_OK;
        do {
            S.next_out = AZip->Out.data();
            S.avail_out = static_cast<uInt>(AZip->Out.size());
            Result = deflate(&S, Flush);
            if (Result == Z_STREAM_ERROR) {
                errno = EINVAL;
                Fail("cannot compress");
            }
            const std::size_t N = AZip->Out.size() - S.avail_out;
            if (N > 0 && std::fwrite(AZip->Out.data(), 1, N, AFile) != N)
                Fail("cannot write");
            // Without Z_FINISH deflate has taken all the input once it
            // leaves room in the output; with it, until the stream ends.
        } while (Flush == Z_FINISH ? Result != Z_STREAM_END : S.avail_out == 0);
        AText.remove_prefix(In);
        if (Last)
            return;
    }
}

void TJJTraceFile::Drain()
{
    if (FText.empty())
        return;
    Put(FWork->Stream(), FZip.get(), FText);
    FText.clear();
}

void TJJTraceFile::Add(const TJJTrace& ATrace)
{
    Usable("Add");
    FEvents.Add(ATrace, [this](const std::string& ALine) { WriteEvent(ALine); });
    // Spans held back change the published copy too, though nothing reached
    // the working file: a worker that has not reported yet holds back all.
    if (!ATrace.Spans.empty())
        FPending = true;
}

void TJJTraceFile::AddSummary(const TJJRunSummary& ASummary)
{
    Usable("AddSummary");
    const std::string Event = TJJEventStream::SummaryEvent(ASummary);
    if (!Event.empty())
        WriteEvent(Event);
}

void TJJTraceFile::WriteEvent(const std::string& ALine)
{
    // The metadata events always come first, so a comma is always due.
    FText += ",\n";
    FText += ALine;
    FPending = true;
    if (FText.size() >= CChunk)
        Drain();
}

void TJJTraceFile::Commit(plat::TWholeFile& AFile)
{
    try {
        AFile.Commit();
    } catch (...) {
        FFailed = true;
        throw;
    }
}

void TJJTraceFile::Publish()
{
    Usable("Publish");
    if (!FPending)
        return;
    Drain();
    std::FILE* const Work = FWork->Stream();
    if (std::fflush(Work) != 0)
        Fail("cannot write");
    std::optional<plat::TWholeFile> Copy;
    std::unique_ptr<TGzip> Fork;
    try {
        Copy.emplace(FWork->Another());
        // The compressed stream goes on in the copy from where the working
        // file stands; the working file's own stream is left as it is.
        if (FZip)
            Fork = std::make_unique<TGzip>(*FZip);
    } catch (...) {
        FFailed = true;
        throw;
    }
    // Read back through the same stream, then return to its end for the
    // next event.
    if (std::fseek(Work, 0, SEEK_SET) != 0)
        Fail("cannot read back");
    std::vector<char> Buffer(64 * 1024);
    for (;;) {
        const std::size_t N = std::fread(Buffer.data(), 1, Buffer.size(), Work);
        if (N > 0 && std::fwrite(Buffer.data(), 1, N, Copy->Stream()) != N)
            Fail("cannot write");
        if (N < Buffer.size())
            break;
    }
    if (std::ferror(Work))
        Fail("cannot read back");
    if (std::fseek(Work, 0, SEEK_END) != 0)
        Fail("cannot read back");
    // What is still held back, as Close would write it, so that the copy
    // tells the whole story so far; the working file keeps waiting for it
    // to settle. A copy of the stream: it holds only the unsettled spans.
    std::string Rest;
    TJJEventStream Held = FEvents;
    Held.Finish(
        [&](const std::string& ALine) {
            Rest += ",\n";
            Rest += ALine;
        },
        true);
    Rest += CTail;
    Put(Copy->Stream(), Fork.get(), Rest, true);
    Commit(*Copy);
    FPending = false;
}

void TJJTraceFile::Append(const TJJTrace& ATrace)
{
    Add(ATrace);
    Publish();
}

void TJJTraceFile::Close()
{
    if (FWork == nullptr && !FFailed)
        return;
    Usable("Close");
    FEvents.Finish([this](const std::string& ALine) { WriteEvent(ALine); });
    FText += CTail;
    Put(FWork->Stream(), FZip.get(), FText, true);
    FText.clear();
    Commit(*FWork);
    FWork.reset();
}
