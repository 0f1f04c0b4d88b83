#include "console/uConsoleHost.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "console/uJJConsole.h"

// Last: its INFINITE macro would rewrite plat::INFINITE in the headers above.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// The statuses a POSIX shell reports for SIGINT and SIGTERM, so that scripts
// read the same numbers on both systems.
constexpr int CExitInterrupt = 130;
constexpr int CExitTerminate = 143;

// Holds any progress line whole, so that it reaches the console in one write.
constexpr std::size_t COutBufferSize = 64 * 1024;

UINT GOldOutputCodePage = 0;

// The handler runs on a thread the system starts; it has no context
// argument, so it finds the console through these.
std::mutex GLock;
TJJConsole* GConsole = nullptr;              // guarded by GLock
std::atomic<int>* GStopStatus = nullptr;     // guarded by GLock
bool GStopPathMade = false;                  // guarded by GLock

BOOL WINAPI OnConsoleCtrl(DWORD AEvent)
{
    const bool Interrupt = AEvent == CTRL_C_EVENT || AEvent == CTRL_BREAK_EVENT;
    {
        std::lock_guard Guard(GLock);
        if (GConsole) {
            GStopStatus->store(Interrupt ? CExitInterrupt : CExitTerminate);
            GConsole->RequestStop();
        }
    }
    if (Interrupt)
        return TRUE;
    // Close, logoff and shutdown end the process as soon as a handler
    // returns, which would cut the workers off mid-run. This thread waits
    // instead: main stops and joins them and then exits with the status
    // stored above, and its exit ends this thread.
    for (;;)
        Sleep(INFINITE);
}

void RestoreCodePage()
{
    std::fflush(stdout);
    if (GOldOutputCodePage != 0)
        SetConsoleOutputCP(GOldOutputCodePage);
}

}  // namespace

void PrepareConsole()
{
    // Text mode would turn every "\n" into "\r\n"; stderr's lines (errors,
    // --stats) end the same way as stdout's.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The lines are UTF-8. Only a console has a code page; for a pipe or a
    // file both calls fail and the bytes pass as they are. The old page is
    // put back at exit, as the console is shared with the shell.
    GOldOutputCodePage = GetConsoleOutputCP();
    if (GOldOutputCodePage != 0 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(RestoreCodePage);
    // A console stdout starts unbuffered, so a line could reach the console
    // in pieces, and a UTF-8 character cut between two writes shows as
    // garbage. Fully buffered, each line goes out whole at the flush that
    // ends it.
    static char Buffer[COutBufferSize];
    std::setvbuf(stdout, Buffer, _IOFBF, sizeof Buffer);
}

struct TConsoleStopPath::TImpl {};

TConsoleStopPath::TConsoleStopPath(TJJConsole& AConsole) : FImpl(std::make_unique<TImpl>())
{
    {
        std::lock_guard Guard(GLock);
        if (GStopPathMade) {
            std::fputs("jjdemo-console: a second stop path\n", stderr);
            std::abort();
        }
        GStopPathMade = true;
        GConsole = &AConsole;
        GStopStatus = &FStopStatus;
    }
    SetConsoleCtrlHandler(OnConsoleCtrl, TRUE);
}

TConsoleStopPath::~TConsoleStopPath()
{
    SetConsoleCtrlHandler(OnConsoleCtrl, FALSE);
    // A handler that is already running finds nothing to stop: the run is
    // over and main is on its way out.
    std::lock_guard Guard(GLock);
    GConsole = nullptr;
    GStopStatus = nullptr;
    GStopPathMade = false;
}
