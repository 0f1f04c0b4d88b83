#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Child.h"
#include "RunCheck.h"
#include "TestUtil.h"
#include "console/uJJConsole.h"
#include "version/Version.h"

using namespace testutil;

namespace {

const std::string CConsole = JJ_CONSOLE_PATH;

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

// The manual page documents exactly the options the usage text lists.
TEST(ConsoleManPage, NamesEveryOptionOfTheUsageAndNoOther)
{
    std::ifstream File(JJ_MAN_PAGE);
    ASSERT_TRUE(File) << JJ_MAN_PAGE;
    const std::string Page((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    // Options as a reader sees them: roff writes "\-\-runs" for "--runs".
    const auto Options = [](const std::string& AText) {
        std::string Plain;
        for (std::size_t I = 0; I < AText.size(); ++I)
            if (AText[I] != '\\' || I + 1 == AText.size() || AText[I + 1] != '-')
                Plain += AText[I];
        std::set<std::string> Found;
        const std::regex Option("(^|[^-\\w])(--?[a-z][a-z-]*)");
        for (auto It = std::sregex_iterator(Plain.begin(), Plain.end(), Option); It != std::sregex_iterator(); ++It)
            Found.insert((*It)[2]);
        return Found;
    };
    const auto InUsage = Options(ConsoleUsage("jjdemo-console"));
    EXPECT_EQ(InUsage, (std::set<std::string>{"--runs", "--help", "-h", "--version"}));
    EXPECT_EQ(Options(Page), InUsage);
    // So do the exit codes of the signals.
    for (const char* Code : {"130", "143"})
        EXPECT_NE(Page.find(Code), std::string::npos) << Code;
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
        EXPECT_TRUE(WIFEXITED(*Status));
        EXPECT_EQ(WEXITSTATUS(*Status), 2);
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
        EXPECT_TRUE(WIFEXITED(*Status) && WEXITSTATUS(*Status) == 0) << Arg;
        ASSERT_FALSE(Out.empty());
        if (std::string(Arg) == "--help")
            EXPECT_EQ(Out[0].rfind("usage:", 0), 0u) << Out[0];
        else
            EXPECT_EQ(Out, std::vector<std::string>{std::string("jjdemo-console ") + jjversion::CVersion});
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
    EXPECT_TRUE(WIFEXITED(*Status) && WEXITSTATUS(*Status) == 0);
    EXPECT_EQ(C.Stderr(), "");
    std::vector<std::string> Tail;
    const auto Runs = runcheck::SplitRuns(Out, &Tail);
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_TRUE(Tail.empty()) << "output after the last run: " << Tail.front();
    for (const auto& R : Runs)
        EXPECT_TRUE(runcheck::CheckRun(R));
}

TEST(Console, SignalsStopAndJoinWithTheirExitCodes)
{
    for (const int Signal : {SIGINT, SIGTERM}) {
        TChild C(CConsole, {"--runs", "5"});
        for (int I = 0; I < 20; ++I)
            ASSERT_TRUE(C.ReadLine(Deadline())) << "line " << I;
        C.Signal(Signal);
        std::vector<std::string> Out;
        EXPECT_TRUE(C.ReadAllLines(Out, Deadline()));
        const auto Status = C.Wait(Deadline());
        ASSERT_TRUE(Status) << "no exit after signal " << Signal;
        ASSERT_TRUE(WIFEXITED(*Status)) << "killed by signal " << WTERMSIG(*Status);
        EXPECT_EQ(WEXITSTATUS(*Status), 128 + Signal);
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
    ASSERT_TRUE(WIFEXITED(*Status)) << "killed by signal " << WTERMSIG(*Status);
    EXPECT_EQ(WEXITSTATUS(*Status), 128 + SIGPIPE);
    EXPECT_EQ(C.Stderr(), "");
}

}  // namespace
