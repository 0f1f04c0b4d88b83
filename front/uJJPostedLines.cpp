#include "front/uJJPostedLines.h"

#include <chrono>
#include <utility>

#include "platform/Thread.h"
#include "work/uJJObserver.h"

const char* HandOverName(TJJHandOverMode AMode) noexcept
{
    return AMode == TJJHandOverMode::hmPosted ? "posted" : "blocking";
}

std::optional<TJJHandOverMode> HandOverFromName(const std::string& AName)
{
    if (AName == "blocking")
        return TJJHandOverMode::hmBlocking;
    if (AName == "posted")
        return TJJHandOverMode::hmPosted;
    return std::nullopt;
}

struct TJJPostedLines::TState {
    mutable std::mutex Lock;
    std::condition_variable Room;   // a line was taken, or the queue closed
    // Guarded by Lock.
    std::deque<TShow> Lines;
    bool WakeQueued = false;        // a Wake is on its way to the UI thread
    bool Closed = false;
    std::size_t Peak = 0;
    std::int64_t RoomWaits = 0;
    std::exception_ptr Pending;     // from a shown line, for the next poster
};

TJJPostedLines::TJJPostedLines(std::size_t ABound)
    : FBound(ABound > 0 ? ABound : 1), FState(std::make_shared<TState>())
{
}

TJJPostedLines::~TJJPostedLines()
{
    Close();
}

void TJJPostedLines::Post(TShow AShow, TJJObserver* AObserver)
{
    if (plat::TThread::IsMainThread()) {
        // Nobody to wait for: the older lines, then this one, at once.
        TakeAll();
        ThrowPending();
        AShow();
        return;
    }
    TState& S = *FState;
    bool Wake = false;
    {
        std::unique_lock Guard(S.Lock);
        if (S.Pending)
            std::rethrow_exception(std::exchange(S.Pending, nullptr));
        if (S.Lines.size() >= FBound && !S.Closed) {
            ++S.RoomWaits;
            // Announced as the holding worker's, as its hand-overs are.
            TJJObserver* const Observer = tJJHolder.Owner != nullptr ? AObserver : nullptr;
            const std::int32_t Worker = tJJHolder.Worker;
            if (Observer != nullptr) {
                Guard.unlock();
                Observer->RoomWaitBegin(Worker);
                Guard.lock();
            }
            S.Room.wait(Guard, [&] { return S.Lines.size() < FBound || S.Closed; });
            if (Observer != nullptr) {
                Guard.unlock();
                Observer->RoomWaitEnd(Worker);
                Guard.lock();
            }
        }
        if (S.Closed)
            return;
        S.Lines.push_back(std::move(AShow));
        if (S.Lines.size() > S.Peak)
            S.Peak = S.Lines.size();
        Wake = !std::exchange(S.WakeQueued, true);
    }
    if (Wake)
        plat::TThread::Queue([State = FState] { TJJPostedLines::Wake(State); });
}

std::size_t TJJPostedLines::Show(TState& AState, std::size_t AAtMost, bool ASliced)
{
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(CWakeSliceMs);
    std::size_t Shown = 0;
    while (Shown < AAtMost && (!ASliced || Shown == 0 || std::chrono::steady_clock::now() < Until)) {
        TShow Line;
        {
            std::lock_guard Guard(AState.Lock);
            if (AState.Closed || AState.Lines.empty())
                break;
            Line = std::move(AState.Lines.front());
            AState.Lines.pop_front();
        }
        // Room for a waiting worker as soon as the line has left the queue.
        AState.Room.notify_all();
        try {
            Line();
        } catch (...) {
            std::lock_guard Guard(AState.Lock);
            if (!AState.Pending)
                AState.Pending = std::current_exception();
        }
        ++Shown;
    }
    return Shown;
}

void TJJPostedLines::Wake(const std::shared_ptr<TState>& AState)
{
    std::size_t Batch = 0;
    {
        std::lock_guard Guard(AState->Lock);
        Batch = AState->Lines.size();
    }
    Show(*AState, Batch, true);
    bool Again = false;
    {
        std::lock_guard Guard(AState->Lock);
        // Lines queued while this batch was shown get a wake of their own,
        // so the UI thread's event loop gets its turn in between.
        Again = !AState->Closed && !AState->Lines.empty();
        AState->WakeQueued = Again;
    }
    if (Again)
        plat::TThread::Queue([AState] { TJJPostedLines::Wake(AState); });
}

std::size_t TJJPostedLines::TakeAll()
{
    // A wake already queued stays queued and finds less to do.
    return Show(*FState, static_cast<std::size_t>(-1), false);
}

void TJJPostedLines::ThrowPending()
{
    std::exception_ptr Error;
    {
        std::lock_guard Guard(FState->Lock);
        Error = std::exchange(FState->Pending, nullptr);
    }
    if (Error)
        std::rethrow_exception(Error);
}

void TJJPostedLines::Close()
{
    {
        std::lock_guard Guard(FState->Lock);
        FState->Closed = true;
        FState->Lines.clear();
    }
    FState->Room.notify_all();
}

std::size_t TJJPostedLines::Queued() const
{
    std::lock_guard Guard(FState->Lock);
    return FState->Lines.size();
}

std::size_t TJJPostedLines::Peak() const
{
    std::lock_guard Guard(FState->Lock);
    return FState->Peak;
}

std::int64_t TJJPostedLines::RoomWaits() const
{
    std::lock_guard Guard(FState->Lock);
    return FState->RoomWaits;
}
