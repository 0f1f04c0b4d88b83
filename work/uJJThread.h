// TJJThread, a worker that processes units one after another, and
// TJJThreadList, the list that owns the workers.
//
// A started worker cycles on its own thread: it raises jsGetData (the handler
// fills JJApple and ForceErr), works (the sum, then WorkMs of blocking wait,
// as a job that waits for a disk or a server would), raises jsFinished, jsErr
// or jsNoData, pauses up to PauseMs (cut short by its stop flag) and posts the
// next cycle. A cycle that finds the stop flag set ends, and the worker parks
// until the next StartThread. OnJJStatus runs on the worker thread; handlers
// shared by several workers must serialise themselves. OnJJStatus is assigned
// before the first StartThread and not changed while the worker cycles.
//
// The list creates workers through plat::New and frees them from the last to
// the first, each free stopping, waking and joining the thread.
#pragma once

#include <cstdint>

#include "lists/uSimpleList.h"
#include "platform/Method.h"
#include "threads/uSimpleThread.h"
#include "work/uJJApple.h"

enum class TJJStatus : std::uint8_t { jsGetData, jsFinished, jsErr, jsNoData, jsStoped };

// The designed pause between a worker's cycles.
inline constexpr std::uint32_t CJJPauseMs = 100;

class TJJThread;
using TOnJJStatus = plat::TMethod<void(TJJThread* Sender, TJJStatus AStatus)>;

class TJJThread : public TSimpleThread {
public:
    TJJThread() : TSimpleThread(false) {}

    // Clears the stop flag and posts the first cycle.
    void StartThread() override;

    // Written by the OnJJStatus handler during jsGetData, on this worker's own
    // thread, and read by the worker right afterwards.
    TOnJJStatus OnJJStatus;
    TJJApple* JJApple = nullptr;   // not owned
    bool ForceErr = false;
    std::int32_t Index = 0;        // position in the owning list
    // The pause between cycles; set before the first StartThread.
    std::uint32_t PauseMs = CJJPauseMs;
    // How long the work on a unit blocks after the sum, cut short by the stop
    // flag like the pause; 0, the designed value, adds nothing. Set before
    // the first StartThread.
    std::uint32_t WorkMs = 0;

    // 1 + 2 + ... + AParam in 32-bit arithmetic that wraps; 0 for AParam <= 0.
    static std::int32_t SumTo(std::int32_t AParam);

private:
    void WorkJJ();
    void DoWorkJJ();
    void DoOnJJStatus(TJJStatus AStatus);
};

class TJJThreadList : public TClassSimpleList<TJJThread> {
public:
    // Grows the list to ACount workers, setting each new worker's Index to
    // its position. Never removes workers.
    void Init(std::int32_t ACount);
    // StartThread on every worker in list order, without taking the lock.
    void StartWork();
};
