#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Child.h"
#include "RunCheck.h"
#include "TestUtil.h"
#include "console/uJJConsole.h"
#include "platform/Method.h"

using namespace testutil;

// Friend of TJJConsole: reaches its coordinator to plug a failing sink in.
class TJJConsoleTest {
public:
    static TJJMgt& Mgt(TJJConsole& AConsole) { return *AConsole.FJJMgt; }
    static void ThreadDispMsg(TJJConsole& AConsole, const std::string& AMsg)
    {
        AConsole.ThreadDispMsg(AMsg);
    }
};

namespace {

const std::string CConsole = JJ_CONSOLE_PATH;

std::vector<std::string> ReadLines(std::FILE* AFile)
{
    std::rewind(AFile);
    std::vector<std::string> Result;
    std::string Line;
    for (int C; (C = std::fgetc(AFile)) != EOF;) {
        if (C == '\n') {
            Result.push_back(Line);
            Line.clear();
        } else {
            Line.push_back(static_cast<char>(C));
        }
    }
    if (!Line.empty())
        Result.push_back(Line + "<no newline>");
    return Result;
}

// A run that ends with mtErr ends Run at once with one line on the error
// stream; main turns RunFailed into exit status 1.
TEST(ConsoleRun, RunEndingWithAnErrorStopsWithOneErrorLine)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> Out(std::tmpfile(), &std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> Err(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(Out && Err);
    TJJConsole Console(Out.get(), Err.get());
    auto Sink = [&](const std::string& ALine) {
        if (ALine == runcheck::CDone)
            throw std::runtime_error("disk full");
        TJJConsoleTest::ThreadDispMsg(Console, ALine);
    };
    TJJConsoleTest::Mgt(Console).OnMsg = plat::BindCallable(Sink);
    TJJConsole::TEnd End = TJJConsole::TEnd::Completed;
    {
        TWatchdog Guard("a console run that ends with an error");
        End = Console.Run(3);
    }
    EXPECT_EQ(End, TJJConsole::TEnd::RunFailed);
    EXPECT_EQ(ReadLines(Err.get()), std::vector<std::string>{"jjdemo-console: 运行出错中止:disk full"});
    const auto Lines = ReadLines(Out.get());
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), runcheck::CDone), 0);
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), runcheck::CDashes), 100) << "only the first run";
}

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
