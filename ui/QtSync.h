// TQtSyncHook: lets plat::TThread::Synchronize reach the Qt event loop.
//
// While a hook object lives, a Synchronize call from a worker posts a wake
// event (unless one is already waiting in the queue), and that event runs
// plat::TThread::CheckSynchronize() on the UI thread the next time the loop
// services its events; it runs every closure queued by then. The loop is
// woken only when there is something to run; nothing polls.
//
// Create it on the UI thread after the QApplication and destroy it before
// the QApplication (a local declared after it does both). Only one may live
// at a time. Workers still blocked in Synchronize when it dies are served
// only by the UI thread's own CheckSynchronize or TThread::WaitFor calls.
#pragma once

#include <memory>

class QObject;

class TQtSyncHook {
public:
    TQtSyncHook();
    ~TQtSyncHook();
    TQtSyncHook(const TQtSyncHook&) = delete;
    TQtSyncHook& operator=(const TQtSyncHook&) = delete;

private:
    struct TState;
    // Shared with the installed hook, which may still be running on a worker
    // when this object dies.
    std::shared_ptr<TState> FState;
    std::unique_ptr<QObject> FReceiver;   // the wake events' target, on the UI thread
};
