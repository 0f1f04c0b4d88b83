#include "threads/uSimpleThread.h"

#include <algorithm>
#include <utility>

#include "platform/Clock.h"

namespace {
constexpr std::int32_t CSleepSlice = 50;
}

TSimpleThread::TSimpleThread(bool AAllowedActiveX) : FAllowedActiveX(AAllowedActiveX) {}

TSimpleThread::~TSimpleThread() = default;

void TSimpleThread::BeforeDestruction()
{
    WaitThreadStop();
    plat::TThread::BeforeDestruction();
}

void TSimpleThread::ExeProcInThread(TSimpleProc AProc)
{
    {
        std::lock_guard Guard(FProcLock);
        FGeneralProc = AProc;
        FProcKind = TProcKind::pkSimple;
    }
    SelfStart();
}

void TSimpleThread::ExeProcInThread(TObjectProc AProc)
{
    {
        std::lock_guard Guard(FProcLock);
        FObjProc = AProc;
        FProcKind = TProcKind::pkObject;
    }
    SelfStart();
}

void TSimpleThread::ExeProcInThread(TAnonymousProc AProc)
{
    auto Shared = std::make_shared<const TAnonymousProc>(std::move(AProc));
    {
        std::lock_guard Guard(FProcLock);
        FAnoProc.swap(Shared);
        FProcKind = TProcKind::pkAnonymous;
    }
    // The replaced closure, if any, dies here, outside the lock.
    SelfStart();
}

void TSimpleThread::SelfStart()
{
    // A manual-reset event that is already set stays set: wake-ups coalesce.
    FEvent.SetEvent();
}

void TSimpleThread::StartThread()
{
    FWaitStop.store(false, std::memory_order_release);
}

void TSimpleThread::StopThread()
{
    FWaitStop.store(true, std::memory_order_release);
}

void TSimpleThread::SleepExceptStopped(std::uint32_t ATimeOut)
{
    const std::uint32_t Start = plat::GetTickCount();
    while (!WaitStop()) {
        // Unsigned arithmetic wraps; the conversion to int32 is modular.
        const auto Remaining =
            static_cast<std::int32_t>(ATimeOut - (plat::GetTickCount() - Start));
        if (Remaining <= 0)
            return;
        plat::Sleep(static_cast<std::uint32_t>(std::min(Remaining, CSleepSlice)));
    }
}

#ifndef _WIN32
// No COM to initialise, whatever FAllowedActiveX says; the Windows body is in
// uSimpleThreadWin.cpp, apart from the macros of the Windows headers.
void TSimpleThread::Execute()
{
    DoExecute();
}
#endif

void TSimpleThread::DoExecute()
{
    BeforeExecute();
    for (;;) {
        PauseExecute();
        FEvent.WaitFor(plat::INFINITE);
        FEvent.ResetEvent();
        ProcessExecute();
        if (Terminated())
            break;
        try {
            RunPostedProc();
        } catch (const std::exception& E) {
            DoOnException(E);
        }
        if (Terminated())
            break;
    }
    AfterExecute();
}

void TSimpleThread::RunPostedProc()
{
    // Copy the slot under the lock and run the copy outside it, so a
    // procedure may post to its own thread.
    TSimpleProc General = nullptr;
    TObjectProc Obj;
    std::shared_ptr<const TAnonymousProc> Ano;
    {
        std::lock_guard Guard(FProcLock);
        switch (FProcKind) {
        case TProcKind::pkSimple: General = FGeneralProc; break;
        case TProcKind::pkObject: Obj = FObjProc; break;
        case TProcKind::pkAnonymous: Ano = FAnoProc; break;
        }
    }
    // An empty slot (woken with nothing posted) runs nothing.
    if (General)
        General();
    else if (Obj)
        Obj();
    else if (Ano && *Ano)
        (*Ano)();
}

void TSimpleThread::DoOnException(const std::exception& E)
{
    DoOnDebugMsg("ClassName:" + ClassName() + "\r\n" +
                 "TagID:" + std::to_string(TagID) + "\r\n" +
                 "ErrMsg:" + E.what() + "\r\n");
    OnThreadProcErr(E);
}

void TSimpleThread::DoOnDebugMsg(const std::string& AMsg)
{
    if (OnDebugMsg)
        OnDebugMsg(AMsg);
}

void TSimpleThread::WaitThreadStop()
{
    StopThread();
    Terminate();
    SelfStart();
    WaitFor();
}

void TSimpleThread::OnThreadProcErr(const std::exception&) {}
void TSimpleThread::BeforeExecute() {}
void TSimpleThread::PauseExecute() {}
void TSimpleThread::ProcessExecute() {}
void TSimpleThread::AfterExecute() {}
