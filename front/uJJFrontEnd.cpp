#include "front/uJJFrontEnd.h"

#include <exception>
#include <thread>
#include <utility>

#include "platform/Finally.h"
#include "platform/Method.h"
#include "platform/Thread.h"

// What a worker's OnDebugMsg is bound to. Observer is the coordinator's,
// which the coordinator keeps alive while its workers run.
struct TJJFrontEnd::TFaultSink {
    TJJFrontEnd* Owner;
    std::int32_t Worker;
    TJJObserver* Observer;
    void Report(const std::string& AReport)
    {
        // On the worker, after its handler released the lock (the report
        // comes from the top of its cycle), so it may wait for the UI thread.
        if (Observer != nullptr)
            Observer->WorkerFault(Worker);
        Owner->WorkerFault(Worker, AReport);
    }
};

TJJFrontEnd::TJJFrontEnd(TOnLine AOnLine, TOnEnd AOnEnd, TOnFault AOnFault)
    : FOnLine(std::move(AOnLine)), FOnEnd(std::move(AOnEnd)), FOnFault(std::move(AOnFault))
{
}

TJJFrontEnd::~TJJFrontEnd() = default;

void TJJFrontEnd::Connect(TJJMgt& AMgt, TOnMsg AOnMsg, TOnMgtStatus AOnMgtStatus)
{
    Observe(AMgt.Observer());
    AMgt.OnMsg = AOnMsg ? AOnMsg : plat::Bind<&TJJFrontEnd::ThreadDispMsg>(this);
    AMgt.OnMgtStatus = AOnMgtStatus ? AOnMgtStatus : plat::Bind<&TJJFrontEnd::OnMgtStatusTing>(this);
    WatchFaults(AMgt);
}

void TJJFrontEnd::WatchFaults(TJJMgt& AMgt)
{
    // The sinks of a coordinator freed before stay until now: its workers
    // were joined when it was freed, so nothing calls them any more.
    FFaultSinks.clear();
    for (TJJThread* Worker : AMgt.JJThreadList()) {
        FFaultSinks.push_back(std::make_unique<TFaultSink>(TFaultSink{this, Worker->Index, AMgt.Observer().get()}));
        Worker->OnDebugMsg = plat::Bind<&TFaultSink::Report>(FFaultSinks.back().get());
    }
}

std::string TJJFrontEnd::OneLine(const std::string& AReport)
{
    std::string Line;
    for (std::size_t I = 0; I < AReport.size(); ++I) {
        const char C = AReport[I];
        if (C == '\r' && I + 1 < AReport.size() && AReport[I + 1] == '\n')
            continue;
        if (C == '\n' || C == '\r')
            Line += I + 1 < AReport.size() ? "; " : "";
        else
            Line += C;
    }
    return Line;
}

void TJJFrontEnd::WorkerFault(std::int32_t AWorker, const std::string& AReport)
{
    if (!FOnFault)
        return;
    const std::string Line = OneLine(AReport);
    HandOver([this, AWorker, &Line] { FOnFault(AWorker, Line); });
}

void TJJFrontEnd::Observe(std::shared_ptr<TJJObserver> AObserver)
{
    FObserver = std::move(AObserver);
    if (FObserver)
        FObserver->LinesPosted(HandOverMode() == TJJHandOverMode::hmPosted);
}

void TJJFrontEnd::StartRun(TJJMgt& AMgt)
{
    FRunStart = std::chrono::steady_clock::now();
    AMgt.StartWork();
}

void TJJFrontEnd::SetHandOver(TJJHandOverMode AMode, std::size_t ABound)
{
    if (ABound != FPosted->Bound()) {
        FPosted->TakeAll();
        FPosted = std::make_unique<TJJPostedLines>(ABound);
    }
    FMode.store(AMode, std::memory_order_release);
    if (FObserver)
        FObserver->LinesPosted(AMode == TJJHandOverMode::hmPosted);
}

std::size_t TJJFrontEnd::TakeQueued()
{
    return FPosted->TakeAll();
}

void TJJFrontEnd::HandOver(const std::function<void()>& ABody)
{
    plat::TThread::Synchronize([this, &ABody] {
        // Posted lines sent before this hand-over come first.
        if (FMode.load(std::memory_order_acquire) == TJJHandOverMode::hmPosted)
            FPosted->TakeAll();
        TJJObserver* const Observer = FObserver.get();
        if (Observer == nullptr) {
            ABody();
            return;
        }
        Observer->UiBegin();
        auto Done = plat::Finally([Observer] { Observer->UiEnd(); });
        ABody();
    });
}

void TJJFrontEnd::NoteLine(std::int64_t ALine) noexcept
{
    if (FObserver)
        FObserver->UiLine(ALine);
}

void TJJFrontEnd::ShowLine(const std::string& AMsg)
{
    // Blocking, not spinning: a window that is slow to take a line leaves
    // its core to the others.
    const std::chrono::milliseconds Delay = UiDelay();
    if (Delay.count() > 0)
        std::this_thread::sleep_for(Delay);
    FOnLine(AMsg);
}

void TJJFrontEnd::ThreadDispMsg(const std::string& AMsg)
{
    if (FMode.load(std::memory_order_acquire) == TJJHandOverMode::hmPosted) {
        PassLine([this, AMsg] { ShowLine(AMsg); });
        return;
    }
    HandOver([this, &AMsg] { ShowLine(AMsg); });
}

void TJJFrontEnd::PassLine(const std::function<void()>& AShow)
{
    if (FMode.load(std::memory_order_acquire) == TJJHandOverMode::hmBlocking) {
        HandOver(AShow);
        return;
    }
    // Each line a closure of its own on the UI thread, as the recorder
    // expects one line per closure.
    FPosted->Post(
        [this, AShow] {
            TJJObserver* const Observer = FObserver.get();
            if (Observer == nullptr) {
                AShow();
                return;
            }
            Observer->UiBegin();
            auto Done = plat::Finally([Observer] { Observer->UiEnd(); });
            AShow();
        },
        FObserver.get());
}

void TJJFrontEnd::OnMgtStatusTing(TJJMgt* Sender, TMgtStatus AStatus)
{
    // Read here, on the worker that holds the coordinator's lock, so the
    // counts and the reason are final; the UI side must not take that lock.
    TJJRunEnd End;
    End.Status = AStatus;
    End.Stats = Sender->Stats();
    if (AStatus == TMgtStatus::mtErr)
        End.Reason = Sender->ErrorReason();
    HandOver([this, &End] {
        // Posted, the lines queued before the end were shown just before
        // this closure; once the end is shown too, the observer hears that
        // the run has reached the user, on every way out.
        const bool Posted = FMode.load(std::memory_order_acquire) == TJJHandOverMode::hmPosted;
        auto Shown = plat::Finally([this, Posted] {
            if (Posted && FObserver)
                FObserver->RunEndShown();
        });
        // A queued line that failed to show and that no worker heard of
        // ends the run with mtErr, as the run's last lines failing do in a
        // blocking run.
        if (Posted) {
            try {
                FPosted->ThrowPending();
            } catch (const std::exception& E) {
                End.Status = TMgtStatus::mtErr;
                End.Reason = E.what();
            } catch (...) {
                End.Status = TMgtStatus::mtErr;
                End.Reason = "未知异常";
            }
        }
        End.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FRunStart).count();
        FOnEnd(End);
    });
}
