#include "work/uJJMgt.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/Finally.h"
#include "platform/Thread.h"

std::string CountLine(std::int32_t AUnits, std::int32_t AFinished, std::int32_t ARequests)
{
    return "总工作量:" + std::to_string(AUnits) + ",已完成工作量:" + std::to_string(AFinished) +
           ",总执行次数:" + std::to_string(ARequests);
}

std::optional<std::string> TJJMgtParams::Problem() const
{
    if (Workers < 1 || Workers > CMaxWorkers)
        return "workers must be 1 to " + std::to_string(CMaxWorkers) + ", not " + std::to_string(Workers);
    if (Units < 1 || Units > CMaxUnits)
        return "units must be 1 to " + std::to_string(CMaxUnits) + ", not " + std::to_string(Units);
    if (!FailEveryAllowed(FailEvery))
        return "fail-every must be 0 (never) or at least 2, not " + std::to_string(FailEvery);
    if (PauseMs > CMaxPauseMs)
        return "pause must be at most " + std::to_string(CMaxPauseMs) + " ms, not " + std::to_string(PauseMs);
    if (WorkMs > CMaxWorkMs)
        return "work must be at most " + std::to_string(CMaxWorkMs) + " ms, not " + std::to_string(WorkMs);
    return std::nullopt;
}

namespace {

const TJJMgtParams& Checked(const TJJMgtParams& AParams)
{
    if (const auto Problem = AParams.Problem())
        throw std::invalid_argument("TJJMgt: " + *Problem);
    return AParams;
}

// The text an exception gives for ErrorReason; the second value says whether
// the worker's thread survives it (TSimpleThread carries on after a
// std::exception and ends on anything else).
std::pair<std::string, bool> Describe(const std::exception_ptr& AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& E) {
        return {E.what(), true};
    } catch (...) {
        return {"未知异常", false};
    }
}

}  // namespace

TJJMgt::TJJMgt(const TJJMgtParams& AParams)
    : FParams(Checked(AParams)),
      FJJThreadList(std::make_unique<TJJThreadList>()),
      FJJAppleList(std::make_unique<TJJAppleList>())
{
    FJJThreadList->Init(FParams.Workers);
    for (TJJThread* Worker : *FJJThreadList) {
        Worker->PauseMs = FParams.PauseMs;
        Worker->WorkMs = FParams.WorkMs;
        Worker->OnStatusMsg = plat::Bind<&TJJMgt::OnDispMsgTing>(this);
        Worker->OnJJStatus = plat::Bind<&TJJMgt::OnJJStatusTing>(this);
    }
    FJJAppleList->Init(FParams.Units);
}

TJJMgt::~TJJMgt()
{
    FJJThreadList.reset();   // already empty after BeforeDestruction
    FJJAppleList.reset();
}

void TJJMgt::BeforeDestruction()
{
    // The workers call back into this object: they are stopped and joined
    // while it is still whole, from the last created to the first. Every
    // flag is set before the first join, so that workers waiting for their
    // turn take no new unit and sit in no pause meanwhile.
    FStopping.store(true, std::memory_order_release);
    for (std::int32_t I = FJJThreadList->Count() - 1; I >= 0; --I)
        FJJThreadList->Items(I)->StopThread();
    FJJThreadList.reset();
    TSimpleBase::BeforeDestruction();
}

void TJJMgt::StartWork()
{
    if (plat::TThread::InHandOver())
        throw std::logic_error(
            "TJJMgt::StartWork called inside a hand-over closure: the worker that handed it over may "
            "hold the unit lock until the closure returns; start the run after it has returned");
    if (FRunActive.exchange(true, std::memory_order_acq_rel))
        throw std::logic_error("TJJMgt::StartWork: a run is still active");
    auto Abandon = plat::Finally([this, Started = std::uncaught_exceptions()] {
        if (std::uncaught_exceptions() > Started)
            FRunActive.store(false, std::memory_order_release);
    });
    {
        // Workers of the previous run may still be making their last request;
        // the lock keeps the resets clear of them, and the new run number
        // tells their late jsNoData reports apart from this run's. On the UI
        // thread the wait for the lock keeps serving hand-overs, so a worker
        // still showing the previous run's end cannot deadlock it.
        FJJAppleList->Lock();
        auto Unlock = plat::Finally([this] { FJJAppleList->Unlock(); });
        FCycling.clear();
        for (const TJJThread* Worker : *FJJThreadList)
            if (FEndedWorkers.count(Worker) == 0)
                FCycling.insert(Worker);
        if (FCycling.empty())
            throw std::runtime_error("TJJMgt::StartWork: every worker's thread has ended");
        ++FRunID;
        FWorkTimes = 0;
        FWorkOKCount = 0;
        FFailures = 0;
        FErrReason.clear();
        FJJAppleList->Init(FParams.Units);
        FJJAppleList->Shuffle();
        if (FObserver)
            FObserver->RunStarted(FRunID, *FJJAppleList);
    }
    FJJThreadList->Init(FParams.Workers);
    FJJThreadList->StartWork();
}

TJJRunStats TJJMgt::Stats() const
{
    std::lock_guard Guard(*FJJAppleList);
    return {FWorkTimes, FWorkOKCount, FFailures};
}

std::string TJJMgt::ErrorReason() const
{
    std::lock_guard Guard(*FJJAppleList);
    return FErrReason;
}

void TJJMgt::SetObserver(std::shared_ptr<TJJObserver> AObserver)
{
    // No lock: a worker may hold it while it waits for this (the UI) thread.
    // FRunID is written only by StartWork, on this thread.
    if (FRunID != 0)
        throw std::logic_error("TJJMgt::SetObserver: the observer is set before the first run");
    FObserver = std::move(AObserver);
}

void TJJMgt::OnJJStatusTing(TJJThread* Sender, TJJStatus AStatus)
{
    TJJObserver* const Observer = FObserver.get();
    const TJJStatusScope Announced(Observer, Sender->Index, AStatus);
    std::lock_guard Lock(*FJJAppleList);
    const TJJHoldScope Held(Observer, this, Sender->Index, FRunID, [&] {
        return TJJUnlocking{Sender->JJApple, Sender->WaitStop(), CurrentStats()};
    });
    try {
        HandleStatus(Sender, AStatus);
    } catch (...) {
        HandlerFailed(Sender, AStatus);
        throw;
    }
}

void TJJMgt::HandleStatus(TJJThread* Sender, TJJStatus AStatus)
{
    // Every state change of a status comes before its first line: a line
    // that throws must not leave a unit selected or a count behind.
    switch (AStatus) {
    case TJJStatus::jsGetData: {
        FRequestRun[Sender] = FRunID;   // may allocate: before a unit is taken
        ++FWorkTimes;
        Sender->ForceErr = FParams.FailEvery > 0 && FWorkTimes % FParams.FailEvery == 0;
        Sender->JJApple = HandOutUnit();
        break;
    }
    case TJJStatus::jsNoData:
        // A request of an earlier run that reports after StartWork has
        // restarted its worker must not stop it for the new run.
        if (FRequestRun[Sender] == FRunID) {
            Sender->StopThread();
            WorkerLeft(Sender, {});
        }
        break;
    case TJJStatus::jsErr: {
        TJJApple* Apple = Sender->JJApple;
        ++FFailures;
        FJJAppleList->PutBack(Apple);
        if (FObserver)
            FObserver->UnitFailed(Sender->Index, *Apple);
        DispMsg(CFailedLine);
        DispMsg(Apple->ToDetail());
        DispMsg(CPutBackLine);
        DispMsg(CFailureRule);
        break;
    }
    case TJJStatus::jsFinished: {
        TJJApple* Apple = Sender->JJApple;
        Apple->Worked = true;
        ++FWorkOKCount;
        if (FWorkOKCount != FJJAppleList->Count()) {
            ShowFinished(Apple);
            break;
        }
        try {
            ShowFinished(Apple);
            DispMsg(CAllDoneLine);
        } catch (...) {
            EndRun(Sender, TMgtStatus::mtErr, Describe(std::current_exception()).first);
            throw;
        }
        EndRun(Sender, TMgtStatus::mtOK, {});
        break;
    }
    case TJJStatus::jsStoped:
        break;
    }
}

TJJApple* TJJMgt::HandOutUnit()
{
    if (FStopping.load(std::memory_order_acquire))
        return nullptr;
    TJJApple* Apple = FJJAppleList->GetUnSelectApple();
    if (Apple != nullptr)
        Apple->Selected = true;
    return Apple;
}

void TJJMgt::ShowFinished(const TJJApple* AApple)
{
    DispMsg(AApple->ToDetail());
    DispMsg(CountLine(FJJAppleList->Count(), FWorkOKCount, FWorkTimes));
    DispSpliteLine();
}

void TJJMgt::HandlerFailed(TJJThread* Sender, TJJStatus AStatus)
{
    const auto [Cause, ThreadSurvives] = Describe(std::current_exception());
    if (!ThreadSurvives)
        FEndedWorkers.insert(Sender);
    // The exception skips the rest of the worker's cycle, so it parks: it
    // leaves the run its status belongs to, if that is the current one.
    const auto Run = FRequestRun.find(Sender);
    const bool CurrentRun =
        AStatus == TJJStatus::jsGetData || (Run != FRequestRun.end() && Run->second == FRunID);
    if (!CurrentRun)
        return;
    WorkerLeft(Sender, Cause);
}

void TJJMgt::WorkerLeft(const TJJThread* Sender, const std::string& ACause)
{
    // Workers leave a run that is being stopped on purpose: that ends no run.
    if (FCycling.erase(Sender) == 0 || !FCycling.empty() || FStopping.load(std::memory_order_acquire))
        return;
    const std::int32_t Unfinished = FJJAppleList->Count() - FWorkOKCount;
    if (Unfinished <= 0)
        return;   // the run has ended already
    std::string Reason = "工作线程已全部停止,未完成工作量:" + std::to_string(Unfinished);
    if (!ACause.empty())
        Reason += ",错误:" + ACause;
    EndRun(Sender, TMgtStatus::mtErr, Reason);
}

void TJJMgt::EndRun(const TJJThread* Sender, TMgtStatus AStatus, const std::string& AReason)
{
    // The front ends show the reason as one line.
    FErrReason = AReason;
    for (char& C : FErrReason)
        if (C == '\r' || C == '\n')
            C = ' ';
    FRunActive.store(false, std::memory_order_release);
    if (FObserver)
        FObserver->RunEnded(Sender->Index, FRunID, AStatus, CurrentStats());
    DoOnMgtStatus(AStatus);
}

void TJJMgt::DoOnMsg(const std::string& AMsg)
{
    const TJJHandOverScope Announced(FObserver.get(), this);
    TSimpleBase::DoOnMsg(AMsg);
}

void TJJMgt::DispSpliteLine()
{
    DispMsg(CSeparatorLine);
}

void TJJMgt::DoOnMgtStatus(TMgtStatus AStatus)
{
    const TJJHandOverScope Announced(FObserver.get(), this);
    if (OnMgtStatus)
        OnMgtStatus(this, AStatus);
}
