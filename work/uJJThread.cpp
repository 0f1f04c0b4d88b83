/*
 * Runs each worker as a chain of posted cycles: one cycle asks the status handler for a unit,
 * sums, reports the outcome, pauses and posts the next.
 */
#include "work/uJJThread.h"

void TJJThread::StartThread()
{
    TSimpleThread::StartThread();
    WorkJJ();
}

void TJJThread::WorkJJ()
{
    ExeProcInThread(plat::Bind<&TJJThread::DoWorkJJ>(this));
}

void TJJThread::DoOnJJStatus(TJJStatus AStatus)
{
    if (OnJJStatus)
        OnJJStatus(this, AStatus);
}

std::int32_t TJJThread::SumTo(std::int32_t AParam)
{
    // Unsigned arithmetic wraps where signed overflow would be undefined; the
    // conversion back is modular.
    std::uint32_t Sum = 0;
    // The 64-bit counter can pass the largest AParam, so the loop ends there too. SumTo(65536)
    // adds up to 2147516416 and returns -2147450880.
    for (std::int64_t I = 1; I <= AParam; ++I)
        Sum += static_cast<std::uint32_t>(I);
    return static_cast<std::int32_t>(Sum);
}

void TJJThread::DoWorkJJ()
{
    if (WaitStop())
        return;
    JJApple = nullptr;
    DoOnJJStatus(TJJStatus::jsGetData);

    TJJStatus Status;
    if (JJApple == nullptr) {
        Status = TJJStatus::jsNoData;
    } else if (ForceErr) {
        Status = TJJStatus::jsErr;
    } else {
        const std::int32_t Sum = SumTo(JJApple->Param);
        if (WorkMs > 0)
            SleepExceptStopped(WorkMs);
        JJApple->Worked = true;
        JJApple->Sum = Sum;
        Status = TJJStatus::jsFinished;
    }
    DoOnJJStatus(Status);

    SleepExceptStopped(PauseMs);
    // Posted even after a stop cut the pause short: the next cycle then ends at its WaitStop
    // check, before asking for a unit.
    WorkJJ();
}

void TJJThreadList::Init(std::int32_t ACount)
{
    for (std::int32_t P = Count(); P < ACount; ++P)
        AddNewOne()->Index = P;
}

void TJJThreadList::StartWork()
{
    for (TJJThread* Worker : *this)
        Worker->StartThread();
}
