#include "Child.h"

#include <csignal>
#include <stdexcept>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace testutil {

namespace {

// One argument as the C runtime's command-line parser reads it back:
// quoted when empty or holding blanks or quotes, a quote escaped with a
// backslash, and the backslashes before a quote (or the closing quote)
// doubled.
std::string Quote(const std::string& AArg)
{
    if (!AArg.empty() && AArg.find_first_of(" \t\"") == std::string::npos)
        return AArg;
    std::string Quoted = "\"";
    std::size_t Backslashes = 0;
    for (const char C : AArg) {
        if (C == '\\') {
            ++Backslashes;
            continue;
        }
        Quoted.append(C == '"' ? Backslashes * 2 + 1 : Backslashes, '\\');
        Backslashes = 0;
        Quoted += C;
    }
    Quoted.append(Backslashes * 2, '\\');
    return Quoted + '"';
}

void CloseHandleOnce(HANDLE& AHandle)
{
    if (AHandle) {
        CloseHandle(AHandle);
        AHandle = nullptr;
    }
}

}  // namespace

struct TChild::TImpl {
    HANDLE Process = nullptr;
    DWORD Pid = 0;
    HANDLE Out = nullptr, Err = nullptr;   // our reading ends
};

TChild::TChild(const std::string& AProgram, const std::vector<std::string>& AArgs, const TChildSetup& ASetup)
    : FImpl(std::make_unique<TImpl>())
{
    if (ASetup.FileSizeLimit != 0 || ASetup.CloseStdout || !ASetup.Env.empty())
        throw std::runtime_error("TChildSetup: POSIX only");
    SECURITY_ATTRIBUTES Inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE OutWrite = nullptr, ErrWrite = nullptr;
    if (!CreatePipe(&FImpl->Out, &OutWrite, &Inherit, 0) || !CreatePipe(&FImpl->Err, &ErrWrite, &Inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    // Only the writing ends go to the child; were it to inherit ours, our
    // reads would never see the end of its output.
    SetHandleInformation(FImpl->Out, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(FImpl->Err, HANDLE_FLAG_INHERIT, 0);
    HANDLE In = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherit,
                            OPEN_EXISTING, 0, nullptr);

    std::string CommandLine = Quote(AProgram);
    for (const auto& A : AArgs)
        CommandLine += ' ' + Quote(A);
    STARTUPINFOA Startup{};
    Startup.cb = sizeof Startup;
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = In;
    Startup.hStdOutput = OutWrite;
    Startup.hStdError = ErrWrite;
    PROCESS_INFORMATION Info{};
    // Its own process group: Ctrl+Break can be sent to it alone, and a
    // Ctrl+C meant for the test run does not reach it.
    const BOOL Started = CreateProcessA(AProgram.c_str(), CommandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &Startup, &Info);
    const DWORD Error = GetLastError();
    CloseHandle(OutWrite);
    CloseHandle(ErrWrite);
    if (In != INVALID_HANDLE_VALUE)
        CloseHandle(In);
    if (!Started) {
        CloseHandleOnce(FImpl->Out);
        CloseHandleOnce(FImpl->Err);
        throw std::runtime_error("CreateProcess failed for " + AProgram + ", error " +
                                 std::to_string(Error));
    }
    CloseHandle(Info.hThread);
    FImpl->Process = Info.hProcess;
    FImpl->Pid = Info.dwProcessId;
}

TChild::~TChild()
{
    if (FImpl->Process) {
        if (!FStatus) {
            TerminateProcess(FImpl->Process, 1);
            WaitForSingleObject(FImpl->Process, INFINITE);
        }
        CloseHandle(FImpl->Process);
    }
    CloseOut();
    CloseHandleOnce(FImpl->Err);
}

void TChild::CloseOut()
{
    CloseHandleOnce(FImpl->Out);
}

std::optional<long> TChild::PendingOut() const
{
    return std::nullopt;
}

bool TChild::Signal(int ASignal)
{
    return ASignal == SIGINT && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, FImpl->Pid);
}

std::optional<int> TChild::TryReap()
{
    DWORD Code = 0;
    if (WaitForSingleObject(FImpl->Process, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(FImpl->Process, &Code))
        return static_cast<int>(Code);
    return std::nullopt;
}

// Anonymous pipes cannot be waited on with a timeout, so this polls: how
// much is there, and whether the writer has gone, which is the end of file.
bool TChild::Fill(TStream AStream, TDeadline ADeadline)
{
    HANDLE& Pipe = AStream == TStream::Out ? FImpl->Out : FImpl->Err;
    std::string& Buf = AStream == TStream::Out ? FOutBuf : FErrBuf;
    for (;;) {
        if (!Pipe)
            return false;
        DWORD Available = 0;
        if (!PeekNamedPipe(Pipe, nullptr, 0, nullptr, &Available, nullptr)) {
            if (AStream == TStream::Out)
                FOutEof = true;
            CloseHandleOnce(Pipe);
            return false;
        }
        if (Available > 0) {
            char Chunk[4096];
            DWORD Read = 0;
            if (!ReadFile(Pipe, Chunk, Available < sizeof Chunk ? Available : sizeof Chunk, &Read, nullptr) ||
                Read == 0)
                continue;   // the next peek tells whether the writer has gone
            Buf.append(Chunk, Read);
            return true;
        }
        if (std::chrono::steady_clock::now() >= ADeadline)
            return false;
        Sleep(1);
    }
}

bool ExitedNormally(int)
{
    return true;
}

int ExitCode(int AStatus)
{
    return AStatus;
}

int KilledBy(int)
{
    return 0;
}

bool UnderWine()
{
    const HMODULE Ntdll = GetModuleHandleA("ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}

}  // namespace testutil
