// TQtSyncHook: lets plat::TThread::Synchronize reach the Qt event loop.
//
// While a hook object lives, a Synchronize call from a worker posts a wake
// event (unless one is already waiting in the queue), and that event runs
// plat::TThread::CheckSynchronize() on the UI thread the next time the loop
// services its events; it runs every closure queued by then, and then serves
// the rest of the burst: as long as requests keep coming, it waits up to
// 150 µs on the core's own signal for the next one, for up to 4 ms in all,
// before it gives the loop back (painting, input and timers wait at most
// that long); each such wait watches for the next request awake for its
// first 20 µs before it sleeps (plat::TThread::CheckSynchronizeFor).
// Requests queued meanwhile post no events. The loop is woken only when
// there is something to run; between bursts nothing polls. A closure that runs a
// nested event loop sees no wake events while its burst is served: requests
// queued meanwhile are served when it returns.
//
// Create it on the UI thread after the QApplication and destroy it before
// the QApplication (a local declared after it does both). Only one may live
// at a time. Workers still blocked in Synchronize when it dies are served
// only by the UI thread's own CheckSynchronize or TThread::WaitFor calls.
#pragma once

#include <memory>

class QEvent;
class QObject;

class TQtSyncHook {
public:
    TQtSyncHook();
    ~TQtSyncHook();
    TQtSyncHook(const TQtSyncHook&) = delete;
    TQtSyncHook& operator=(const TQtSyncHook&) = delete;

    // Whether AEvent is a wake event: delivering one is the UI thread
    // serving the workers' requests (their closures, and the waits for a
    // burst's next one), not work of its own.
    static bool IsWakeEvent(const QEvent& AEvent) noexcept;

private:
    struct TState;
    // Shared with the installed hook, which may still be running on a worker
    // when this object dies.
    std::shared_ptr<TState> FState;
    std::unique_ptr<QObject> FReceiver;   // the wake events' target, on the UI thread
};
