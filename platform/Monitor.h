// TMonitor: a re-entrant lock. The holder may enter again and exits as often
// as it entered; Exit by a thread that does not hold it throws ELockError and
// changes nothing; destroying a held monitor is undefined. What a thread wrote
// before Exit is visible to the next one once its Enter returns. lock() and
// unlock() serve std::lock_guard and std::unique_lock.
//
// On the UI thread Enter keeps running queued TThread::Synchronize closures
// while it waits, so a worker that holds the lock while it waits for the UI
// thread cannot deadlock it. Misuse: entering, inside a hand-over closure, a
// monitor held by the worker that waits for that closure still deadlocks;
// such code checks TThread::InHandOver() first (docs/design.md).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace plat {

class ELockError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class TMonitor {
public:
    TMonitor() = default;
    TMonitor(const TMonitor&) = delete;
    TMonitor& operator=(const TMonitor&) = delete;

    void Enter();
    void Exit();
    bool HeldByCurrentThread() const noexcept;

    void lock() { Enter(); }
    void unlock() { Exit(); }

private:
    void TakeServingHandOvers();

    std::mutex FStateLock;
    std::condition_variable FReleased;
    bool FHeld = false;        // guarded by FStateLock
    bool FUiWaiting = false;   // guarded by FStateLock: the UI thread waits to enter
    // Written only by the holder while it holds the monitor; read by anyone.
    std::atomic<std::thread::id> FOwner{};
    int FDepth = 0;   // touched only by the holder
};

}  // namespace plat
