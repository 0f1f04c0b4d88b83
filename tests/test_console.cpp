#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "Child.h"
#include "HandOverUnderTest.h"
#include "RunCheck.h"
#include "Scratch.h"
#include "TestUtil.h"
#include "TraceCheck.h"
#include "console/uJJConsole.h"
#include "front/uJJOptions.h"
#include "platform/Method.h"
#include "version/Version.h"

using namespace testutil;
namespace fs = std::filesystem;

namespace {

// Opens the console's seams: its coordinator, to plug a failing sink in
// before its own front end.
class TTestConsole : public TJJConsole {
public:
    using TJJConsole::FrontEnd;
    using TJJConsole::Mgt;
    // With the hand-over under test (HandOverUnderTest.h).
    TTestConsole(std::FILE* AOut, std::FILE* AErr)
        : TJJConsole(AOut, AErr, {}, false, {}, {}, false, HandOverUnderTest())
    {
    }
};

// The program's arguments, with the hand-over under test when it is not the
// designed one.
std::vector<std::string> WithHandOver(std::vector<std::string> AArgs)
{
    if (HandOverUnderTest() != TJJHandOverMode::hmBlocking) {
        AArgs.push_back("--handover");
        AArgs.push_back(HandOverName(HandOverUnderTest()));
    }
    return AArgs;
}

const std::string CConsole = JJ_CONSOLE_PATH;
// 128 + SIGPIPE on every platform, as documented.
constexpr int CExitOutputClosed = 141;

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
    TTestConsole Console(Out.get(), Err.get());
    auto Sink = [&](const std::string& ALine) {
        if (ALine == CAllDoneLine)
            throw std::runtime_error("disk full");
        Console.FrontEnd().ThreadDispMsg(ALine);
    };
    Console.Mgt().OnMsg = plat::BindCallable(Sink);
    TJJConsole::TEnd End = TJJConsole::TEnd::Completed;
    {
        TWatchdog Guard("a console run that ends with an error");
        End = Console.Run(3);
    }
    EXPECT_EQ(End, TJJConsole::TEnd::RunFailed);
    // The run's end, and the worker's own report of the exception that
    // left its cycle, in the order the UI thread took them.
    auto ErrLines = ReadLines(Err.get());
    std::sort(ErrLines.begin(), ErrLines.end());
    ASSERT_EQ(ErrLines.size(), 2u) << "the abort line and one worker's report";
    EXPECT_TRUE(std::regex_match(ErrLines[0], std::regex("jjdemo-console: worker [1-5]: ClassName:TJJThread; TagID:0; "
                                                         "ErrMsg:disk full")))
        << ErrLines[0];
    EXPECT_EQ(ErrLines[1], "jjdemo-console: 运行出错中止:disk full");
    const auto Lines = ReadLines(Out.get());
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), CAllDoneLine), 0);
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), CSeparatorLine), 100) << "only the first run";
}

// A worker whose line could not be shown parks for the rest of the run; the
// others finish it. Its report is one line on the error stream, the log's
// lines stay as designed, and the runs end with that one (status 1).
TEST(ConsoleRun, WorkerFaultIsOneErrorLineAndEndsTheRuns)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> Out(std::tmpfile(), &std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> Err(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(Out && Err);
    TTestConsole Console(Out.get(), Err.get());
    int Separators = 0;   // the sink runs on the workers, one at a time under the lock
    auto Sink = [&](const std::string& ALine) {
        if (ALine == CSeparatorLine && ++Separators == 10)
            throw std::runtime_error("the window went away\r\nfor a moment");
        Console.FrontEnd().ThreadDispMsg(ALine);
    };
    Console.Mgt().OnMsg = plat::BindCallable(Sink);
    TJJConsole::TEnd End = TJJConsole::TEnd::Completed;
    {
        TWatchdog Guard("a console run in which a worker faults");
        End = Console.Run(3);
    }
    EXPECT_EQ(End, TJJConsole::TEnd::RunFailed);
    const auto ErrLines = ReadLines(Err.get());
    ASSERT_EQ(ErrLines.size(), 1u);
    EXPECT_TRUE(std::regex_match(ErrLines[0], std::regex("jjdemo-console: worker [1-5]: ClassName:TJJThread; TagID:0; "
                                                         "ErrMsg:the window went away; for a moment")))
        << ErrLines[0];
    const auto Lines = ReadLines(Out.get());
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), CAllDoneLine), 1) << "the run goes on without the worker";
    EXPECT_EQ(Lines.back(), CAllDoneLine) << "the runs end with the one the fault came in";
}

TEST(ConsoleArgs, GoodArguments)
{
    struct TCase {
        std::vector<std::string> Args;
        std::int32_t Runs;
        bool Help, Version, Stats;
        TJJMgtParams Params;
    };
    const TCase Cases[] = {
        {{}, 1, false, false, false, {5, 100, 18, 100}},
        {{"--runs", "3"}, 3, false, false, false, {}},
        {{"--runs=2"}, 2, false, false, false, {}},
        {{"--runs", "2147483647"}, 2147483647, false, false, false, {}},
        {{"--help"}, 1, true, false, false, {}},
        {{"-h"}, 1, true, false, false, {}},
        {{"--version"}, 1, false, true, false, {}},
        {{"--workers", "2", "--units=7", "--fail-every", "0", "--pause-ms", "0", "--stats"},
         1, false, false, true, {2, 7, 0, 0}},
        {{"--workers", "256", "--units", "1000000", "--fail-every", "2", "--pause-ms", "60000"},
         1, false, false, false, {256, 1'000'000, 2, 60'000}},
        // Decimal whatever the leading zeros, never octal.
        {{"--units", "010", "--runs", "010"}, 10, false, false, false, {5, 10, 18, 100}},
    };
    for (const auto& C : Cases) {
        std::string Error;
        const auto O = ParseOptions(TJJProgram::jpConsole, C.Args, Error);
        ASSERT_TRUE(O) << Error;
        EXPECT_EQ(O->Runs, C.Runs);
        EXPECT_EQ(O->Help, C.Help);
        EXPECT_EQ(O->Version, C.Version);
        EXPECT_EQ(O->Stats, C.Stats);
        EXPECT_EQ(O->Params.Workers, C.Params.Workers);
        EXPECT_EQ(O->Params.Units, C.Params.Units);
        EXPECT_EQ(O->Params.FailEvery, C.Params.FailEvery);
        EXPECT_EQ(O->Params.PauseMs, C.Params.PauseMs);
    }
    std::string Error;
    const auto Traced = ParseOptions(TJJProgram::jpConsole, {"--trace", "run.json"}, Error);
    ASSERT_TRUE(Traced) << Error;
    EXPECT_EQ(Traced->TracePath, "run.json");
}

const std::vector<std::vector<std::string>> CBadArgs = {
    {"--runs", "0"}, {"--runs", "-1"}, {"--runs", "x"}, {"--runs", "3x"}, {"--runs", ""},
    {"--runs", "2147483648"}, {"--runs"}, {"--runs="}, {"--bogus"}, {"3"},
    // Numbers that cannot make a run: no workers, absurd sizes, a failure
    // on every request, negative or huge pauses.
    {"--workers", "0"}, {"--workers", "257"}, {"--units", "0"}, {"--units", "1000000000"},
    {"--fail-every", "1"}, {"--fail-every", "-18"}, {"--pause-ms", "-5"},
    {"--pause-ms", "60001"}, {"--pause-ms", "99999999999"}, {"--workers", "five"},
    // Other bases and empty values, which once read as numbers or as 0.
    {"--units", "0x10"}, {"--fail-every", ""}, {"--pause-ms", ""}, {"--trace", ""},
    // A second value, once an error in CLI11's words; a value on a flag.
    {"--runs", "1", "--runs", "2"}, {"--stats=1"},
    // --compare picks the hand-overs itself.
    {"--compare", "--handover", "posted"}, {"--handover", "blocking", "--compare"},
};

TEST(ConsoleArgs, BadArgumentsNameTheProblem)
{
    for (const auto& Args : CBadArgs) {
        std::string Error;
        EXPECT_FALSE(ParseOptions(TJJProgram::jpConsole, Args, Error)) << Args[0];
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
    const auto InUsage = Options(Usage(TJJProgram::jpConsole, "jjdemo-console"));
    EXPECT_EQ(InUsage, (std::set<std::string>{"--runs", "--workers", "--units", "--fail-every", "--pause-ms",
                                              "--work-ms", "--ui-ms", "--handover", "--stats", "--summary", "--compare",
                                              "--trace",
                                              "--help", "-h", "--version"}));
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
        const auto End = testutil::RunToEnd(CConsole, Args);
        EXPECT_TRUE(End.OutEnded) << Args[0];
        ASSERT_TRUE(End.Status) << "hung on " << Args[0];
        EXPECT_TRUE(End.Exited(2));
        EXPECT_TRUE(End.Out.empty());
        EXPECT_EQ(std::count(End.Err.begin(), End.Err.end(), '\n'), 1) << End.Err;
    }
}

TEST(Console, HelpAndVersion)
{
    for (const char* Arg : {"--help", "--version"}) {
        const auto End = testutil::RunToEnd(CConsole, {Arg});
        EXPECT_TRUE(End.OutEnded) << Arg;
        ASSERT_TRUE(End.Status) << Arg;
        EXPECT_TRUE(End.Exited(0)) << Arg;
        const std::vector<std::string>& Out = End.Out;
        ASSERT_FALSE(Out.empty());
        if (std::string(Arg) == "--help")
            EXPECT_EQ(Out[0].rfind("usage:", 0), 0u) << Out[0];
        else
            EXPECT_EQ(Out, std::vector<std::string>{std::string("jjdemo-console ") + jjversion::CVersion});
        EXPECT_EQ(End.Err, "");
    }
}

TEST(Console, RunsPrintExactlyTheWindowLines)
{
    TChild C(CConsole, WithHandOver({"--runs", "2"}));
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

// Small numbers from the knobs: every unit finishes once, failures follow the
// period, and --stats reports the run on stderr only.
TEST(Console, KnobsShapeTheRunAndStatsGoToStderr)
{
    TChild C(CConsole, WithHandOver({"--workers", "2", "--units", "9", "--fail-every", "4", "--pause-ms", "0",
                                     "--stats", "--runs", "2"}));
    std::vector<std::string> Out;
    ASSERT_TRUE(C.ReadAllLines(Out, Deadline()));
    const auto Status = C.Wait(Deadline());
    ASSERT_TRUE(Status);
    EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 0);
    const auto Runs = runcheck::SplitRuns(Out);
    ASSERT_EQ(Runs.size(), 2u);
    for (const auto& R : Runs) {
        std::set<int> Units;
        int Failures = 0;
        runcheck::TCount Last;
        for (const auto& L : R) {
            runcheck::TDetail D;
            runcheck::TCount N;
            if (runcheck::ParseDetail(L, D) && D.State == "已处理")
                EXPECT_TRUE(Units.insert(D.Index).second) << "unit finished twice: " << L;
            else if (runcheck::ParseCount(L, N))
                Last = N;
            Failures += L == CFailedLine;
        }
        EXPECT_EQ(Units.size(), 9u);
        EXPECT_EQ(Last.Total, 9);
        EXPECT_EQ(Last.Done, 9);
        // Requests 4 and 8 always get a unit; later multiples may find none.
        EXPECT_GE(Failures, 2);
        EXPECT_LE(Failures, Last.Requests / 4);
    }
    const std::string& Err = C.Stderr();
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 2) << Err;
    EXPECT_EQ(Err.rfind("run 1: ", 0), 0u) << Err;
    EXPECT_NE(Err.find("\nrun 2: "), std::string::npos) << Err;
    EXPECT_NE(Err.find(" units/s\n"), std::string::npos) << Err;
}

// --stats and each run's last count line give the requests the run had made
// when it ended, whether they found a unit or not. The trace counts them on
// its own: a request is a "request" span on a worker's track, and its time
// under the lock a "hold lock" span inside it, tagged with the run current
// when it took the lock; the holds never overlap, so those of a run that
// begin before its end instant are the requests counted by then. With slow
// work, requests that find no unit come before the end.
TEST(Console, StatsAndCountLinesCountEveryRequest)
{
    const std::string Path = testing::TempDir() + "jjdemo-request-counts.json";
    std::remove(Path.c_str());
    TChild C(CConsole, {"--work-ms", "30", "--units", "12", "--stats", "--runs", "2", "--trace", Path});
    std::vector<std::string> Out;
    ASSERT_TRUE(C.ReadAllLines(Out, Deadline()));
    const auto Status = C.Wait(Deadline());
    ASSERT_TRUE(Status);
    ASSERT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 0) << C.Stderr();
    const auto Runs = runcheck::SplitRuns(Out);
    ASSERT_EQ(Runs.size(), 2u);

    std::map<int, int> StatsRequests;   // run -> what --stats says
    std::istringstream Err(C.Stderr());
    for (std::string Line; std::getline(Err, Line);) {
        int Run = 0, Requests = 0;
        double Seconds = 0;
        ASSERT_EQ(std::sscanf(Line.c_str(), "run %d: %lf s, %d requests", &Run, &Seconds, &Requests), 3) << Line;
        StatsRequests[Run] = Requests;
    }

    std::ifstream File(Path);
    const auto Doc = nlohmann::json::parse(File, nullptr, false);
    ASSERT_FALSE(Doc.is_discarded()) << "not JSON: " << Path;
    struct TSlice {
        double Begin, End;
        int Run;
    };
    std::map<int, std::vector<TSlice>> Requests, Holds;   // worker track -> slices
    std::map<int, double> RunEnd;                         // run -> its end instant
    for (const auto& E : Doc["traceEvents"]) {
        const std::string Name = E.value("name", ""), Ph = E.value("ph", "");
        if (Ph == "i" && Name == "end of run")
            RunEnd[E["args"]["run"].get<int>()] = E["ts"].get<double>();
        if (Ph != "X" || (Name != "request" && Name != "hold lock"))
            continue;
        const double Ts = E["ts"];
        (Name == "request" ? Requests : Holds)[E["tid"].get<int>()].push_back(
            {Ts, Ts + E["dur"].get<double>(), E["args"]["run"].get<int>()});
    }
    ASSERT_EQ(RunEnd.size(), 2u);
    std::map<int, int> Counted;   // run -> requests that took the lock before its end
    for (const auto& [Track, TrackHolds] : Holds)
        for (const TSlice& H : TrackHolds) {
            const auto& Calls = Requests[Track];
            const bool InRequest = std::any_of(Calls.begin(), Calls.end(), [&](const TSlice& R) {
                return R.Begin <= H.Begin + tracecheck::CRoundingUs && H.End <= R.End + tracecheck::CRoundingUs;
            });
            if (InRequest && RunEnd.count(H.Run) > 0 && H.Begin < RunEnd[H.Run])
                ++Counted[H.Run];
        }
    for (int Run = 1; Run <= 2; ++Run) {
        SCOPED_TRACE("run " + std::to_string(Run));
        runcheck::TCount Last;
        for (const auto& L : Runs[static_cast<std::size_t>(Run - 1)])
            runcheck::ParseCount(L, Last);
        EXPECT_EQ(StatsRequests[Run], Counted[Run])
            << "--stats counts " << StatsRequests[Run] << " requests; the trace has " << Counted[Run]
            << " that took the lock before the run ended, served or not";
        EXPECT_EQ(Last.Requests, Counted[Run])
            << "the last count line has " << Last.Requests << " requests; the trace has " << Counted[Run]
            << " that took the lock before the run ended, served or not";
    }
    if (!HasFailure())
        std::remove(Path.c_str());
}

// --trace writes a file a JSON parser reads and whose spans agree with the
// lines printed, for the designed run and for a contended one without pauses.
struct TTraceCase {
    const char* Name;
    std::vector<std::string> Args;
    int Workers;
    bool Gzip = false;   // the path ends in .gz: the same trace, compressed
};

void PrintTo(const TTraceCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class ConsoleTrace : public testing::TestWithParam<TTraceCase> {};

TEST_P(ConsoleTrace, FileMatchesTheLines)
{
    const std::string Path =
        testing::TempDir() + "jjdemo-trace-" + GetParam().Name + (GetParam().Gzip ? ".json.gz" : ".json");
    std::vector<std::string> Args = GetParam().Args;
    Args.insert(Args.end(), {"--runs", "2", "--trace", Path});
    TChild C(CConsole, Args);
    std::vector<std::string> Out;
    ASSERT_TRUE(C.ReadAllLines(Out, Deadline()));
    const auto Status = C.Wait(Deadline());
    ASSERT_TRUE(Status);
    EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 0) << C.Stderr();
    const auto Runs = runcheck::SplitRuns(Out);
    ASSERT_EQ(Runs.size(), 2u);
    if (GetParam().Gzip) {
        const auto Text = tracecheck::ReadTraceText(Path);
        ASSERT_TRUE(Text) << "not one whole gzip member: " << Path;
        EXPECT_EQ(Text->rfind("{\"traceEvents\":[", 0), 0u) << "not compressed: " << Path;
    }
    const auto Doc = tracecheck::ReadTrace(Path);
    ASSERT_TRUE(Doc) << "not JSON: " << Path;
    EXPECT_TRUE(tracecheck::CheckTrace(*Doc, Runs, GetParam().Workers));
    EXPECT_TRUE(tracecheck::CheckViewerReading(*Doc, GetParam().Workers));
    if (!HasFailure())
        std::remove(Path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ConsoleTrace,
    testing::Values(TTraceCase{"Designed", {}, 5},
                    TTraceCase{"Contended", {"--workers", "3", "--units", "400", "--fail-every", "7",
                                             "--pause-ms", "0"}, 3},
                    // A slow window: the holder waits 5 ms per line, the others queue.
                    TTraceCase{"SlowWindow", {"--ui-ms", "5"}, 5},
                    TTraceCase{"SlowWork", {"--work-ms", "3", "--units", "40"}, 5},
                    TTraceCase{"SlowWindowAndWork", {"--ui-ms", "5", "--work-ms", "3", "--units", "40"}, 5},
                    TTraceCase{"TwentyWorkers", {"--workers", "20", "--units", "60"}, 20},
                    // A path ending in .gz: the same file, compressed, read as the viewers read it.
                    TTraceCase{"ContendedGzip", {"--workers", "3", "--units", "400", "--fail-every", "7",
                                                 "--pause-ms", "0"}, 3, true},
                    TTraceCase{"SlowWorkGzip", {"--work-ms", "3", "--units", "40"}, 5, true}),
    [](const testing::TestParamInfo<TTraceCase>& AInfo) { return std::string(AInfo.param.Name); });

// --summary names what bound each run and the ceiling its knobs allow,
// after each run's --stats line. When the lock (or the UI thread, waited
// for under it) bound the run, the rate it made is the ceiling within the
// model's stated tolerance. Of the two directions only one holds however
// loaded the machine is: the lock cannot be busy for more than the run, so
// the rate never beats 1 / (lock time per unit) by more than the
// tolerance, and load only slows the run (stretching the holds lowers the
// ceiling with it); that bound is checked on every run. Falling short of
// the ceiling is what load does (a worker kept off the processor leaves
// the lock idle with nobody queued), so that bound is checked on the best
// of a few tries. A run bound by its workers' cycles goes below theirs by
// whatever the waits for the lock took, so only its limit is checked.
// With a trace too, the trace's thread feeds the summary and the file
// carries it at each run's end.
constexpr double CCeilingTolerance = 0.20;
constexpr int CCeilingTries = 3;

// A run's ceiling as the trace carries it (three decimals) agrees with the
// same ceiling on a line (one decimal) when the two are within both
// roundings: rounding the trace's number again to one decimal is not the
// line, since 113.2502 prints as 113.3 but its 113.250 prints as 113.2.
testing::AssertionResult TracedCeilingIs(double ATraced, const std::string& ALine)
{
    constexpr double CBothRoundings = 0.05 + 0.0005 + 1e-9;
    char* End = nullptr;
    const double Printed = std::strtod(ALine.c_str(), &End);
    if (ALine.empty() || *End != '\0')
        return testing::AssertionFailure() << "the line's ceiling \"" << ALine << "\" is not a number";
    if (std::abs(ATraced - Printed) > CBothRoundings)
        return testing::AssertionFailure() << "the trace's ceiling " << ATraced << " is not the line's " << ALine;
    return testing::AssertionSuccess();
}

struct TCeilingCase {
    const char* Name;
    std::vector<std::string> Args;
    // What may have bound it: "pauses", "work", "lock" or "UI thread".
    // Without pauses the lock does; whether its holders spend most of it
    // waiting for the UI thread or on their own bookkeeping depends on how
    // fast a thread wakes against how fast the holder runs (slow under a
    // sanitizer), so that case takes either.
    std::set<std::string> Limits;
    bool Trace = false;
};

void PrintTo(const TCeilingCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class ConsoleCeiling : public testing::TestWithParam<TCeilingCase> {};

TEST_P(ConsoleCeiling, NamesTheLimitAndTheLockBoundRateMeetsItsCeiling)
{
    const TCeilingCase& Case = GetParam();
    const std::string Path = testing::TempDir() + "jjdemo-ceiling-" + Case.Name + ".json";
    std::vector<std::string> Args = Case.Args;
    Args.insert(Args.end(), {"--stats", "--summary", "--runs", "2"});
    if (Case.Trace)
        Args.insert(Args.end(), {"--trace", Path});
    std::string Short;   // the lock-bound runs that fell short of their ceiling, by try
    for (int Try = 1; Try <= CCeilingTries; ++Try) {
        SCOPED_TRACE("try " + std::to_string(Try));
        const auto End = testutil::RunToEnd(CConsole, Args);
        ASSERT_TRUE(End.OutEnded);
        ASSERT_TRUE(End.Status);
        ASSERT_TRUE(End.Exited(0)) << End.Err;
        const std::vector<std::string>& Out = End.Out;
        const std::vector<std::string> Lines = End.ErrLines();
        ASSERT_EQ(Lines.size(), 6u) << End.Err;
        std::vector<std::string> Limits, Ceilings;
        bool FellShort = false;
        for (std::size_t R = 0; R < 2; ++R) {
            SCOPED_TRACE("run " + std::to_string(R + 1));
            const std::string& Stats = Lines[3 * R];
            const std::string& Ceiling = Lines[3 * R + 1];
            const std::string& Bound = Lines[3 * R + 2];
            EXPECT_EQ(Stats.rfind("run " + std::to_string(R + 1) + ": ", 0), 0u) << Stats;
            double Predicted = 0, Measured = 0;
            ASSERT_EQ(std::sscanf(Ceiling.c_str(), "ceiling: %lf units/s (measured %lf units/s)", &Predicted,
                                  &Measured),
                      2)
                << Ceiling;
            const std::size_t Number = std::strlen("ceiling: ");
            Ceilings.push_back(Ceiling.substr(Number, Ceiling.find(' ', Number) - Number));
            const std::string Prefix = "bound by: ";
            ASSERT_EQ(Bound.rfind(Prefix, 0), 0u) << Bound;
            const std::size_t Colon = Bound.find(": ", Prefix.size());
            ASSERT_NE(Colon, std::string::npos) << Bound;
            const std::string Limit = Bound.substr(Prefix.size(), Colon - Prefix.size());
            Limits.push_back(Limit);
#ifdef _WIN32
            // Under Wine each wake-up of the main thread takes about a
            // millisecond, so the lines' hand-overs, waited for under the
            // lock, can bind any of these runs; the rate must still keep to
            // the ceiling the summary names (below).
            const bool Allowed = Case.Limits.count(Limit) == 1 || Limit == "UI thread";
#else
            const bool Allowed = Case.Limits.count(Limit) == 1;
#endif
            EXPECT_TRUE(Allowed) << Bound;
            EXPECT_GT(Bound.size(), Colon + 2) << "no sentence: " << Bound;
            EXPECT_GT(Measured, 0);
            if (Limit == "lock" || Limit == "UI thread") {
                EXPECT_LE(Measured, (1 + CCeilingTolerance) * Predicted) << "faster than the ceiling: " << Bound;
                if (Measured < (1 - CCeilingTolerance) * Predicted) {
                    FellShort = true;
                    Short += "try " + std::to_string(Try) + ", run " + std::to_string(R + 1) + ": " + Ceiling + "\n";
                }
            }
        }
        if (Case.Trace) {
            const auto Doc = tracecheck::ReadTrace(Path);
            ASSERT_TRUE(Doc) << "not JSON: " << Path;
            EXPECT_TRUE(tracecheck::CheckTrace(*Doc, runcheck::SplitRuns(Out), 20));
            EXPECT_TRUE(tracecheck::CheckViewerReading(*Doc, 20));
            std::map<int, const nlohmann::json*> Summaries;   // run -> its summary's args
            for (const auto& E : (*Doc)["traceEvents"])
                if (E.value("name", "") == "run summary")
                    Summaries[E["args"]["run"].get<int>()] = &E["args"];
            ASSERT_EQ(Summaries.size(), 2u);
            for (int Run = 1; Run <= 2; ++Run) {
                const auto& Args2 = *Summaries[Run];
                const auto R = static_cast<std::size_t>(Run - 1);
                EXPECT_EQ(Args2["bound by"], Limits[R]);
                EXPECT_TRUE(TracedCeilingIs(Args2["ceiling"].get<double>(), Ceilings[R]));
            }
        }
        if (!FellShort)
            break;
        if (Try == CCeilingTries)
            ADD_FAILURE() << "below the ceiling by more than " << CCeilingTolerance * 100
                          << " % on every try:\n" << Short;
    }
    if (Case.Trace && !HasFailure())
        std::remove(Path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ConsoleCeiling,
    testing::Values(TCeilingCase{"Designed", {"--units", "40"}, {"pauses"}},
                    // 5 ms a line under the lock, but five workers pausing 100 ms:
                    // about 66 units/s the lock allows against 45 the pauses do,
                    // close enough for a slow build's wake-ups (each line's wait
                    // for the UI thread grows) to tip it to the UI thread.
                    TCeilingCase{"SlowWindow", {"--ui-ms", "5", "--units", "40"}, {"pauses", "UI thread"}},
                    TCeilingCase{"SlowWindowTwentyWorkers", {"--ui-ms", "5", "--workers", "20", "--units", "40"},
                                 {"UI thread"}},
                    // Nothing between the workers' turns at the lock.
                    TCeilingCase{"NoPause", {"--pause-ms", "0"}, {"UI thread", "lock"}},
                    TCeilingCase{"SlowWorkTwentyWorkers", {"--work-ms", "30", "--workers", "20", "--units", "60"},
                                 {"pauses"}},
                    TCeilingCase{"SlowWindowTwentyWorkersTraced",
                                 {"--ui-ms", "5", "--workers", "20", "--units", "40"}, {"UI thread"}, true}),
    [](const testing::TestParamInfo<TCeilingCase>& AInfo) { return std::string(AInfo.param.Name); });

// --summary alone: each run's two summary lines and nothing else on the
// error stream; the statistics' line is --stats's alone.
TEST(Console, SummaryAloneIsTwoLinesARun)
{
    const auto End = testutil::RunToEnd(CConsole, {"--summary", "--runs", "2", "--pause-ms", "0"});
    ASSERT_TRUE(End.OutEnded);
    ASSERT_TRUE(End.Status);
    ASSERT_TRUE(End.Exited(0)) << End.Err;
    const std::vector<std::string> Lines = End.ErrLines();
    ASSERT_EQ(Lines.size(), 4u) << End.Err;
    for (std::size_t R = 0; R < 2; ++R) {
        EXPECT_EQ(Lines[2 * R].rfind("ceiling: ", 0), 0u) << Lines[2 * R];
        EXPECT_EQ(Lines[2 * R].find("unknown"), std::string::npos) << Lines[2 * R];
        EXPECT_EQ(Lines[2 * R + 1].rfind("bound by: ", 0), 0u) << Lines[2 * R + 1];
    }
}

// Posted, with a main thread that takes 2 ms a line and workers that never
// pause: the runs print the same checked lines, and the workers' waits for
// room in the full queue are in the trace, each inside a wait for the UI.
TEST(ConsoleHandOver, PostedWaitsForRoomAreInTheTrace)
{
    // Run again under the posted hand-over (tests/CMakeLists.txt), maybe at
    // the same time: a file of its own for each.
    const std::string Path = testing::TempDir() + "jjdemo-trace-room-" +
                             HandOverName(testutil::HandOverUnderTest()) + ".json";
    TChild C(CConsole, {"--handover", "posted", "--ui-ms", "2", "--pause-ms", "0", "--runs", "2", "--trace", Path});
    std::vector<std::string> Out;
    ASSERT_TRUE(C.ReadAllLines(Out, Deadline()));
    const auto Status = C.Wait(Deadline());
    ASSERT_TRUE(Status);
    EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 0) << C.Stderr();
    const auto Runs = runcheck::SplitRuns(Out);
    ASSERT_EQ(Runs.size(), 2u);
    for (const auto& R : Runs)
        EXPECT_TRUE(runcheck::CheckRun(R));
    const auto Doc = tracecheck::ReadTrace(Path);
    ASSERT_TRUE(Doc) << "not JSON: " << Path;
    // Complete events ("X") by track: each wait for room within a wait for UI.
    std::map<long long, std::vector<std::pair<double, double>>> UiWaits;
    std::vector<std::pair<long long, std::pair<double, double>>> RoomWaits;
    for (const auto& E : (*Doc)["traceEvents"]) {
        if (!E.contains("name") || E.value("ph", "") != "X")
            continue;
        const double From = E.value("ts", 0.0), To = From + E.value("dur", 0.0);
        const long long Track = E.value("tid", 0LL);
        if (E["name"] == "wait for UI")
            UiWaits[Track].push_back({From, To});
        else if (E["name"] == "wait for room")
            RoomWaits.push_back({Track, {From, To}});
    }
    ASSERT_FALSE(RoomWaits.empty()) << "no wait for room in " << Path;
    for (const auto& [Track, Span] : RoomWaits) {
        const auto& Outer = UiWaits[Track];
        const bool Inside = std::any_of(Outer.begin(), Outer.end(), [&](const auto& U) {
            return U.first <= Span.first + 0.001 && Span.second <= U.second + 0.001;
        });
        EXPECT_TRUE(Inside) << "a wait for room at " << Span.first << " us on track " << Track
                            << " is outside every wait for UI";
    }
    if (!HasFailure())
        std::remove(Path.c_str());
}

// Posted, with a main thread of 5 ms a line and twenty workers: the workers
// run ahead and the main thread is still showing the run's lines when the
// coordinator raises its end. The run's summary runs until the end has been
// shown, so it names the UI thread, keeps to its ceiling as the
// ConsoleCeiling runs do, and measures the rate of the run's own --stats
// line within CRunLineSlack (the two clocks start and stop microseconds
// apart, a run lasts over half a second). With a trace, the trace's thread
// takes spans while the main thread catches up, and the summary it carries
// is the one the lines give, at the run's end of run.
constexpr double CRunLineSlack = 0.05;

class ConsolePostedSummary : public testing::TestWithParam<bool> {};

TEST_P(ConsolePostedSummary, CountsTheUiThreadsCatchingUpInsideTheRun)
{
    const bool Traced = GetParam();
    const std::string Path = testing::TempDir() + "jjdemo-posted-summary.json";
    std::vector<std::string> Args = {"--handover", "posted", "--ui-ms", "5", "--workers", "20", "--units", "40",
                                     "--stats", "--summary", "--runs", "2"};
    if (Traced)
        Args.insert(Args.end(), {"--trace", Path});
    const auto End = testutil::RunToEnd(CConsole, Args);
    ASSERT_TRUE(End.OutEnded);
    ASSERT_TRUE(End.Status);
    ASSERT_TRUE(End.Exited(0)) << End.Err;
    const std::vector<std::string> Lines = End.ErrLines();
    ASSERT_EQ(Lines.size(), 6u) << End.Err;
    std::vector<double> Ceilings;
    for (std::size_t R = 0; R < 2; ++R) {
        SCOPED_TRACE("run " + std::to_string(R + 1));
        double Seconds = 0, Rate = 0, Predicted = 0, Measured = 0;
        int Requests = 0, Failures = 0;
        ASSERT_EQ(std::sscanf(Lines[3 * R].c_str(), "run %*d: %lf s, %d requests, %d failures, %lf units/s", &Seconds,
                              &Requests, &Failures, &Rate),
                  4)
            << Lines[3 * R];
        ASSERT_EQ(std::sscanf(Lines[3 * R + 1].c_str(), "ceiling: %lf units/s (measured %lf units/s)", &Predicted,
                              &Measured),
                  2)
            << Lines[3 * R + 1];
        Ceilings.push_back(Predicted);
        EXPECT_EQ(Lines[3 * R + 2].rfind("bound by: UI thread: ", 0), 0u) << Lines[3 * R + 2];
        EXPECT_NEAR(Measured, Rate, CRunLineSlack * Rate)
            << "the summary's rate is not the run's: " << Lines[3 * R] << " / " << Lines[3 * R + 1];
        EXPECT_LE(Measured, (1 + CCeilingTolerance) * Predicted) << "faster than the ceiling: " << Lines[3 * R + 1];
    }
    if (!Traced)
        return;
    const auto Doc = tracecheck::ReadTrace(Path);
    ASSERT_TRUE(Doc) << "not JSON: " << Path;
    // (CheckTrace ties each line to a worker's wait for it, which a posted
    // line does not have.) Each summary is the one the lines give, at its
    // run's end of run, as for a blocking run.
    std::map<int, double> Ends;                        // run -> its end of run, us
    std::map<int, const nlohmann::json*> Summaries;   // run -> its summary
    for (const auto& E : (*Doc)["traceEvents"]) {
        const std::string Name = E.value("name", "");
        if (Name == "end of run")
            Ends[E["args"]["run"].get<int>()] = E["ts"].get<double>();
        else if (Name == "run summary")
            Summaries[E["args"]["run"].get<int>()] = &E;
    }
    ASSERT_EQ(Summaries.size(), 2u);
    for (int Run = 1; Run <= 2; ++Run) {
        SCOPED_TRACE("run " + std::to_string(Run));
        const auto& Summary = *Summaries[Run];
        EXPECT_EQ(Summary["args"]["bound by"], "UI thread");
        char Line[32];
        std::snprintf(Line, sizeof Line, "%.1f", Ceilings[static_cast<std::size_t>(Run - 1)]);
        EXPECT_TRUE(TracedCeilingIs(Summary["args"]["ceiling"].get<double>(), Line));
        ASSERT_EQ(Ends.count(Run), 1u) << "no end of run";
        EXPECT_NEAR(Summary["ts"].get<double>(), Ends[Run], 0.001) << "the summary is not at its run's end";
    }
    if (!HasFailure())
        std::remove(Path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Runs, ConsolePostedSummary, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& AInfo) {
                             return std::string(AInfo.param ? "Traced" : "Untraced");
                         });

// --compare makes the runs blocking, then the same number posted, numbered
// on; stdout holds every run's lines as designed. Each run's line on stderr
// gives the figures its own --stats and --summary lines give, and the last
// line the halves' medians and their ratio. With a trace, the runs are one
// trace: the runs of the posted half, and only those, wait for room in the
// UI thread's queue when it is slow, and each run's summary there is the
// one its line gives.
struct TCompareCase {
    const char* Name;
    std::vector<std::string> Args;
    int Runs;           // --runs: the runs of each hand-over
    bool Figures;       // with --stats and --summary, to hold each line to
    int TraceWorkers;   // with --trace when not 0
};

void PrintTo(const TCompareCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class ConsoleCompare : public testing::TestWithParam<TCompareCase> {};

// A run's line as --compare prints it, read back.
struct TCompareLine {
    std::string Mode, Seconds, Rate, Ceiling, Limit;   // as printed; Ceiling "unknown" when not known
    int Run = 0;
};

std::optional<TCompareLine> ParseCompareLine(const std::string& ALine)
{
    static const std::regex Line("(blocking|posted): run ([0-9]+): ([0-9]+\\.[0-9]{3}) s, ([0-9]+\\.[0-9]) units/s; "
                                 "ceiling (([0-9]+\\.[0-9]) units/s|unknown); bound by (pauses|work|lock|UI thread|unknown)");
    std::smatch M;
    if (!std::regex_match(ALine, M, Line))
        return std::nullopt;
    return TCompareLine{M[1], M[3], M[4], M[6].matched ? M[6].str() : std::string("unknown"), M[7], std::stoi(M[2])};
}

// The median of the rates as printed, as the program takes it of the rates
// before rounding: the two agree within a rounding of each.
double MedianOf(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    const std::size_t N = AValues.size();
    return N % 2 == 1 ? AValues[N / 2] : (AValues[N / 2 - 1] + AValues[N / 2]) / 2;
}

TEST_P(ConsoleCompare, BothHalvesPassTheRunChecksAndTheLinesAgreeWithEachRunsFigures)
{
    const TCompareCase& Case = GetParam();
    const std::string Path = testing::TempDir() + "jjdemo-compare-" + Case.Name + ".json";
    std::vector<std::string> Args = Case.Args;
    Args.insert(Args.end(), {"--compare", "--runs", std::to_string(Case.Runs)});
    if (Case.Figures)
        Args.insert(Args.end(), {"--stats", "--summary"});
    if (Case.TraceWorkers > 0)
        Args.insert(Args.end(), {"--trace", Path});
    const auto End = testutil::RunToEnd(CConsole, Args);
    ASSERT_TRUE(End.OutEnded) << "the compared runs' lines";
    ASSERT_TRUE(End.Status) << "the compared runs' end";
    ASSERT_TRUE(End.Exited(0)) << End.Err;
    const std::vector<std::string>& Out = End.Out;

    const int Total = 2 * Case.Runs;
    std::vector<std::string> Tail;
    const auto Runs = runcheck::SplitRuns(Out, &Tail);
    ASSERT_EQ(Runs.size(), static_cast<std::size_t>(Total));
    EXPECT_TRUE(Tail.empty()) << "output after the last run: " << Tail.front();
    for (const auto& R : Runs)
        EXPECT_TRUE(runcheck::CheckRun(R));

    const std::vector<std::string> Lines = End.ErrLines();
    const std::size_t PerRun = Case.Figures ? 4 : 1;
    ASSERT_EQ(Lines.size(), PerRun * static_cast<std::size_t>(Total) + 1) << End.Err;
    std::vector<TCompareLine> Compared;
    std::map<std::string, std::vector<double>> Rates;   // hand-over -> each run's units/s
    for (int K = 1; K <= Total; ++K) {
        SCOPED_TRACE("run " + std::to_string(K));
        const std::size_t First = PerRun * static_cast<std::size_t>(K - 1);
        const auto Line = ParseCompareLine(Lines[First + PerRun - 1]);
        ASSERT_TRUE(Line) << "not a comparison line: " << Lines[First + PerRun - 1];
        EXPECT_EQ(Line->Run, K) << "the runs are numbered on across the halves";
        EXPECT_EQ(Line->Mode, K <= Case.Runs ? "blocking" : "posted");
        Rates[Line->Mode].push_back(std::stod(Line->Rate));
        Compared.push_back(*Line);
        if (!Case.Figures)
            continue;
        // --stats: "run K: S s, Q requests, F failures, U units/s".
        const std::regex Stats("run ([0-9]+): ([0-9.]+) s, [0-9]+ requests, [0-9]+ failures, ([0-9.]+) units/s");
        std::smatch M;
        ASSERT_TRUE(std::regex_match(Lines[First], M, Stats)) << Lines[First];
        EXPECT_EQ(std::stoi(M[1]), K);
        EXPECT_EQ(M[2].str(), Line->Seconds) << "--stats says " << Lines[First];
        EXPECT_EQ(M[3].str(), Line->Rate) << "--stats says " << Lines[First];
        // --summary: "ceiling: C units/s (measured M units/s)", "bound by: LIMIT: ...".
        const std::regex Ceiling("ceiling: ([0-9.]+|unknown)( units/s)? \\(measured [0-9.]+ units/s\\)");
        ASSERT_TRUE(std::regex_match(Lines[First + 1], M, Ceiling)) << Lines[First + 1];
        EXPECT_EQ(M[1].str(), Line->Ceiling) << "--summary says " << Lines[First + 1];
        EXPECT_EQ(Lines[First + 2].rfind("bound by: " + Line->Limit + ": ", 0), 0u)
            << Line->Limit << "; --summary says " << Lines[First + 2];
    }

    // "posted vs blocking: R.RRx units/s (median P vs B units/s, N runs each)"
    const std::regex RatioLine("posted vs blocking: ([0-9]+\\.[0-9]{2})x units/s \\(median ([0-9]+\\.[0-9]) vs "
                               "([0-9]+\\.[0-9]) units/s, ([0-9]+) runs? each\\)");
    std::smatch M;
    ASSERT_TRUE(std::regex_match(Lines.back(), M, RatioLine)) << Lines.back();
    const double Ratio = std::stod(M[1]), Posted = std::stod(M[2]), Blocking = std::stod(M[3]);
    EXPECT_EQ(std::stoi(M[4]), Case.Runs);
    // Each rate printed is off by at most half its last place, 0.05; a
    // median of two, by as much again.
    constexpr double CRounding = 0.05;
    EXPECT_NEAR(Posted, MedianOf(Rates["posted"]), 2 * CRounding) << Lines.back();
    EXPECT_NEAR(Blocking, MedianOf(Rates["blocking"]), 2 * CRounding) << Lines.back();
    ASSERT_GT(Blocking, 0);
    const double RatioSlack = 0.005 + (Posted / Blocking) * (CRounding / Posted + CRounding / Blocking);
    EXPECT_NEAR(Ratio, Posted / Blocking, RatioSlack) << Lines.back();

    if (Case.TraceWorkers == 0)
        return;
    const auto Doc = tracecheck::ReadTrace(Path);
    ASSERT_TRUE(Doc) << "not JSON: " << Path;
    // (CheckTrace ties each line to a worker's wait for it, which a posted
    // line does not have.)
    std::set<int> RoomRuns;   // the runs with a worker waiting for room
    std::set<int> Started, Ended;
    std::map<int, const nlohmann::json*> Summaries;   // run -> its summary's args
    for (const auto& E : (*Doc)["traceEvents"]) {
        const std::string Name = E.value("name", "");
        if (Name == "run start")
            Started.insert(E["args"]["run"].get<int>());
        else if (Name == "end of run")
            Ended.insert(E["args"]["run"].get<int>());
        else if (Name == "wait for room")
            RoomRuns.insert(E["args"]["run"].get<int>());
        else if (Name == "run summary")
            Summaries[E["args"]["run"].get<int>()] = &E["args"];
    }
    std::set<int> Numbered;
    for (int K = 1; K <= Total; ++K)
        Numbered.insert(K);
    EXPECT_EQ(Started, Numbered) << "the runs' starts in the trace";
    EXPECT_EQ(Ended, Numbered) << "the runs' ends in the trace";
    ASSERT_FALSE(RoomRuns.empty()) << "no wait for room in " << Path;
    EXPECT_GT(*RoomRuns.begin(), Case.Runs) << "a blocking run waited for room in the posted queue";
    ASSERT_EQ(Summaries.size(), static_cast<std::size_t>(Total));
    for (const TCompareLine& Line : Compared) {
        SCOPED_TRACE("run " + std::to_string(Line.Run));
        const auto& Summary = *Summaries[Line.Run];
        EXPECT_EQ(Summary["bound by"], Line.Limit);
        EXPECT_TRUE(TracedCeilingIs(Summary["ceiling"].get<double>(), Line.Ceiling));
    }
    if (!HasFailure())
        std::remove(Path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ConsoleCompare,
    testing::Values(TCompareCase{"Designed", {}, 1, true, 0},
                    TCompareCase{"NoPause", {"--pause-ms", "0"}, 3, true, 0},
                    // The comparison's lines alone.
                    TCompareCase{"Alone", {"--pause-ms", "10"}, 2, false, 0},
                    // A UI thread of 2 ms a line fills the posted queue.
                    TCompareCase{"SlowUiTraced", {"--ui-ms", "2", "--pause-ms", "0", "--workers", "3"}, 1, true, 3}),
    [](const testing::TestParamInfo<TCompareCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(Console, UnwritableTraceFileIsOneLineAndExitTwo)
{
    TChild C(CConsole, {"--trace", "/nonexistent-dir/run.json"});
    std::vector<std::string> Out;
    EXPECT_TRUE(C.ReadAllLines(Out, Deadline()));
    const auto Status = C.Wait(Deadline());
    ASSERT_TRUE(Status);
    EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 2);
    EXPECT_TRUE(Out.empty());
    const std::string& Err = C.Stderr();
    EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    EXPECT_NE(Err.find("/nonexistent-dir/run.json"), std::string::npos) << Err;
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
// A hang-up (the terminal closed) stops like a termination, with its own status.
const TStop CStops[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
#endif

// A child that took the stop ends within a pause and a hand-over; one that
// is still printing this long after it was never told.
constexpr auto CReactionGuard = std::chrono::seconds(10);

TEST(Console, SignalsStopAndJoinWithTheirExitCodes)
{
    for (const auto& Stop : CStops) {
        TChild C(CConsole, WithHandOver({"--runs", "1000"}));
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
            EXPECT_NE(L, CAllDoneLine) << "a whole run passed after the signal";
    }
}

#ifndef _WIN32
// A stop ends within the bound docs/usage.md states: the what-if time of the
// line being shown plus TJJFrontEnd::CStopBound, however many workers are
// queued at the lock and however long the run would still take. Before the
// bound held, these took 28 s, 62 s and minutes.
struct TStopBoundCase {
    const char* Name;
    std::vector<std::string> Args;
    int UiMs;
};
// The sanitizer builds and a machine running the suite in parallel add to
// every step (joining 256 threads under ThreadSanitizer took 1.9 s, with
// the suite running beside it); a stop that waits for queued reports takes
// tens of seconds more.
constexpr auto CStopSlack = 5s;

TEST(Console, StopEndsWithinItsBoundWhateverIsQueued)
{
    const TStopBoundCase Cases[] = {
        {"slow UI", {"--ui-ms", "1000", "--runs", "100"}, 1000},
        {"slow UI, 20 workers", {"--ui-ms", "1000", "--workers", "20", "--runs", "100"}, 1000},
        {"256 workers, no pause", {"--workers", "256", "--units", "100000", "--pause-ms", "0", "--ui-ms", "1"}, 1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TChild C(CConsole, WithHandOver(Case.Args));
        for (int I = 0; I < 2; ++I)
            ASSERT_TRUE(C.ReadLine(Deadline())) << "line " << I;
        ASSERT_TRUE(C.Signal(SIGTERM));
        const auto Signalled = TClock::now();
        std::vector<std::string> Out;
        EXPECT_TRUE(C.ReadAllLines(Out, Deadline()));
        const auto Status = C.Wait(Deadline());
        const auto Took = ElapsedMs(Signalled);
        ASSERT_TRUE(Status) << "no exit after SIGTERM";
        ASSERT_TRUE(ExitedNormally(*Status)) << "killed by signal " << KilledBy(*Status);
        EXPECT_EQ(ExitCode(*Status), 143);
        EXPECT_LE(Took, TJJFrontEnd::CStopBound + std::chrono::milliseconds(Case.UiMs) + CStopSlack)
            << "the stop took " << Took.count() << " ms";
    }
}
#endif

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

// ---- The edges: stalled output, failing and shared files, closed streams ----

#ifndef _WIN32
namespace edges {


// A scratch directory of its own per test, gone afterwards.
struct TScratch : testutil::TScratch {
    explicit TScratch(const std::string& AName) : testutil::TScratch("jjdemo-" + AName) {}
};

// A trace file as the viewers read it (compressed when it ends in .gz).
std::optional<nlohmann::json> ReadJson(const std::string& APath)
{
    return tracecheck::ReadTrace(APath);
}

// Each trace edge is met by a plain file and by a compressed one.
const char* const CTraceNames[] = {"run.json", "run.json.gz"};

std::string ReadText(const std::string& APath)
{
    std::ifstream In(APath);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

std::size_t Count(const std::string& AText, char AChar)
{
    return static_cast<std::size_t>(std::count(AText.begin(), AText.end(), AChar));
}

}  // namespace edges

// A Linux pipe holds 64 KiB (somewhat less in small lines); a child this far
// in is about to wait for room for its next line.
constexpr long CPipeFull = 48 * 1024;
constexpr auto CPipeStill = std::chrono::milliseconds(300);

// Nobody reads the child's stdout: the pipe fills and every write waits. A
// stop must still end it, with the signal's status.
TEST(ConsoleEdges, StopIsHonouredWhileNobodyReadsStdout)
{
    for (const auto& Stop : CStops) {
        TChild C(CConsole, {"--runs", "1000", "--pause-ms", "0"});
        // Full, and no longer filling: the child waits for room.
        long Last = -1;
        auto Since = TClock::now();
        ASSERT_TRUE(WaitUntil([&] {
            const long Pending = C.PendingOut().value_or(-1);
            if (Pending != Last) {
                Last = Pending;
                Since = TClock::now();
            }
            return Pending >= CPipeFull && TClock::now() - Since >= CPipeStill;
        })) << "the child never filled its stdout pipe";
        ASSERT_TRUE(C.Signal(Stop.Signal));
        const auto Status = C.Wait(TClock::now() + CHangGuard);
        ASSERT_TRUE(Status) << "signal " << Stop.Signal << " ignored while stdout was stalled";
        ASSERT_TRUE(ExitedNormally(*Status)) << "killed by signal " << KilledBy(*Status);
        EXPECT_EQ(ExitCode(*Status), Stop.Status);
        EXPECT_EQ(C.Stderr(), "");
    }
}

// A trace write that fails (the file-size limit stands in for a full disk)
// gives its own exit status and one line; the path keeps the last complete
// file and no working file is left beside it; the runs themselves go on.
TEST(ConsoleEdges, FailedTraceWriteExitsThreeAndKeepsTheLastWholeFile)
{
    for (const std::string Name : edges::CTraceNames) {
        SCOPED_TRACE(Name);
        const edges::TScratch Dir("trace-full");
        const std::string Path = Dir / Name;
        TChildSetup Setup;
        Setup.FileSizeLimit = 64 * 1024;
        // Compressed, 500 units would fit: ten times as many do not.
        const std::string Units = TJJTraceFile::Compressed(Path) ? "5000" : "500";
        TChild C(CConsole, {"--units", Units, "--pause-ms", "0", "--trace", Path}, Setup);
        std::vector<std::string> Out;
        ASSERT_TRUE(C.ReadAllLines(Out, Deadline()));
        const auto Status = C.Wait(Deadline());
        ASSERT_TRUE(Status);
        EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 3) << ExitCode(*Status) << C.Stderr();
        EXPECT_EQ(edges::Count(C.Stderr(), '\n'), 1u) << C.Stderr();
        EXPECT_NE(C.Stderr().find(Path), std::string::npos) << C.Stderr();
        const auto Doc = edges::ReadJson(Path);
        ASSERT_TRUE(Doc) << "the trace file is not JSON";
        EXPECT_TRUE((*Doc)["traceEvents"].is_array());
        EXPECT_EQ(Dir.Names(), std::vector<std::string>{Name}) << "a working file was left behind";
        EXPECT_EQ(runcheck::SplitRuns(Out).size(), 1u) << "the run did not go on";
    }
}

// --trace replaces what is at its path and never writes through it: not
// through a link (a link to a user's file, a dangling one), and not into
// something that is not a regular file, which is refused before any run.
TEST(ConsoleEdges, TraceReplacesThePathAndNeverWritesThroughIt)
{
    for (const std::string Leaf : edges::CTraceNames) {
        SCOPED_TRACE(Leaf);
        struct TCase {
            const char* Name;
            std::function<void(const edges::TScratch&)> Make;
            int Status;
            std::function<void(const edges::TScratch&)> Check;
        };
        const TCase Cases[] = {
            {"a link to a user's file",
             [&Leaf](const edges::TScratch& D) {
                 std::ofstream(D / "notes.txt") << "keep me\n";
                 fs::create_symlink(D / "notes.txt", D / Leaf);
             },
             0,
             [&Leaf](const edges::TScratch& D) {
                 EXPECT_EQ(edges::ReadText(D / "notes.txt"), "keep me\n") << "written through the link";
                 EXPECT_FALSE(fs::is_symlink(D / Leaf));
             }},
            {"a dangling link",
             [&Leaf](const edges::TScratch& D) { fs::create_symlink(D / "elsewhere.json", D / Leaf); },
             0,
             [](const edges::TScratch& D) {
                 EXPECT_FALSE(fs::exists(D / "elsewhere.json")) << "created through the link";
             }},
            {"a user's file", [&Leaf](const edges::TScratch& D) { std::ofstream(D / Leaf) << "old\n"; }, 0,
             [](const edges::TScratch&) {}},
            {"a FIFO", [&Leaf](const edges::TScratch& D) { ASSERT_EQ(mkfifo((D / Leaf).c_str(), 0600), 0); }, 2,
             [&Leaf](const edges::TScratch& D) { EXPECT_TRUE(fs::is_fifo(D / Leaf)); }},
            {"a directory", [&Leaf](const edges::TScratch& D) { fs::create_directory(D / Leaf); }, 2,
             [&Leaf](const edges::TScratch& D) { EXPECT_TRUE(fs::is_directory(D / Leaf)); }},
        };
        for (const auto& Case : Cases) {
            SCOPED_TRACE(Case.Name);
            const edges::TScratch Dir("trace-path");
            Case.Make(Dir);
            TChild C(CConsole, {"--units", "20", "--pause-ms", "0", "--trace", Dir / Leaf});
            std::vector<std::string> Out;
            ASSERT_TRUE(C.ReadAllLines(Out, Deadline()));
            const auto Status = C.Wait(Deadline());
            ASSERT_TRUE(Status);
            EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == Case.Status) << C.Stderr();
            if (Case.Status == 0) {
                EXPECT_TRUE(edges::ReadJson(Dir / Leaf)) << "not a whole trace";
                EXPECT_EQ(C.Stderr(), "");
            } else {
                EXPECT_TRUE(Out.empty());
                EXPECT_EQ(edges::Count(C.Stderr(), '\n'), 1u) << C.Stderr();
            }
            Case.Check(Dir);
        }
    }
}

// Two programs tracing to the same path at the same time: the file ends up
// as one of them wrote it, never a mix of both.
TEST(ConsoleEdges, TwoWritersOfOnePathNeverMix)
{
    for (const std::string Name : edges::CTraceNames) {
        SCOPED_TRACE(Name);
        const edges::TScratch Dir("trace-two");
        const std::string Path = Dir / Name;
        const std::vector<std::string> Args = {"--workers", "3", "--units", "300", "--pause-ms", "0",
                                               "--runs", "3", "--trace", Path};
        TChild A(CConsole, Args), B(CConsole, Args);
        std::vector<std::string> OutA, OutB;
        ASSERT_TRUE(A.ReadAllLines(OutA, Deadline()));
        ASSERT_TRUE(B.ReadAllLines(OutB, Deadline()));
        for (TChild* C : {&A, &B}) {
            const auto Status = C->Wait(Deadline());
            ASSERT_TRUE(Status);
            EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 0) << C->Stderr();
        }
        const auto Doc = edges::ReadJson(Path);
        ASSERT_TRUE(Doc) << "the two traces were mixed";
        int Processes = 0;
        for (const auto& E : (*Doc)["traceEvents"])
            Processes += E.value("name", "") == "process_name";
        EXPECT_EQ(Processes, 1);
        EXPECT_TRUE(tracecheck::CheckTrace(*Doc, runcheck::SplitRuns(OutA), 3) ||
                    tracecheck::CheckTrace(*Doc, runcheck::SplitRuns(OutB), 3));
        EXPECT_EQ(Dir.Names(), std::vector<std::string>{Name});
    }
}

// Started with stdout closed, the program must not let its trace file take
// descriptor 1: the lines are a write error, reported, and the trace holds
// only events.
TEST(ConsoleEdges, ClosedStdoutIsAWriteErrorAndNeverTheTraceFile)
{
    for (const std::string Name : edges::CTraceNames) {
        SCOPED_TRACE(Name);
        const edges::TScratch Dir("closed-stdout");
        const std::string Path = Dir / Name;
        TChildSetup Setup;
        Setup.CloseStdout = true;
        TChild C(CConsole, {"--units", "5", "--pause-ms", "0", "--trace", Path}, Setup);
        const auto Status = C.Wait(Deadline());
        ASSERT_TRUE(Status);
        EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 3) << ExitCode(*Status);
        EXPECT_EQ(edges::Count(C.Stderr(), '\n'), 1u) << C.Stderr();
        EXPECT_NE(C.Stderr().find("standard output"), std::string::npos) << C.Stderr();
        const std::string Text = tracecheck::ReadTraceText(Path).value_or("");
        EXPECT_TRUE(edges::ReadJson(Path)) << Text.substr(0, 200);
        EXPECT_EQ(Text.find("总工作量"), std::string::npos) << "progress lines in the trace";
    }
}

// No signal from outside can take the stops away: SIGUSR1 once ended the
// thread that waits for them, and SIGTERM then stayed blocked for good.
TEST(ConsoleEdges, OutsideSignalsCannotSwitchTheStopsOff)
{
    for (const auto& Stop : CStops) {
        SCOPED_TRACE(Stop.Signal);
        TChild C(CConsole, {"--runs", "1000000", "--pause-ms", "0"});
        ASSERT_TRUE(C.ReadLine(Deadline()));
        ASSERT_TRUE(C.Signal(SIGUSR1));
        for (int I = 0; I < 20; ++I)
            ASSERT_TRUE(C.ReadLine(Deadline())) << "SIGUSR1 ended the program; line " << I;
        ASSERT_TRUE(C.Signal(Stop.Signal));
        std::vector<std::string> Out;
        EXPECT_TRUE(C.ReadAllLines(Out, TClock::now() + CHangGuard));
        const auto Status = C.Wait(TClock::now() + CHangGuard);
        ASSERT_TRUE(Status) << "signal " << Stop.Signal << " ignored after SIGUSR1";
        ASSERT_TRUE(ExitedNormally(*Status)) << "killed by signal " << KilledBy(*Status);
        EXPECT_EQ(ExitCode(*Status), Stop.Status);
    }
}

// The trace's working file has no name in its directory: whatever ends the
// program, a stop or a kill, the directory holds the trace file alone, whole.
TEST(ConsoleEdges, AnyEndLeavesTheLastWholeTraceAndNothingBeside)
{
    struct TEnd {
        int Signal;
        std::optional<int> Status;   // nothing: the signal kills
    };
    const TEnd Ends[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGKILL, std::nullopt}};
    for (const std::string Name : edges::CTraceNames) {
        for (const auto& End : Ends) {
            SCOPED_TRACE(Name + ", signal " + std::to_string(End.Signal));
            const edges::TScratch Dir("trace-end");
            const std::string Path = Dir / Name;
            TChild C(CConsole, {"--runs", "1000", "--pause-ms", "0", "--trace", Path});
            for (int I = 0; I < 300; ++I)
                ASSERT_TRUE(C.ReadLine(Deadline())) << "line " << I;
            EXPECT_EQ(Dir.Names(), std::vector<std::string>{Name}) << "a working file is visible mid-run";
            ASSERT_TRUE(C.Signal(End.Signal));
            std::vector<std::string> Out;
            EXPECT_TRUE(C.ReadAllLines(Out, Deadline()));
            const auto Status = C.Wait(Deadline());
            ASSERT_TRUE(Status);
            if (End.Status) {
                ASSERT_TRUE(ExitedNormally(*Status)) << "killed by signal " << KilledBy(*Status);
                EXPECT_EQ(ExitCode(*Status), *End.Status);
            } else {
                EXPECT_EQ(KilledBy(*Status), End.Signal);
            }
            EXPECT_EQ(Dir.Names(), std::vector<std::string>{Name}) << "a working file was left behind";
            EXPECT_TRUE(edges::ReadJson(Path)) << "the trace is not whole";
        }
    }
}

// The trace's directory moved or removed mid-run: a moved one gets the
// trace under its new name; a removed one ends the trace (status 3, one
// line) and nothing is made again at the old path.
TEST(ConsoleEdges, TraceDirectoryMovedOrRemovedMidRun)
{
    const edges::TScratch Dir("trace-dir");
    const std::string Moved = Dir / "moved";
    for (const bool Remove : {false, true}) {
        SCOPED_TRACE(Remove ? "removed" : "moved");
        fs::remove_all(Moved);
        const std::string Sub = Dir / "traces";
        fs::create_directory(Sub);
        TChild C(CConsole, {"--runs", "3", "--pause-ms", "5", "--trace", Sub + "/run.json"});
        for (int I = 0; I < 30; ++I)
            ASSERT_TRUE(C.ReadLine(Deadline())) << "line " << I;
        if (Remove)
            fs::remove_all(Sub);
        else
            fs::rename(Sub, Moved);
        std::vector<std::string> Out;
        EXPECT_TRUE(C.ReadAllLines(Out, Deadline()));
        const auto Status = C.Wait(Deadline());
        ASSERT_TRUE(Status);
        ASSERT_TRUE(ExitedNormally(*Status)) << "killed by signal " << KilledBy(*Status);
        EXPECT_FALSE(fs::exists(Sub)) << "something was made again at the old path";
        if (Remove) {
            EXPECT_EQ(ExitCode(*Status), 3) << C.Stderr();
            EXPECT_EQ(edges::Count(C.Stderr(), '\n'), 1u) << C.Stderr();
            EXPECT_EQ(Dir.Names(), std::vector<std::string>{});
        } else {
            EXPECT_EQ(ExitCode(*Status), 0) << C.Stderr();
            EXPECT_EQ(Dir.Names(), std::vector<std::string>{"moved"});
            std::vector<std::string> Names;
            for (const auto& E : fs::directory_iterator(Moved))
                Names.push_back(E.path().filename().string());
            EXPECT_EQ(Names, std::vector<std::string>{"run.json"}) << "a working file was left behind";
            const auto Doc = edges::ReadJson(Moved + "/run.json");
            ASSERT_TRUE(Doc) << "the trace is not whole";
            EXPECT_EQ(runcheck::SplitRuns(Out).size(), 3u);
        }
    }
}

// Any name the system allows takes a trace (the working file's name never
// grows from it); a message names the path on one line, whatever it holds.
TEST(ConsoleEdges, LongAndStrangeTraceNames)
{
    const edges::TScratch Dir("trace-names");
    for (const std::size_t Length : {std::size_t{244}, std::size_t{255}}) {
        const std::string Leaf = std::string(Length - 5, 'n') + ".json";
        TChild C(CConsole, {"--units", "5", "--pause-ms", "0", "--trace", Dir / Leaf});
        std::vector<std::string> Out;
        EXPECT_TRUE(C.ReadAllLines(Out, Deadline()));
        const auto Status = C.Wait(Deadline());
        ASSERT_TRUE(Status);
        EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 0) << Length << ": " << C.Stderr();
        EXPECT_TRUE(edges::ReadJson(Dir / Leaf)) << Length;
        fs::remove(Dir / Leaf);
    }
    TChild C(CConsole, {"--trace", Dir / "no\nsuch/dir\n/run.json"});
    const auto Status = C.Wait(Deadline());
    ASSERT_TRUE(Status);
    EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 2) << ExitCode(*Status);
    EXPECT_EQ(edges::Count(C.Stderr(), '\n'), 1u) << C.Stderr();
    EXPECT_NE(C.Stderr().find("no\\nsuch/dir\\n/run.json'"), std::string::npos) << C.Stderr();
}

// --stats writes output too: an error stream that takes nothing is a failed
// write, status 3, like a failed standard output.
TEST(ConsoleEdges, StatsThatCannotBeWrittenExitThree)
{
    for (const char* Redirect : {"2>/dev/full", "2>&-"}) {
        SCOPED_TRACE(Redirect);
        TChild C("/bin/sh", {"-c", std::string("exec \"$0\" --runs 2 --pause-ms 0 --stats ") + Redirect, CConsole});
        std::vector<std::string> Out;
        EXPECT_TRUE(C.ReadAllLines(Out, Deadline()));
        const auto Status = C.Wait(Deadline());
        ASSERT_TRUE(Status);
        EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 3) << ExitCode(*Status);
    }
}
#endif

// Every bad argument in our own words: one line naming the option, the value
// and what is allowed, and status 2, about the first bad argument typed.
TEST(Console, BadArgumentsAreRefusedInOurOwnWords)
{
    struct TCase {
        std::vector<std::string> Args;
        std::string Line;
    };
    const TCase Cases[] = {
        {{"--runs", "abc"}, "--runs 'abc': expected a decimal number from 1 to 2147483647"},
        {{"-r", "3"}, "unknown option '-r'; see --help"},
        {{"--pause-ms", "-1"}, "--pause-ms '-1': expected a decimal number from 0 to 60000"},
        {{"--runs", "1", "--runs", "2"}, "--runs given more than once; give it once"},
        {{"--units", "0x10"}, "--units '0x10': expected a decimal number from 1 to 1000000"},
        {{"--fail-every", ""}, "--fail-every '': expected 0 (never) or a decimal number from 2 to 2147483647"},
        {{"--trace", ""}, "--trace '': expected a file name"},
        {{"--workers", "2", "--bogus", "--runs", "x"}, "unknown option '--bogus'; see --help"},
        {{"--runs", "x", "--bogus"}, "--runs 'x': expected a decimal number from 1 to 2147483647"},
    };
    for (const auto& Case : Cases) {
        TChild C(CConsole, Case.Args);
        std::vector<std::string> Out;
        EXPECT_TRUE(C.ReadAllLines(Out, Deadline()));
        const auto Status = C.Wait(Deadline());
        ASSERT_TRUE(Status);
        EXPECT_TRUE(ExitedNormally(*Status) && ExitCode(*Status) == 2) << Case.Line;
        EXPECT_TRUE(Out.empty());
        EXPECT_EQ(C.Stderr(), "jjdemo-console: " + Case.Line + "\n");
    }
}

}  // namespace
