// TWholeFile: a file written in full beside a path and then put at the path
// in one step, so that the path holds its old content or the new one whole,
// never half of it. Trace files and saved pictures are written through it.
//
// The bytes go into a working file in the path's directory. On Linux it has
// no name there (O_TMPFILE) where the file system allows it, so no way out,
// not even a kill, leaves it behind; elsewhere it is a hidden file with a
// short name derived from the path's, removed on every way out that runs
// code. The directory is held open, so a working file is still removed, and
// a commit still lands, when the directory is renamed meanwhile.
//
// Rules for the path: a link at it is replaced, not followed; a directory, a
// FIFO, a device or a socket at it (or behind a link at it) is refused.
//
// One thread at a time. Failures throw std::runtime_error with one line:
// what could not be done, the path quoted (Quoted), and the reason.
// Destroying an object that was not committed discards its working file.
#pragma once

#include <cstdio>
#include <string>

namespace plat {

class TWholeFile {
public:
    // Checks APath (Unsuitable) and makes the working file.
    explicit TWholeFile(const std::string& APath);
    ~TWholeFile();
    TWholeFile(const TWholeFile&) = delete;
    TWholeFile& operator=(const TWholeFile&) = delete;

    // The working file, open for reading and writing (buffered); null once
    // committed. Writes that fail are reported by Commit, or by the caller.
    std::FILE* Stream() const noexcept { return FStream; }
    const std::string& Path() const noexcept { return FPath; }

    // A second file for the same path, made in the same directory even if
    // that has been renamed since this one was made.
    TWholeFile Another() const;

    // Flushes the working file to the disk and puts it at the path,
    // replacing what was there. The object can do nothing more afterwards.
    void Commit();

    // Why APath cannot take a file, or empty when it can: nothing is there,
    // or a regular file, or a link (which is replaced).
    static std::string Unsuitable(const std::string& APath);
    // APath in single quotes for a one-line message, with control characters,
    // backslashes and quotes escaped ("\n", "\\", "\'", "\x1b").
    static std::string Quoted(const std::string& APath);

    TWholeFile(TWholeFile&& AOther) noexcept;
    TWholeFile& operator=(TWholeFile&&) = delete;

private:
    struct TBeside {};
    TWholeFile(TBeside, const TWholeFile& ASibling);
    void Open(const std::string& ADir);   // the working file, in FDir (POSIX) or ADir
    [[noreturn]] void Fail(const char* AWhat, int AErrno);
    void Discard() noexcept;
    void CloseStream();   // the working file's stream, before it gets the path

    std::string FPath;
    std::string FLeaf;           // the path's last part
    std::string FWorkName;       // the working file's name in the directory; empty while it has none
    std::FILE* FStream = nullptr;
#ifndef _WIN32
    int FDir = -1;               // the path's directory, held open
#endif
};

}  // namespace plat
