/*
 * Writes a file through a working copy in the target's directory and renames it over the path once
 * its bytes are on the disk. Both constructors end in Open, which makes the working file and wraps
 * it in FStream; the caller writes there, and Commit flushes, syncs, closes and renames, in that
 * order. Discard is the common clean-up for failed construction, destruction and the end of a
 * POSIX commit. It goes by the fields alone: a non-empty FWorkName is a file to delete, a non-null
 * FStream one to close. So each step that hands something over must reset its field.
 */
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace plat {

namespace {

namespace fs = std::filesystem;

// The longest name one directory entry may have on the systems we run on.
constexpr std::size_t CNameMax = 255;

// A hidden name beside ALeaf that nobody else has: "." the leaf's start "."
// sixteen random hex digits, short enough for any leaf the system allows.
std::string HiddenName(const std::string& ALeaf)
{
    static std::random_device Seed;
    // Seeded once per thread, so threads share no generator state and need no lock here.
    static thread_local std::mt19937_64 Random(Seed());
    char Suffix[24];
    std::snprintf(Suffix, sizeof Suffix, ".%016llx", static_cast<unsigned long long>(Random()));
    // The suffix is 17 characters, a dot and 16 digits, which leaves 255 - 1 - 17 = 237 bytes for
    // the leaf. A leaf of 255 bytes is cut to 237 and the whole name is again 255.
    const std::size_t Room = CNameMax - 1 - std::strlen(Suffix);
    std::size_t Keep = std::min(ALeaf.size(), Room);
    // Never half a UTF-8 character: back off over continuation bytes.
    while (Keep > 0 && Keep < ALeaf.size() && (static_cast<unsigned char>(ALeaf[Keep]) & 0xC0) == 0x80)
        --Keep;
    std::string Name(1, '.');
    Name.append(ALeaf, 0, Keep).append(Suffix);
    return Name;
}

}  // namespace

std::string TWholeFile::Quoted(const std::string& APath)
{
    std::string Result = "'";
    for (const char C : APath) {
        // Plain char may be signed; compared as such, a byte from 0x80 up would be negative and
        // count as a control character. Unsigned, the bytes of UTF-8 letters pass through
        // unchanged.
        const auto U = static_cast<unsigned char>(C);
        switch (C) {
        case '\n': Result += "\\n"; break;
        case '\r': Result += "\\r"; break;
        case '\t': Result += "\\t"; break;
        case '\\': Result += "\\\\"; break;
        case '\'': Result += "\\'"; break;
        default:
            if (U < 0x20 || U == 0x7F) {
                char Hex[8];
                std::snprintf(Hex, sizeof Hex, "\\x%02x", U);
                Result += Hex;
            } else {
                Result += C;
            }
        }
    }
    return Result + "'";
}

std::string TWholeFile::Unsuitable(const std::string& APath)
{
    std::error_code Error;
    // Looks at the entry itself, not through a link. When nothing is there or it cannot be
    // examined the answer is empty, and a real obstacle shows when the working file is made.
    const fs::file_status Own = fs::symlink_status(APath, Error);
    if (Error || !fs::exists(Own))
        return {};
    fs::file_status Status = Own;
    if (fs::is_symlink(Own)) {
        // A link is judged by its target, but one that leads nowhere is accepted, since the commit
        // replaces the link itself.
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

// Releases nothing. A constructor that throws never gets its destructor run, so Open calls Discard
// before this where something is held; Commit can leave that to the destructor. The error comes as
// an argument because clean-up calls may change errno.
void TWholeFile::Fail(const char* AWhat, int AErrno)
{
    throw std::runtime_error(std::string(AWhat) + " " + Quoted(FPath) + ": " + std::strerror(AErrno));
}

TWholeFile::TWholeFile(const std::string& APath) : FPath(APath)
{
    if (const std::string Why = Unsuitable(APath); !Why.empty())
        throw std::runtime_error("cannot write " + Quoted(APath) + ": " + Why);
    const fs::path Path(APath);
    // Empty for a path that ends in a slash, such as "dir/", which therefore fails as a directory
    // even if nothing exists there.
    FLeaf = Path.filename().string();
    if (FLeaf.empty() || FLeaf == "." || FLeaf == "..")
        Fail("cannot write", EISDIR);
    const fs::path Dir = Path.has_parent_path() ? Path.parent_path() : fs::path(".");
#ifndef _WIN32
    // O_PATH gives a handle that serves only as the base for the later openat, linkat, renameat
    // and unlinkat calls, and needs no read permission on the directory.
    FDir = open(Dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FDir < 0)
        Fail("cannot write", errno);
#endif
    Open(Dir.string());
}

TWholeFile::TWholeFile(TBeside, const TWholeFile& ASibling) : FPath(ASibling.FPath), FLeaf(ASibling.FLeaf)
{
#ifdef _WIN32
    const fs::path Path(FPath);
    Open((Path.has_parent_path() ? Path.parent_path() : fs::path(".")).string());
#else
    // A descriptor of its own, so that either object can close its directory without affecting the
    // other. After ASibling was committed its FDir is -1, and this fails.
    FDir = fcntl(ASibling.FDir, F_DUPFD_CLOEXEC, 0);
    if (FDir < 0)
        Fail("cannot write", errno);
    Open({});
#endif
}

TWholeFile TWholeFile::Another() const
{
    return TWholeFile(TBeside{}, *this);
}

// FWorkName, FStream and FDir are exchanged for their empty values, because AOther's destructor
// still runs Discard: a name left in it would delete the file this object now owns. A merely
// moved-from string is not guaranteed to be empty.
TWholeFile::TWholeFile(TWholeFile&& AOther) noexcept
    : FPath(std::move(AOther.FPath)),
      FLeaf(std::move(AOther.FLeaf)),
      FWorkName(std::exchange(AOther.FWorkName, {})),
      FStream(std::exchange(AOther.FStream, nullptr))
#ifndef _WIN32
      ,
      FDir(std::exchange(AOther.FDir, -1))
#endif
{
}

void TWholeFile::Open([[maybe_unused]] const std::string& ADir)
{
    int Fd = -1;
#ifdef _WIN32
    const fs::path Dir(ADir);
    // Only a name already taken is worth another try; any other error ends the loop at once.
    for (int Try = 0; Try < 100 && Fd < 0; ++Try) {
        FWorkName = (Dir / HiddenName(FLeaf)).string();
        Fd = _open(FWorkName.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (Fd < 0 && errno != EEXIST)
            break;
    }
    if (Fd < 0) {
        const int Error = errno;
        FWorkName.clear();
        Fail("cannot write", Error);
    }
#else
    // Nameless where the file system can; its mode is what a plain fopen
    // would give (0666 less the umask), as the named one's is.
    Fd = openat(FDir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // These three errors mean that nameless files are not supported here, so the named form below
    // is tried. Anything else, such as a missing permission, would fail there too and is reported
    // now.
    if (Fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        const int Error = errno;
        Discard();
        Fail("cannot write", Error);
    }
    for (int Try = 0; Try < 100 && Fd < 0; ++Try) {
        // O_EXCL: an existing name (a planted link) fails instead of being
        // followed.
        FWorkName = HiddenName(FLeaf);
        Fd = openat(FDir, FWorkName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd < 0 && errno != EEXIST)
            break;
    }
    if (Fd < 0) {
        const int Error = errno;
        // The last name tried was not created by us; left in place, Discard would delete somebody
        // else's file.
        FWorkName.clear();
        Discard();
        Fail("cannot write", Error);
    }
#endif
    // From here on the stream owns Fd and fclose closes it; only when fdopen fails must it be
    // closed by hand.
    FStream = fdopen(Fd, "w+b");
    if (FStream == nullptr) {
        const int Error = errno;
#ifdef _WIN32
        _close(Fd);
#else
        close(Fd);
#endif
        Discard();
        Fail("cannot write", Error);
    }
}

TWholeFile::~TWholeFile()
{
    Discard();
}

// Can be called repeatedly, as each field is reset once dealt with. The stream is closed first
// because Windows does not delete a file held open this way, and FDir last because unlinkat needs
// it. The result of fclose is ignored: the content is being thrown away.
void TWholeFile::Discard() noexcept
{
    if (FStream != nullptr) {
        std::fclose(FStream);
        FStream = nullptr;
    }
#ifdef _WIN32
    if (!FWorkName.empty())
        std::remove(FWorkName.c_str());
    FWorkName.clear();
#else
    if (!FWorkName.empty())
        unlinkat(FDir, FWorkName.c_str(), 0);
    FWorkName.clear();
    if (FDir >= 0)
        close(FDir);
    FDir = -1;
#endif
}

void TWholeFile::CloseStream()
{
    // fclose flushes what is still buffered: a failure here is a write's.
    const int Closed = std::fclose(FStream);
    // fclose gives up the stream even when it fails, so the pointer is cleared before Discard
    // could close it a second time.
    FStream = nullptr;
    if (Closed != 0) {
        const int Error = errno;
        Discard();
        Fail("cannot write", Error);
    }
}

void TWholeFile::Commit()
{
    if (FStream == nullptr)
        throw std::logic_error("TWholeFile::Commit: committed or discarded already");
    // On the disk before it gets the path, so that the path never names a
    // file whose blocks are not there yet.
    if (std::fflush(FStream) != 0 || std::ferror(FStream))
        Fail("cannot write", errno ? errno : EIO);
#ifdef _WIN32
    // fflush only hands the bytes to the system; this call waits for the disk.
    if (_commit(_fileno(FStream)) != 0)
        Fail("cannot write", errno);
    // Closed before the rename, which Windows refuses for a file open in this way.
    CloseStream();
    std::error_code Error;
    fs::rename(FWorkName, FPath, Error);
    if (Error) {
        Discard();
        throw std::runtime_error("cannot replace " + Quoted(FPath) + ": " + Error.message());
    }
    FWorkName.clear();
#else
    const int Fd = fileno(FStream);
    if (fsync(Fd) != 0)
        Fail("cannot write", errno);
    // A nameless file gets a hidden name first: a link cannot replace.
    for (int Try = 0; Try < 100 && FWorkName.empty(); ++Try) {
        const std::string Name = HiddenName(FLeaf);
        const std::string Self = "/proc/self/fd/" + std::to_string(Fd);
        // The /proc entry is a link to the open file; AT_SYMLINK_FOLLOW makes the new name refer
        // to that file instead of to the entry.
        int Linked = linkat(AT_FDCWD, Self.c_str(), FDir, Name.c_str(), AT_SYMLINK_FOLLOW);
        if (Linked != 0 && errno == ENOENT)   // no /proc: the privileged form
            Linked = linkat(Fd, "", FDir, Name.c_str(), AT_EMPTY_PATH);
        if (Linked == 0)
            FWorkName = Name;
        else if (errno != EEXIST)
            Fail("cannot write", errno);
    }
    // Still empty only if all 100 names were taken.
    if (FWorkName.empty())
        Fail("cannot write", EEXIST);
    // Must come after the linking: a nameless file vanishes when its last descriptor is closed.
    CloseStream();
    // Both names are relative to the same held directory, so the rename stays within one file
    // system and replaces a link at the path without following it.
    if (renameat(FDir, FWorkName.c_str(), FDir, FLeaf.c_str()) != 0) {
        const int Error = errno;
        Discard();
        Fail("cannot replace", Error);
    }
    // The hidden name is gone now; cleared, it keeps Discard from unlinking, which leaves it only
    // FDir to close.
    FWorkName.clear();
    Discard();
#endif
}

}  // namespace plat
