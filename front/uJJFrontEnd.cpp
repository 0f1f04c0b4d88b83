#include "front/uJJFrontEnd.h"

#include <thread>
#include <utility>

#include "platform/Finally.h"
#include "platform/Method.h"
#include "platform/Thread.h"

TJJFrontEnd::TJJFrontEnd(TOnLine AOnLine, TOnEnd AOnEnd)
    : FOnLine(std::move(AOnLine)), FOnEnd(std::move(AOnEnd))
{
}

void TJJFrontEnd::Connect(TJJMgt& AMgt)
{
    Observe(AMgt.Observer());
    AMgt.OnMsg = plat::Bind<&TJJFrontEnd::ThreadDispMsg>(this);
    AMgt.OnMgtStatus = plat::Bind<&TJJFrontEnd::OnMgtStatusTing>(this);
}

void TJJFrontEnd::Observe(std::shared_ptr<TJJObserver> AObserver)
{
    FObserver = std::move(AObserver);
}

void TJJFrontEnd::StartRun(TJJMgt& AMgt)
{
    FRunStart = std::chrono::steady_clock::now();
    AMgt.StartWork();
}

void TJJFrontEnd::HandOver(const std::function<void()>& ABody)
{
    plat::TThread::Synchronize([this, &ABody] {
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

void TJJFrontEnd::ThreadDispMsg(const std::string& AMsg)
{
    HandOver([this, &AMsg] {
        // Blocking, not spinning: a window that is slow to take a line leaves
        // its core to the others.
        if (FUiDelay.count() > 0)
            std::this_thread::sleep_for(FUiDelay);
        FOnLine(AMsg);
    });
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
        End.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FRunStart).count();
        FOnEnd(End);
    });
}
