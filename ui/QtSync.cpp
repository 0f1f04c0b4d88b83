#include "ui/QtSync.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "platform/Thread.h"

// Synchronize calls the hook after releasing its own lock, so a worker may
// still be inside the hook after the hook has been removed. The flag, checked
// under the lock while posting, keeps such a late call from touching an
// application object that is being destroyed.
struct TQtSyncHook::TState {
    std::mutex Lock;
    bool Active = true;   // guarded by Lock
};

namespace {
// There is one wake hook per process; a second object would silently replace
// the first and then remove the hook under it.
std::atomic<bool> GHookInstalled{false};
}  // namespace

TQtSyncHook::TQtSyncHook() : FState(std::make_shared<TState>())
{
    if (QCoreApplication::instance() == nullptr)
        throw std::logic_error("TQtSyncHook needs a QCoreApplication");
    if (!plat::TThread::IsMainThread())
        throw std::logic_error("TQtSyncHook must be created on the UI thread");
    if (GHookInstalled.exchange(true))
        throw std::logic_error("a TQtSyncHook is already installed");
    plat::TThread::SetWakeMainThreadHook([State = FState] {
        std::lock_guard Guard(State->Lock);
        if (!State->Active)
            return;
        // Posting is thread-safe; the call runs on the application's (the UI)
        // thread. One call per request: CheckSynchronize runs all that are
        // queued, so surplus calls find nothing and return.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { plat::TThread::CheckSynchronize(); },
            Qt::QueuedConnection);
    });
}

TQtSyncHook::~TQtSyncHook()
{
    plat::TThread::SetWakeMainThreadHook(nullptr);
    {
        std::lock_guard Guard(FState->Lock);
        FState->Active = false;
    }
    GHookInstalled.store(false);
}
