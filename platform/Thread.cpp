#include "platform/Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

#ifdef __linux__
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "platform/Event.h"

namespace plat {
namespace {

// Lets one waiting thread go once. The waiter may return, and the object
// go out of scope, as soon as it sees the release, so Release must not
// touch the object after that point.
// On Linux a futex word: the waiter sleeps at once, and the releaser makes
// the wake-up call only for a waiter that sleeps; its atomic exchange is
// the last access to the object that matters, and a wake-up sent after the
// waiter has gone lands on an address nobody waits on, which the futex call
// tolerates (a waiter's loop checks the word anyway). std::binary_semaphore
// would yield a few times before sleeping, which costs CPU time whenever
// the answer takes longer, and gives no such promise about its release.
// Elsewhere a mutex and a condition variable, notified under the mutex, so
// that the waiter cannot return before the releaser is done with them.
#ifdef __linux__
class TOneShot {
public:
    void Wait() noexcept
    {
        std::uint32_t Seen = COpen;
        if (FState.compare_exchange_strong(Seen, CSleeping, std::memory_order_acquire))
            Seen = CSleeping;
        while (Seen != CDone) {
            syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&FState), FUTEX_WAIT_PRIVATE, CSleeping, nullptr,
                    nullptr, 0);
            Seen = FState.load(std::memory_order_acquire);
        }
    }
    void Release() noexcept
    {
        if (FState.exchange(CDone, std::memory_order_release) == CSleeping)
            syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&FState), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

private:
    static constexpr std::uint32_t COpen = 0, CSleeping = 1, CDone = 2;
    std::atomic<std::uint32_t> FState{COpen};
    static_assert(sizeof(FState) == sizeof(std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free);
};
#else
class TOneShot {
public:
    void Wait()
    {
        std::unique_lock Guard(FLock);
        FChanged.wait(Guard, [this] { return FDone; });
    }
    void Release()
    {
        std::lock_guard Guard(FLock);
        FDone = true;
        FChanged.notify_one();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FDone = false;   // guarded by FLock
};
#endif

// One queued Synchronize call. It lives on the stack of the worker that
// waits for it; the UI thread touches it only until it releases Done.
struct TSyncRequest {
    explicit TSyncRequest(const TThread::TSyncProc& AProc) : Proc(&AProc) {}

    const TThread::TSyncProc* Proc;
    TSyncRequest* Next = nullptr;   // guarded by TSyncState::Lock while queued
    std::exception_ptr Error;       // written by the UI thread before Done
    TOneShot Done;                  // released by the UI thread once Proc ran
    // Queue's: owned by the queue and freed by the UI thread once Proc ran;
    // nobody waits for Done.
    bool Posted = false;
};

// A Queue call: the closure travels with its request.
struct TPostedRequest : TSyncRequest {
    explicit TPostedRequest(TThread::TSyncProc AProc) : TSyncRequest(Body), Body(std::move(AProc))
    {
        Posted = true;
    }
    TThread::TSyncProc Body;
};

using THook = std::shared_ptr<const std::function<void()>>;

struct TSyncState {
    std::mutex Lock;
    // Wakes the UI thread's own waits: a new request, a thread finished,
    // WakeMainThread.
    std::condition_variable UiSignal;
    // The queued requests, oldest first, linked through their Next: queuing
    // allocates nothing and the UI thread takes them all at once.
    TSyncRequest* Head = nullptr;      // guarded by Lock
    TSyncRequest* Tail = nullptr;      // guarded by Lock
    // Shared so that a worker calls it outside Lock while it may be replaced.
    THook WakeHook;                    // guarded by Lock
    bool WakeRequested = false;        // guarded by Lock
    // Whether the UI thread has something to take: set with Head or
    // WakeRequested and cleared when they are taken, under Lock; read
    // without it by the UI thread's awake wait (TakeBatch).
    std::atomic<bool> Pending{false};
    std::atomic<std::thread::id> MainThread{std::this_thread::get_id()};

    // At the program's end: Queue's closures that never ran are freed, not
    // run (what they would touch may be gone).
    ~TSyncState()
    {
        for (TSyncRequest* R = Head; R != nullptr;) {
            TSyncRequest* const Next = R->Next;
            if (R->Posted)
                delete static_cast<TPostedRequest*>(R);
            R = Next;
        }
    }
};

TSyncState& Sync()
{
    static TSyncState State;
    return State;
}

// How many hand-over closures this thread is running now (nested when a
// closure itself serves hand-overs). Only the UI thread ever raises it.
thread_local int GHandOverDepth = 0;

// Constructed during static initialisation, which runs on the thread that
// starts the program: that thread is the UI thread.
[[maybe_unused]] const bool GMainThreadCaptured = (Sync(), true);

}  // namespace

TThread::~TThread()
{
    if (FStarted.load(std::memory_order_acquire) && !Finished()) {
        // The derived parts are gone already, so the class name would only
        // say TThread.
        std::fputs("fatal: a TThread was destroyed while its body runs; free it with plat::Free\n",
                   stderr);
        std::abort();
    }
    if (FThread.joinable())
        FThread.join();
}

void TThread::AfterConstruction()
{
    FThread = std::thread([this] { Run(); });
    FStarted.store(true, std::memory_order_release);
}

void TThread::BeforeDestruction()
{
    Terminate();
    WaitFor();   // returns at once when the body never started or was joined
}

void TThread::Run() noexcept
{
    FThreadID.store(std::this_thread::get_id(), std::memory_order_release);
    try {
        Execute();
    } catch (...) {
        FFatalException = std::current_exception();
    }
    auto& S = Sync();
    {
        // Under the lock, so a UI-thread WaitFor cannot miss the wake-up.
        std::lock_guard Guard(S.Lock);
        FFinished.store(true, std::memory_order_release);
    }
    S.UiSignal.notify_all();
}

void TThread::WaitFor()
{
    if (std::this_thread::get_id() == ThreadID())
        throw std::logic_error("TThread::WaitFor called from the thread itself");
    if (!FStarted.load(std::memory_order_acquire))
        return;   // the body never started
    if (IsMainThread()) {
        auto& S = Sync();
        std::unique_lock Guard(S.Lock);
        while (!Finished()) {
            if (S.Head != nullptr) {
                Guard.unlock();
                CheckSynchronize();
                Guard.lock();
                continue;
            }
            S.UiSignal.wait(Guard);
        }
    }
    std::lock_guard Join(FJoinLock);
    if (FThread.joinable())
        FThread.join();
}

std::exception_ptr TThread::FatalException() const
{
    return Finished() ? FFatalException : nullptr;
}

void TThread::Synchronize(const TSyncProc& AProc)
{
    if (IsMainThread()) {
        AProc();
        return;
    }
    auto& S = Sync();
    TSyncRequest Request(AProc);
    THook Hook;
    {
        std::lock_guard Guard(S.Lock);
        (S.Tail != nullptr ? S.Tail->Next : S.Head) = &Request;
        S.Tail = &Request;
        S.Pending.store(true, std::memory_order_relaxed);
        Hook = S.WakeHook;
    }
    S.UiSignal.notify_all();
    if (Hook) {
        try {
            (*Hook)();
        } catch (...) {
            // Request lives in this frame: it must not stay queued once the
            // exception leaves. If the UI thread has already taken it, it is
            // running or ran, and the wait below is the only safe way out.
            std::lock_guard Guard(S.Lock);
            TSyncRequest* Before = nullptr;
            for (TSyncRequest* R = S.Head; R != nullptr; Before = R, R = R->Next)
                if (R == &Request) {
                    (Before != nullptr ? Before->Next : S.Head) = Request.Next;
                    if (S.Tail == &Request)
                        S.Tail = Before;
                    throw;
                }
        }
    }
    Request.Done.Wait();
    if (Request.Error)
        std::rethrow_exception(Request.Error);
}

void TThread::Queue(TSyncProc AProc)
{
    auto& S = Sync();
    auto* Request = new TPostedRequest(std::move(AProc));
    THook Hook;
    {
        std::lock_guard Guard(S.Lock);
        (S.Tail != nullptr ? S.Tail->Next : S.Head) = Request;
        S.Tail = Request;
        S.Pending.store(true, std::memory_order_relaxed);
        Hook = S.WakeHook;
    }
    S.UiSignal.notify_all();
    if (Hook)
        (*Hook)();
}

namespace {

// How much of a timed wait the UI thread spends awake, watching Pending,
// before it sleeps on UiSignal. Inside a burst the next request usually
// comes within a few microseconds, and sleeping costs more than watching:
// the UI thread's sleep and wake-up, and the worker's call that wakes it,
// each a system call and a task switch.
constexpr std::chrono::microseconds CAwakeWait{20};

// Tells the core that this is a busy-wait loop, so that it spares the
// memory bus and its sibling thread.
inline void CpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Whether this thread may run on more than one core: its affinity where the
// system tells it (a process limited to one core of many counts as one).
bool MayUseOtherCores() noexcept
{
#ifdef __linux__
    cpu_set_t Set;
    if (sched_getaffinity(0, sizeof Set, &Set) == 0)
        return CPU_COUNT(&Set) > 1;
#endif
    return std::thread::hardware_concurrency() > 1;
}

// Watches AFlag until it is set or AUntil has passed; whether it was set.
// On a single core the thread that would set it cannot run meanwhile, so
// there it returns at once.
bool WaitAwake(const std::atomic<bool>& AFlag, std::chrono::steady_clock::time_point AUntil)
{
    static const bool GOtherCores = MayUseOtherCores();
    if (!GOtherCores)
        return AFlag.load(std::memory_order_relaxed);
    do {
        for (int I = 0; I < 64; ++I) {
            if (AFlag.load(std::memory_order_relaxed))
                return true;
            CpuRelax();
        }
    } while (std::chrono::steady_clock::now() < AUntil);
    return AFlag.load(std::memory_order_relaxed);
}

// Takes the queued requests, after waiting up to AWait for one (or without
// limit) when none is queued; UI thread only. A timed wait spends its first
// CAwakeWait awake.
TSyncRequest* TakeBatch(bool AForever, std::chrono::microseconds AWait)
{
    auto& S = Sync();
    const auto Now = std::chrono::steady_clock::now();
    const auto Until = Now + AWait;
    if (!AForever && AWait.count() > 0)
        WaitAwake(S.Pending, std::min(Until, Now + CAwakeWait));
    std::unique_lock Guard(S.Lock);
    auto Ready = [&] { return S.Head != nullptr || S.WakeRequested; };
    if (AForever)
        S.UiSignal.wait(Guard, Ready);
    else if (AWait.count() > 0)
        S.UiSignal.wait_until(Guard, Until, Ready);
    S.WakeRequested = false;
    S.Pending.store(false, std::memory_order_relaxed);
    TSyncRequest* Batch = std::exchange(S.Head, nullptr);
    S.Tail = nullptr;
    return Batch;
}

// Runs a taken batch in order, releasing each caller once its closure ran.
bool RunBatch(TSyncRequest* Batch)
{
    if (Batch == nullptr)
        return false;
    while (Batch != nullptr) {
        TSyncRequest& Request = *Batch;
        // Once Done is released the worker may return and Request go out of
        // scope.
        Batch = Request.Next;
        ++GHandOverDepth;
        try {
            (*Request.Proc)();
        } catch (...) {
            Request.Error = std::current_exception();
        }
        --GHandOverDepth;
        if (Request.Posted)
            delete static_cast<TPostedRequest*>(&Request);
        else
            Request.Done.Release();
    }
    return true;
}

}  // namespace

bool TThread::CheckSynchronize(std::uint32_t ATimeOut)
{
    if (!IsMainThread())
        throw std::logic_error("TThread::CheckSynchronize called off the UI thread");
    return RunBatch(TakeBatch(ATimeOut == INFINITE, std::chrono::milliseconds(ATimeOut == INFINITE ? 0 : ATimeOut)));
}

bool TThread::CheckSynchronizeFor(std::chrono::microseconds AWait)
{
    if (!IsMainThread())
        throw std::logic_error("TThread::CheckSynchronizeFor called off the UI thread");
    return RunBatch(TakeBatch(false, AWait));
}

void TThread::SetWakeMainThreadHook(std::function<void()> AHook)
{
    auto& S = Sync();
    THook Hook = AHook ? std::make_shared<const std::function<void()>>(std::move(AHook)) : nullptr;
    std::lock_guard Guard(S.Lock);
    S.WakeHook.swap(Hook);
}

void TThread::WakeMainThread()
{
    auto& S = Sync();
    {
        std::lock_guard Guard(S.Lock);
        S.WakeRequested = true;
        S.Pending.store(true, std::memory_order_relaxed);
    }
    S.UiSignal.notify_all();
}

bool TThread::InHandOver() noexcept
{
    return GHandOverDepth > 0;
}

bool TThread::IsMainThread() noexcept
{
    return std::this_thread::get_id() == Sync().MainThread.load(std::memory_order_relaxed);
}

void TThread::SetMainThread(std::thread::id AThread) noexcept
{
    Sync().MainThread.store(AThread, std::memory_order_relaxed);
}

}  // namespace plat
