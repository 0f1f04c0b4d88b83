#include "trace/uJJTraceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// Written after the last event of every published copy; the working file
// never holds it, so events are only ever appended there.
constexpr char CTail[] = "\n]}\n";

}  // namespace

std::string TJJTraceFile::EventLines(const TJJTrace& ATrace)
{
    std::string Text;
    const auto Line = [&Text](const std::string& AEvent) {
        if (!Text.empty())
            Text += ",\n";
        Text += AEvent;
    };
    TJJEventStream Events(ATrace.Workers);
    Events.Add(ATrace, Line);
    Events.Finish(Line);
    return Text;
}

TJJTraceFile::TJJTraceFile(const std::string& APath, std::int32_t AWorkers, bool APublish)
    : FPath(APath), FWork(std::make_unique<plat::TWholeFile>(APath)), FEvents(AWorkers)
{
    // Only "traceEvents" at the top: a viewer that reads the optional
    // "displayTimeUnit" as the unit of ts draws a run a thousand times long.
    std::string Head = "{\"traceEvents\":[\n";
    bool FirstEvent = true;
    for (const std::string& Line : TJJEventStream::Head(AWorkers)) {
        Head += FirstEvent ? Line : ",\n" + Line;
        FirstEvent = false;
    }
    Write(FWork->Stream(), Head);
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

void TJJTraceFile::Write(std::FILE* AFile, const std::string& AText)
{
    if (std::fwrite(AText.data(), 1, AText.size(), AFile) != AText.size())
        Fail("cannot write");
}

void TJJTraceFile::Add(const TJJTrace& ATrace)
{
    Usable("Add");
    FEvents.Add(ATrace, [this](const std::string& ALine) { WriteEvent(ALine); });
}

void TJJTraceFile::WriteEvent(const std::string& ALine)
{
    // The metadata events always come first, so a comma is always due.
    Write(FWork->Stream(), ",\n");
    Write(FWork->Stream(), ALine);
    FPending = true;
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
    std::FILE* const Work = FWork->Stream();
    if (std::fflush(Work) != 0)
        Fail("cannot write");
    std::optional<plat::TWholeFile> Copy;
    try {
        Copy.emplace(FWork->Another());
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
    TJJEventStream Rest = FEvents;
    Rest.Finish(
        [&](const std::string& ALine) {
            Write(Copy->Stream(), ",\n");
            Write(Copy->Stream(), ALine);
        },
        true);
    Write(Copy->Stream(), CTail);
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
    Write(FWork->Stream(), CTail);
    Commit(*FWork);
    FWork.reset();
}
