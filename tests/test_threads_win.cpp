// TSimpleThread's AllowedActiveX on Windows (under Wine in scripts/test-windows):
// whether a procedure posted to the worker finds COM initialised on its
// thread, and whether the body leaves it uninitialised on its way out.
#include <gtest/gtest.h>

#include <atomic>

#include "TestUtil.h"
#include "platform/Event.h"
#include "platform/Finally.h"
#include "threads/uSimpleThread.h"

// After the project's headers, whose INFINITE constant the Windows headers'
// macro would rewrite.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>

using namespace testutil;

namespace {

// Initialises COM on the calling thread as CoInitialize does (a
// single-threaded apartment) and balances it at once: S_FALSE says COM was
// initialised there already, S_OK that it was not.
HRESULT ProbeCom()
{
    const HRESULT Result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(Result))
        CoUninitialize();
    return Result;
}

// Probes COM on its own thread once more when TSimpleThread's body has
// returned or thrown.
class TComProbeThread : public TSimpleThread {
public:
    TComProbeThread(bool AAllowedActiveX, std::atomic<HRESULT>& AAfterBody)
        : TSimpleThread(AAllowedActiveX), FAfterBody(AAfterBody)
    {
    }

protected:
    void Execute() override
    {
        const auto Probe = plat::Finally([this] { FAfterBody = ProbeCom(); });
        TSimpleThread::Execute();
    }

private:
    std::atomic<HRESULT>& FAfterBody;
};

TEST(SimpleThread, AllowedActiveXMakesTheWholeBodyACOMApartment)
{
    struct TCase {
        const char* What;
        bool AllowedActiveX;
        bool Throw;   // the procedure throws what ends the body instead of it being freed
        HRESULT InProc;
    };
    const TCase Cases[] = {
        {"allowed, freed", true, false, S_FALSE},
        {"allowed, body ended by an exception", true, true, S_FALSE},
        {"not allowed", false, false, S_OK},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        std::atomic<HRESULT> InProc{E_PENDING}, AfterBody{E_PENDING};
        plat::TEvent Ran;
        auto T = plat::New<TComProbeThread>(C.AllowedActiveX, AfterBody);
        EXPECT_EQ(T->AllowedActiveX(), C.AllowedActiveX);
        T->ExeProcInThread(TSimpleThread::TAnonymousProc([&InProc, &Ran, Throw = C.Throw] {
            InProc = ProbeCom();
            Ran.SetEvent();
            if (Throw)
                throw 42;   // not a std::exception: it leaves the body
        }));
        ASSERT_EQ(Ran.WaitFor(CHangGuardMs), plat::TWaitResult::wrSignaled);
        if (C.Throw) {
            ASSERT_TRUE(WaitUntil([&] { return T->Finished(); }));
        }
        RunGuarded([&] { T.reset(); }, "freeing the worker");
        EXPECT_EQ(InProc.load(), C.InProc) << "CoInitializeEx in a posted procedure";
        EXPECT_EQ(AfterBody.load(), S_OK) << "COM still initialised after the body";
    }
}

}  // namespace
