// TJJPostedLines: the posted hand-over of lines to the UI thread, the what-if
// beside the designed blocking one (TJJFrontEnd::HandOver, one Synchronize per
// line). A worker queues the closure that shows its line and goes on; the UI
// thread is woken once per batch (plat::TThread::Queue) and shows every line
// queued at that wake, oldest first; should that take longer than
// CWakeSliceMs (a slow UI thread), it leaves the rest to a wake queued behind
// whatever else waits, so the UI thread's loop still gets its turn (to
// paint, to notice a stop).
//
// Order: a worker posts while it holds the coordinator's lock, as it would
// hand the line over, so the queue holds the lines in the order a blocking run
// would show them for the same events.
//
// Bound: at most CMaxQueued lines wait at any time. A worker that finds the
// queue full waits, still holding the coordinator's lock (so the order
// stands), until the UI thread has taken one; the observer hears of that wait
// (TJJObserver::RoomWaitBegin/End). Memory stays bounded however slow the UI
// thread is; the workers then go at its pace, as in a blocking run.
//
// Threads: Post on any thread (on the UI thread it shows what waits and its
// own line at once, since nobody else would take them); TakeAll,
// Close and destruction on the UI thread (the one that serves
// plat::TThread::Synchronize). The queue and its counters are guarded by
// TState::Lock; the UI thread is the only one that runs the shown closures.
// Failures: a closure that throws on the UI thread is skipped (its line is not
// shown, the later ones are) and its exception is thrown to the next worker
// that posts, or from ThrowPending, so a failing sink still ends a handler as
// it does in a blocking run, one line later.
// Lifetime: the wake queued on the UI thread shares the state, so it may run
// after the owner is gone; after Close it shows nothing and drops what waits.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TJJObserver;

// How a front end hands a worker's line to the UI thread.
enum class TJJHandOverMode : std::uint8_t {
    hmBlocking,   // designed: the worker waits until the UI thread has shown it
    hmPosted,     // the worker queues it and goes on (TJJPostedLines)
};

// "blocking", "posted".
const char* HandOverName(TJJHandOverMode AMode) noexcept;
// The mode a name stands for, or nothing.
std::optional<TJJHandOverMode> HandOverFromName(const std::string& AName);

class TJJPostedLines {
public:
    using TShow = std::function<void()>;

    // 256 lines: a wake shows at most this many, which the window appends to
    // its log in a few milliseconds, so its event loop still paints every
    // frame while the workers outrun it; and they hold some 50 KB (a line is
    // about 100 bytes, its closure as much again), whatever the UI thread
    // does. A designed run sends some 330 lines in 10 s: with a UI thread
    // that keeps up, no worker ever waits for room.
    static constexpr std::size_t CMaxQueued = 256;
    // A wake's share of the UI thread: a frame or so.
    static constexpr std::int64_t CWakeSliceMs = 20;

    explicit TJJPostedLines(std::size_t ABound = CMaxQueued);
    ~TJJPostedLines();
    TJJPostedLines(const TJJPostedLines&) = delete;
    TJJPostedLines& operator=(const TJJPostedLines&) = delete;

    // Worker: queues AShow, waiting for room first if the queue is full
    // (AObserver, when not null, hears of that wait for the worker that
    // holds its coordinator's lock on this thread). Throws, without queuing,
    // the exception a shown line left pending.
    void Post(TShow AShow, TJJObserver* AObserver);
    // UI thread: shows every line queued now and those queued meanwhile
    // (for the hand-overs that must come after them: a run's end, a fault,
    // and the lines left when a host's workers are joined). Returns how many.
    std::size_t TakeAll();
    // UI thread: throws the exception a shown line left, if any, once.
    void ThrowPending();
    // UI thread: nothing more is shown; what waits is dropped.
    void Close();

    std::size_t Bound() const noexcept { return FBound; }
    // Any thread: lines waiting now; the most that ever waited at once; how
    // often a worker found the queue full.
    std::size_t Queued() const;
    std::size_t Peak() const;
    std::int64_t RoomWaits() const;

private:
    struct TState;
    // The wake's body: shows the lines queued when it runs, then queues the
    // next wake if more came meanwhile.
    static void Wake(const std::shared_ptr<TState>& AState);
    // At most AAtMost lines; ASliced: and no more after CWakeSliceMs.
    static std::size_t Show(TState& AState, std::size_t AAtMost, bool ASliced);

    const std::size_t FBound;
    const std::shared_ptr<TState> FState;
};
