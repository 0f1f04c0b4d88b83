/*
 * Checks that a line given to either public entry of TSimpleBase passes through the virtual
 * DoOnMsg and on to the OnMsg handler, if one is assigned. The parameterized tests run once per
 * entry and call it through a member pointer. A recorder serves as the handler at the far end,
 * while two subclasses override DoOnMsg to swallow or decorate the line. The last two tests chain
 * one event into another and let a handler throw.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Method.h"
#include "platform/Object.h"
#include "threads/uSimpleThread.h"
#include "work/uSimpleBase.h"

namespace {

// Both public ways into the object; each must end up in DoOnMsg.
struct TEntry {
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* Name;
    void (TSimpleBase::*Emit)(const std::string&);
};

// Names the entry, so the listed test parameters do not depend on addresses.
void PrintTo(const TEntry& AEntry, std::ostream* AOut)
{
    *AOut << AEntry.Name;
}

const TEntry CEntries[] = {
    {"DispMsg", &TSimpleBase::DispMsg},
    {"OnDispMsgTing", &TSimpleBase::OnDispMsgTing},
};

// Non-ASCII text, an empty line and trailing spaces: dropping, trimming or re-encoding a line
// would fail the comparison.
const std::vector<std::string> CLines = {"第1行", "", "line three with  spaces ", "全部工作完成!"};

// Keeps every line it is handed, and the thread that handed it.
struct TRecorder {
    std::vector<std::string> Lines;
    std::vector<std::thread::id> Threads;
    void operator()(const std::string& AMsg)
    {
        Lines.push_back(AMsg);
        Threads.push_back(std::this_thread::get_id());
    }
};

// Redirects all output into its own list instead of OnMsg.
class TCapturingBase : public TSimpleBase {
public:
    std::vector<std::string> Captured;

protected:
    void DoOnMsg(const std::string& AMsg) override { Captured.push_back(AMsg); }
};

// Decorates every line and passes it on to OnMsg.
class TPrefixingBase : public TSimpleBase {
protected:
    // The qualified call matters: an unqualified DoOnMsg would call this override again without
    // end.
    void DoOnMsg(const std::string& AMsg) override { TSimpleBase::DoOnMsg("[jj] " + AMsg); }
};

class SimpleBaseEntry : public testing::TestWithParam<TEntry> {
protected:
    static void EmitAll(TSimpleBase& ABase)
    {
        for (const auto& Line : CLines)
            (ABase.*GetParam().Emit)(Line);
    }
};

TEST_P(SimpleBaseEntry, UnassignedOnMsgDoesNothing)
{
    auto Base = plat::New<TSimpleBase>();
    EXPECT_FALSE(Base->OnMsg);
    EXPECT_NO_THROW(EmitAll(*Base));
}

TEST_P(SimpleBaseEntry, AssignedOnMsgGetsEveryLineInOrderOnTheCallersThread)
{
    auto Base = plat::New<TSimpleBase>();
    TRecorder Recorder;
    Base->OnMsg = plat::BindCallable(Recorder);

    std::thread Worker([&] { EmitAll(*Base); });
    // Read before the join, since a joined std::thread no longer has its thread's id.
    const auto WorkerId = Worker.get_id();
    Worker.join();

    EXPECT_EQ(Recorder.Lines, CLines);
    // Without this, an empty Threads would pass the loop below unchecked.
    ASSERT_EQ(Recorder.Threads.size(), CLines.size());
    for (const auto& Id : Recorder.Threads)
        EXPECT_EQ(Id, WorkerId);
}

TEST_P(SimpleBaseEntry, OverriddenDoOnMsgSeesEveryLine)
{
    auto Base = plat::New<TCapturingBase>();
    TRecorder Recorder;
    // Assigned so that an empty recorder proves the override kept the lines from it.
    Base->OnMsg = plat::BindCallable(Recorder);

    EmitAll(*Base);

    EXPECT_EQ(Base->Captured, CLines);
    EXPECT_TRUE(Recorder.Lines.empty()) << "the override replaces the call to OnMsg";
}

TEST_P(SimpleBaseEntry, DecoratingOverrideReachesOnMsg)
{
    auto Base = plat::New<TPrefixingBase>();
    TRecorder Recorder;
    Base->OnMsg = plat::BindCallable(Recorder);

    (Base.get()->*GetParam().Emit)("x");

    // Exactly one prefix: "x" went through the override once.
    EXPECT_EQ(Recorder.Lines, std::vector<std::string>{"[jj] x"});
}

INSTANTIATE_TEST_SUITE_P(Entries, SimpleBaseEntry, testing::ValuesIn(CEntries),
                         [](const testing::TestParamInfo<TEntry>& AInfo) { return std::string(AInfo.param.Name); });

TEST(SimpleBase, RelaysAnotherObjectsTextMessageEvent)
{
    auto Base = plat::New<TSimpleBase>();
    TRecorder Recorder;
    Base->OnMsg = plat::BindCallable(Recorder);

    // Bound to a raw pointer, so Base must outlive both Source and Forwarded.
    TOnStatusMsg Source = plat::Bind<&TSimpleBase::OnDispMsgTing>(Base.get());
    Source("from a worker");
    // The two event types are one: a handler of either kind fits the other.
    TOnMsg Forwarded = Source;
    Forwarded("again");

    EXPECT_EQ(Recorder.Lines, (std::vector<std::string>{"from a worker", "again"}));
}

TEST(SimpleBase, ExceptionFromOnMsgReachesTheEmitter)
{
    auto Base = plat::New<TSimpleBase>();
    auto Throwing = [](const std::string& AMsg) { throw std::runtime_error(AMsg); };
    Base->OnMsg = plat::BindCallable(Throwing);

    EXPECT_THROW(Base->DispMsg("boom"), std::runtime_error);
    EXPECT_THROW(Base->OnDispMsgTing("boom"), std::runtime_error);
}

}  // namespace
