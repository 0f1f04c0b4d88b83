#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "Child.h"
#include "RunCheck.h"
#include "TestUtil.h"
#include "console/uJJConsole.h"

using namespace testutil;

namespace {

const std::string CConsole = JJ_CONSOLE_PATH;
// 128 + SIGPIPE on every platform, as documented.
constexpr int CExitOutputClosed = 141;

TEST(ConsoleArgs, GoodArguments)
{
    struct TCase {
        std::vector<std::string> Args;
        std::int32_t Runs;
        bool Help, Version;
    };
    const TCase Cases[] = {
        {{}, 1, false, false},
        {{"--runs", "3"}, 3, false, false},
        {{"--runs=2"}, 2, false, false},
        {{"--runs", "2147483647"}, 2147483647, false, false},
        {{"--help"}, 1, true, false},
        {{"-h"}, 1, true, false},
        {{"--version"}, 1, false, true},
    };
    for (const auto& C : Cases) {
        std::string Error;
        const auto O = ParseConsoleArgs(C.Args, Error);
        ASSERT_TRUE(O) << Error;
        EXPECT_EQ(O->Runs, C.Runs);
        EXPECT_EQ(O->Help, C.Help);
        EXPECT_EQ(O->Version, C.Version);
    }
}

const std::vector<std::vector<std::string>> CBadArgs = {
    {"--runs", "0"}, {"--runs", "-1"}, {"--runs", "x"}, {"--runs", "3x"}, {"--runs", ""},
    {"--runs", "2147483648"}, {"--runs"}, {"--runs="}, {"--bogus"}, {"3"},
};

TEST(ConsoleArgs, BadArgumentsNameTheProblem)
{
    for (const auto& Args : CBadArgs) {
        std::string Error;
        EXPECT_FALSE(ParseConsoleArgs(Args, Error)) << Args[0];
        EXPECT_FALSE(Error.empty());
        EXPECT_EQ(Error.find('\n'), std::string::npos);
    }
}

auto Deadline()
{
    return TClock::now() + std::chrono::seconds(60);
}

TEST(Console, BadArgumentsExitTwoWithOneStderrLine)
{
    for (const auto& Args : CBadArgs) {
        TChild C(CConsole, Args);
        std::vector<std::string> Out;
        EXPECT_TRUE(C.ReadAllLines(Out, Deadline()));
        const auto Status = C.Wait(Deadline());
        ASSERT_TRUE(Status) << "hung on " << Args[0];
        EXPECT_TRUE(ExitedNormally(*Status));
        EXPECT_EQ(ExitCode(*Status), 2);
        EXPECT_TRUE(Out.empty());
        const auto& Err = C.Stderr();
        EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    }
}

TEST(Console, HelpAndVersion)
{
    for (const char* Arg : {"--help", "--version"}) {
        TChild C(CConsole, {Arg});
        std::vector<std::string> Out;
        EXPECT_TRUE(C.ReadAllLines(Out, Deadline()));
        const auto Status = C.Wait(Deadline());
        ASSERT_TRUE(Status);
        EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 0) << Arg;
        ASSERT_FALSE(Out.empty());
        EXPECT_NE(Out[0].find(std::string(Arg) == "--help" ? "usage:" : "1.0"), std::string::npos);
        EXPECT_EQ(C.Stderr(), "");
    }
}

TEST(Console, RunsPrintExactlyTheWindowLines)
{
    TChild C(CConsole, {"--runs", "2"});
    std::vector<std::string> Out;
    ASSERT_TRUE(C.ReadAllLines(Out, Deadline()));
    const auto Status = C.Wait(Deadline());
    ASSERT_TRUE(Status);
    EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 0);
    EXPECT_EQ(C.Stderr(), "");
    std::vector<std::string> Tail;
    const auto Runs = runcheck::SplitRuns(Out, &Tail);
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_TRUE(Tail.empty()) << "output after the last run: " << Tail.front();
    for (const auto& R : Runs)
        EXPECT_TRUE(runcheck::CheckRun(R));
}

struct TStop {
    int Signal;
    int Status;
};
#ifdef _WIN32
// The only stop one process can send another is Ctrl+Break (see
// TChild::Signal); close, logoff and shutdown (143) come from the system.
const TStop CStops[] = {{SIGINT, 130}};
#else
const TStop CStops[] = {{SIGINT, 130}, {SIGTERM, 143}};
#endif

// A child that took the stop ends within a pause and a hand-over; one that
// is still printing this long after it was never told.
constexpr auto CReactionGuard = std::chrono::seconds(10);

TEST(Console, SignalsStopAndJoinWithTheirExitCodes)
{
    for (const auto& Stop : CStops) {
        TChild C(CConsole, {"--runs", "1000"});
        for (int I = 0; I < 20; ++I)
            ASSERT_TRUE(C.ReadLine(Deadline())) << "line " << I;
        const bool Sent = C.Signal(Stop.Signal);
#ifdef _WIN32
        if (!Sent)
            GTEST_SKIP() << "GenerateConsoleCtrlEvent could not send Ctrl+Break: this test "
                            "process has no console to share with the child (a Wine program "
                            "started without a terminal has none)";
#else
        ASSERT_TRUE(Sent);
#endif
        std::vector<std::string> Out;
        if (UnderWine() && !C.ReadAllLines(Out, TClock::now() + CReactionGuard))
            GTEST_SKIP() << "Wine accepted the Ctrl+Break but did not deliver it: the child "
                            "was still running " << CReactionGuard.count() << " s later";
        EXPECT_TRUE(C.ReadAllLines(Out, Deadline()));
        const auto Status = C.Wait(Deadline());
        ASSERT_TRUE(Status) << "no exit after signal " << Stop.Signal;
        ASSERT_TRUE(ExitedNormally(*Status)) << "killed by signal " << KilledBy(*Status);
        EXPECT_EQ(ExitCode(*Status), Stop.Status);
        EXPECT_EQ(C.Stderr(), "");
        for (const auto& L : Out)
            EXPECT_NE(L, runcheck::CDone) << "a whole run passed after the signal";
    }
}

TEST(Console, ClosedStdoutEndsItCleanly)
{
    TChild C(CConsole, {"--runs", "5"});
    for (int I = 0; I < 3; ++I)
        ASSERT_TRUE(C.ReadLine(Deadline()));
    C.CloseOut();
    const auto Status = C.Wait(Deadline());
    ASSERT_TRUE(Status) << "no exit after stdout closed";
    ASSERT_TRUE(ExitedNormally(*Status)) << "killed by signal " << KilledBy(*Status);
    EXPECT_EQ(ExitCode(*Status), CExitOutputClosed);
    EXPECT_EQ(C.Stderr(), "");
}

}  // namespace
