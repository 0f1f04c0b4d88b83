#include "ui/QtSync.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>

#include "platform/Thread.h"

namespace {

// Registered once; the type number is what lets the receiver tell its wake
// events from anything else.
const QEvent::Type CWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// There is one wake hook per process; a second object would silently replace
// the first and then remove the hook under it.
std::atomic<bool> GHookInstalled{false};

}  // namespace

// Synchronize calls the hook after releasing its own lock, so a worker may
// still be inside the hook after the hook has been removed. The flag, checked
// under the lock while posting, keeps such a late call from touching the
// receiver after it has gone.
//
// At most one wake event is in the event queue at a time: the hook posts only
// when it turns WakePending from false to true, and the UI thread sets it back
// to false when it has served the burst, before its last CheckSynchronize. A
// request queued before that reset is run by the burst or by that last
// CheckSynchronize; a request queued after it finds the flag false and posts
// a new event. Either way no request waits for a wake that never comes.
struct TQtSyncHook::TState {
    std::mutex Lock;
    bool Active = true;              // guarded by Lock
    QObject* Receiver = nullptr;     // guarded by Lock; lives on the UI thread
    std::atomic<bool> WakePending{false};
};

namespace {

// How long the UI thread waits for the next request of a burst, and how long
// it serves one burst before it lets the event loop run: a worker's next line
// follows its last within a few microseconds, and a quarter of a 60 Hz frame
// keeps painting and input on time.
constexpr std::chrono::microseconds CNextRequestWait{150};
constexpr std::chrono::microseconds CBurstBudget{4000};

// Lives on the UI thread and serves the wake events posted to it.
class TWakeReceiver : public QObject {
public:
    explicit TWakeReceiver(std::atomic<bool>& AWakePending) : FWakePending(AWakePending) {}

protected:
    bool event(QEvent* AEvent) override
    {
        if (AEvent->type() != CWakeEvent)
            return QObject::event(AEvent);
        // The burst: while closures keep coming, wait briefly on the queue's
        // own signal for the next one instead of going back to the loop,
        // whose wake (event descriptor, poll, dispatch) costs more than the
        // closure. WakePending stays set meanwhile, so the workers post no
        // events; the wait for each next request and the whole burst are
        // bounded, so painting, input and timers keep their pace.
        const auto Until = std::chrono::steady_clock::now() + CBurstBudget;
        bool Ran = plat::TThread::CheckSynchronize();
        while (Ran && std::chrono::steady_clock::now() < Until)
            Ran = plat::TThread::CheckSynchronizeFor(CNextRequestWait);
        // A request queued before this store saw the flag set and posted
        // nothing: the check after it runs it. One queued after it posts.
        FWakePending.store(false);
        plat::TThread::CheckSynchronize();
        return true;
    }

private:
    std::atomic<bool>& FWakePending;   // in the hook's state, which outlives this object
};

}  // namespace

TQtSyncHook::TQtSyncHook() : FState(std::make_shared<TState>())
{
    if (QCoreApplication::instance() == nullptr)
        throw std::logic_error("TQtSyncHook needs a QCoreApplication");
    if (!plat::TThread::IsMainThread())
        throw std::logic_error("TQtSyncHook must be created on the UI thread");
    if (GHookInstalled.exchange(true))
        throw std::logic_error("a TQtSyncHook is already installed");
    FReceiver = std::make_unique<TWakeReceiver>(FState->WakePending);
    FState->Receiver = FReceiver.get();
    plat::TThread::SetWakeMainThreadHook([State = FState] {
        // Another request's event has not reached its CheckSynchronize yet;
        // that call runs this request too.
        if (State->WakePending.exchange(true))
            return;
        std::lock_guard Guard(State->Lock);
        if (!State->Active)
            return;
        // Posting is thread-safe; the event is the only allocation a wake
        // makes (a queued functor call would add its call object).
        try {
            QCoreApplication::postEvent(State->Receiver, new QEvent(CWakeEvent));
        } catch (...) {
            // No event is queued, so the next request must post again;
            // Synchronize takes this one back.
            State->WakePending.store(false);
            throw;
        }
    });
}

bool TQtSyncHook::IsWakeEvent(const QEvent& AEvent) noexcept
{
    return AEvent.type() == CWakeEvent;
}

TQtSyncHook::~TQtSyncHook()
{
    plat::TThread::SetWakeMainThreadHook(nullptr);
    {
        std::lock_guard Guard(FState->Lock);
        FState->Active = false;
        FState->Receiver = nullptr;
    }
    // Drops a wake event still queued; a worker still waiting is served by
    // the UI thread's own CheckSynchronize or WaitFor calls, as before.
    FReceiver.reset();
    GHookInstalled.store(false);
}
