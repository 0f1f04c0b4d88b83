#include "trace/uJJTraceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>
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

namespace {

namespace fs = std::filesystem;

// A new file beside APath, under a hidden name nobody else has: created with
// O_EXCL, so an existing name (a planted link) fails instead of being
// followed. Its mode is what a plain fopen would give (0666 less the umask).
std::FILE* CreateBeside(const std::string& APath, std::string& AName)
{
    const fs::path Path(APath);
    const fs::path Dir = Path.parent_path();
    static std::random_device Seed;
    std::mt19937_64 Random(Seed());
    for (int Try = 0; Try < 100; ++Try) {
        char Suffix[24];
        std::snprintf(Suffix, sizeof Suffix, ".%016llx", static_cast<unsigned long long>(Random()));
        std::string Leaf(".");
        Leaf.append(Path.filename().string()).append(Suffix);
        const fs::path Name = Dir / Leaf;
#ifdef _WIN32
        const int Fd = _open(Name.string().c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        const int Fd = open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
        if (Fd < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        std::FILE* File = fdopen(Fd, "w+b");
        if (File == nullptr) {
            const int Error = errno;
#ifdef _WIN32
            _close(Fd);
#else
            close(Fd);
#endif
            std::remove(Name.string().c_str());
            errno = Error;
            return nullptr;
        }
        AName = Name.string();
        return File;
    }
    errno = EEXIST;
    return nullptr;
}

// Flushed to the disk, so that a rename never publishes a file whose blocks
// are not there yet.
bool Sync(std::FILE* AFile)
{
    if (std::fflush(AFile) != 0)
        return false;
#ifdef _WIN32
    return _commit(_fileno(AFile)) == 0;
#else
    return fsync(fileno(AFile)) == 0;
#endif
}

// Why APath cannot take a trace file, or empty when it can: it is missing, a
// regular file, or a link to one (or to nothing), which is replaced.
std::string Unsuitable(const std::string& APath)
{
    std::error_code Error;
    const fs::file_status Own = fs::symlink_status(APath, Error);
    if (Error || !fs::exists(Own))
        return {};
    fs::file_status Status = Own;
    if (fs::is_symlink(Own)) {
        Status = fs::status(APath, Error);
        if (Error || !fs::exists(Status))
            return {};
    }
    const char* Kind = nullptr;
    switch (Status.type()) {
    case fs::file_type::regular: return {};
    case fs::file_type::directory: Kind = "a directory"; break;
    case fs::file_type::fifo: Kind = "a FIFO"; break;
    case fs::file_type::character: Kind = "a character device"; break;
    case fs::file_type::block: Kind = "a block device"; break;
    case fs::file_type::socket: Kind = "a socket"; break;
    default: Kind = "not a file"; break;
    }
    return std::string(fs::is_symlink(Own) ? "it links to " : "it is ") + Kind + ", not a regular file";
}

}  // namespace

TJJTraceFile::TJJTraceFile(const std::string& APath, std::int32_t AWorkers, bool APublish)
    : FPath(APath), FEvents(AWorkers)
{
    if (const std::string Why = Unsuitable(APath); !Why.empty())
        throw std::runtime_error("cannot write " + APath + ": " + Why);
    FWork = CreateBeside(APath, FWorkPath);
    if (FWork == nullptr)
        Fail("cannot write");
    // Only "traceEvents" at the top: a viewer that reads the optional
    // "displayTimeUnit" as the unit of ts draws a run a thousand times long.
    std::string Head = "{\"traceEvents\":[\n";
    bool FirstEvent = true;
    for (const std::string& Line : TJJEventStream::Head(AWorkers)) {
        Head += FirstEvent ? Line : ",\n" + Line;
        FirstEvent = false;
    }
    try {
        Write(FWork, Head);
        FPending = true;
        if (APublish)
            Publish();
    } catch (...) {
        std::fclose(FWork);
        std::remove(FWorkPath.c_str());
        throw;
    }
}

TJJTraceFile::~TJJTraceFile()
{
    if (FWork != nullptr) {
        std::fclose(FWork);
        std::remove(FWorkPath.c_str());
    }
}

void TJJTraceFile::Fail(const std::string& AWhat)
{
    FFailed = true;
    throw std::runtime_error(AWhat + " " + FPath + ": " + std::strerror(errno));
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
    Write(FWork, ",\n");
    Write(FWork, ALine);
    FPending = true;
}

void TJJTraceFile::Publish()
{
    Usable("Publish");
    if (!FPending)
        return;
    if (std::fflush(FWork) != 0)
        Fail("cannot write");
    std::string CopyPath;
    std::FILE* Copy = CreateBeside(FPath, CopyPath);
    if (Copy == nullptr)
        Fail("cannot write");
    bool Done = false;
    struct TCleanUp {
        std::FILE*& File;
        const std::string& Name;
        const bool& Done;
        ~TCleanUp()
        {
            if (File != nullptr)
                std::fclose(File);
            if (!Done)
                std::remove(Name.c_str());
        }
    } CleanUp{Copy, CopyPath, Done};
    // Read back through the same stream, then return to its end for the
    // next event.
    if (std::fseek(FWork, 0, SEEK_SET) != 0)
        Fail("cannot read back");
    std::vector<char> Buffer(64 * 1024);
    for (;;) {
        const std::size_t N = std::fread(Buffer.data(), 1, Buffer.size(), FWork);
        if (N > 0 && std::fwrite(Buffer.data(), 1, N, Copy) != N)
            Fail("cannot write");
        if (N < Buffer.size())
            break;
    }
    if (std::ferror(FWork))
        Fail("cannot read back");
    if (std::fseek(FWork, 0, SEEK_END) != 0)
        Fail("cannot read back");
    // What is still held back, as Close would write it, so that the copy
    // tells the whole story so far; the working file keeps waiting for it
    // to settle. A copy of the stream: it holds only the unsettled spans.
    TJJEventStream Rest = FEvents;
    Rest.Finish(
        [&](const std::string& ALine) {
            Write(Copy, ",\n");
            Write(Copy, ALine);
        },
        true);
    Write(Copy, CTail);
    if (!Sync(Copy))
        Fail("cannot write");
    const int Closed = std::fclose(Copy);
    Copy = nullptr;
    if (Closed != 0)
        Fail("cannot write");
    std::error_code Error;
    fs::rename(CopyPath, FPath, Error);
    if (Error) {
        FFailed = true;
        throw std::runtime_error("cannot replace " + FPath + ": " + Error.message());
    }
    Done = true;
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
    Write(FWork, CTail);
    if (!Sync(FWork))
        Fail("cannot write");
    const int Closed = std::fclose(FWork);
    FWork = nullptr;
    if (Closed != 0) {
        const int Errno = errno;
        std::remove(FWorkPath.c_str());
        errno = Errno;
        Fail("cannot write");
    }
    std::error_code Error;
    fs::rename(FWorkPath, FPath, Error);
    if (Error) {
        FFailed = true;
        std::remove(FWorkPath.c_str());
        throw std::runtime_error("cannot replace " + FPath + ": " + Error.message());
    }
}
