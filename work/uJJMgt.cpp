#include "work/uJJMgt.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/Finally.h"

std::optional<std::string> TJJMgtParams::Problem() const
{
    if (Workers < 1 || Workers > CMaxWorkers)
        return "workers must be 1 to " + std::to_string(CMaxWorkers) + ", not " + std::to_string(Workers);
    if (Units < 1 || Units > CMaxUnits)
        return "units must be 1 to " + std::to_string(CMaxUnits) + ", not " + std::to_string(Units);
    // With a period of 1 every request that gets a unit fails, so no run ends.
    if (FailEvery < 0 || FailEvery == 1)
        return "fail-every must be 0 (never) or at least 2, not " + std::to_string(FailEvery);
    if (PauseMs > CMaxPauseMs)
        return "pause must be at most " + std::to_string(CMaxPauseMs) + " ms, not " + std::to_string(PauseMs);
    return std::nullopt;
}

namespace {
const TJJMgtParams& Checked(const TJJMgtParams& AParams)
{
    if (const auto Problem = AParams.Problem())
        throw std::invalid_argument("TJJMgt: " + *Problem);
    return AParams;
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
        Worker->OnStatusMsg = plat::Bind<&TJJMgt::OnDispMsgTing>(this);
        Worker->OnJJStatus = plat::Bind<&TJJMgt::OnJJStatusTing>(this);
    }
    FJJAppleList->Init(FParams.Units);
    FHandedAt.assign(static_cast<std::size_t>(FParams.Workers), 0);
}

TJJMgt::~TJJMgt()
{
    FJJThreadList.reset();   // already empty after BeforeDestruction
    FJJAppleList.reset();
}

void TJJMgt::BeforeDestruction()
{
    // The workers call back into this object: they are stopped and joined
    // while it is still whole, from the last created to the first.
    FJJThreadList.reset();
    TSimpleBase::BeforeDestruction();
}

void TJJMgt::StartWork()
{
    if (FRunActive.exchange(true, std::memory_order_acq_rel))
        throw std::logic_error("TJJMgt::StartWork: a run is still active");
    {
        // Workers of the previous run may still be making their last request;
        // the lock keeps the resets clear of them, and the new run number
        // tells their late jsNoData reports apart from this run's.
        FJJAppleList->Lock();
        auto Unlock = plat::Finally([this] { FJJAppleList->Unlock(); });
        ++FRunID;
        FWorkTimes = 0;
        FWorkOKCount = 0;
        FFailures = 0;
        FJJAppleList->Init(FParams.Units);
        FJJAppleList->Shuffle();
        FFirstFree = 0;
        if (FRecorder)
            FRecorder->BeginRun();
    }
    FJJThreadList->Init(FParams.Workers);
    FJJThreadList->StartWork();
}

void TJJMgt::OnJJStatusTing(TJJThread* Sender, TJJStatus AStatus)
{
    TJJStatusTrace Trace(FRecorder.get(), Sender->Index, AStatus);
    FJJAppleList->Lock();
    auto Unlock = plat::Finally([this] { FJJAppleList->Unlock(); });
    Trace.Locked();
    auto Held = plat::Finally([&] { Trace.Unlocking(Sender->JJApple, Sender->WaitStop()); });

    switch (AStatus) {
    case TJJStatus::jsGetData: {
        ++FWorkTimes;
        Sender->ForceErr = FParams.FailEvery > 0 && FWorkTimes % FParams.FailEvery == 0;
        TJJApple* Apple = FJJAppleList->GetUnSelectApple(FFirstFree);
        if (Apple != nullptr) {
            Apple->Selected = true;
            FHandedAt[static_cast<std::size_t>(Sender->Index)] = FFirstFree;
        }
        Sender->JJApple = Apple;
        FRequestRun[Sender] = FRunID;
        break;
    }
    case TJJStatus::jsNoData:
        // A request of an earlier run that reports after StartWork has
        // restarted its worker must not stop it for the new run.
        if (FRequestRun[Sender] == FRunID)
            Sender->StopThread();
        break;
    case TJJStatus::jsErr: {
        TJJApple* Apple = Sender->JJApple;
        ++FFailures;
        DispMsg("模拟线程出错!");
        Apple->Selected = false;
        FFirstFree = std::min(FFirstFree, FHandedAt[static_cast<std::size_t>(Sender->Index)]);
        Apple->Worked = false;
        DispMsg(Apple->ToDetail());
        DispMsg("出错数据已放回List");
        DispMsg(std::string(40, '*'));
        break;
    }
    case TJJStatus::jsFinished: {
        TJJApple* Apple = Sender->JJApple;
        Apple->Worked = true;
        ++FWorkOKCount;
        DispMsg(Apple->ToDetail());
        DispMsg("总工作量:" + std::to_string(FJJAppleList->Count()) + ",已完成工作量:" +
                std::to_string(FWorkOKCount) + ",总执行次数:" + std::to_string(FWorkTimes));
        DispSpliteLine();
        if (FWorkOKCount == FJJAppleList->Count()) {
            DispMsg("全部工作完成!");
            FRunActive.store(false, std::memory_order_release);
            DoOnMgtStatus(TMgtStatus::mtOK);
        }
        break;
    }
    case TJJStatus::jsStoped:
        break;
    }
}

TJJRunStats TJJMgt::Stats()
{
    std::lock_guard Guard(*FJJAppleList);
    return {FWorkTimes, FWorkOKCount, FFailures};
}

std::shared_ptr<TJJRecorder> TJJMgt::Record()
{
    // No lock: a worker may hold it while it waits for this (the UI) thread.
    // FRunID is written only here, on the UI thread.
    if (FRecorder)
        return FRecorder;
    if (FRunID != 0)
        throw std::logic_error("TJJMgt::Record: recording starts before the first run");
    FRecorder = std::make_shared<TJJRecorder>(FParams.Workers);
    return FRecorder;
}

void TJJMgt::DoOnMsg(const std::string& AMsg)
{
    TJJHandOverTrace Trace(FRecorder.get());
    TSimpleBase::DoOnMsg(AMsg);
}

void TJJMgt::DispSpliteLine()
{
    DispMsg(std::string(60, '-'));
}

void TJJMgt::DoOnMgtStatus(TMgtStatus AStatus)
{
    if (FRecorder)
        FRecorder->RunEnded(AStatus == TMgtStatus::mtOK);
    TJJHandOverTrace Trace(FRecorder.get());
    if (OnMgtStatus)
        OnMgtStatus(this, AStatus);
}
