// TMonitor: a re-entrant lock. The thread that holds it may enter again and
// must exit as often as it entered. Entering waits without limit. Exit by a
// thread that does not hold the lock throws ELockError and changes nothing.
// Destroying a held monitor is undefined, as with std::mutex.
//
// lock()/unlock() make it usable with std::lock_guard and std::unique_lock.
#pragma once

#include <atomic>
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
    std::mutex FMutex;
    // Written only by the holder while it holds FMutex; read by anyone.
    std::atomic<std::thread::id> FOwner{};
    int FDepth = 0;   // touched only by the holder
};

}  // namespace plat
