// TSimpleThread's body on Windows, where AllowedActiveX makes the thread a
// COM apartment for as long as the body runs.
#include "threads/uSimpleThread.h"

// After the project's headers: <objbase.h> brings the Windows headers, whose
// INFINITE macro would rewrite the constant platform/Event.h declares.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>

#include "platform/Finally.h"

void TSimpleThread::Execute()
{
    if (!FAllowedActiveX) {
        DoExecute();
        return;
    }
    // The result is not looked at: this is the thread's first call, so it
    // cannot meet an apartment of another kind, and the body runs either way.
    CoInitialize(nullptr);
    const auto Uninitialize = plat::Finally([] { CoUninitialize(); });
    DoExecute();
}
