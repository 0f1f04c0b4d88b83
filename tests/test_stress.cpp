// Restarts under stress: runs started the instant the previous run's end is
// served, and runs started after a random pause inside the wind-down. Every
// run must be complete, finish 100 distinct units once each and use all five
// workers. The runs are split into cases of ten so that ctest can run them
// side by side: they spend most of their time in the workers' pauses.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "RunCheck.h"
#include "RunHarness.h"
#include "TestUtil.h"
#include "work/uJJMgt.h"

using namespace testutil;

namespace {

constexpr int CRunsPerCase = 10;
constexpr int CCasesPerMode = 5;   // 50 runs of each mode
constexpr auto CRunGuard = 30s;    // a run takes about two seconds
constexpr int CMaxDelayMs = 300;

struct TStressCase {
    bool RandomDelay;
    int Chunk;
};

void PrintTo(const TStressCase& ACase, std::ostream* AOut)
{
    *AOut << (ACase.RandomDelay ? "random delay" : "instant") << ", chunk " << ACase.Chunk;
}

std::vector<TStressCase> Cases()
{
    std::vector<TStressCase> Result;
    for (const bool Random : {false, true})
        for (int Chunk = 0; Chunk < CCasesPerMode; ++Chunk)
            Result.push_back({Random, Chunk});
    return Result;
}

class Restarts : public ::testing::TestWithParam<TStressCase> {};

TEST_P(Restarts, EveryRunIsCompleteAndUsesEveryWorker)
{
    const TStressCase& Case = GetParam();
    // A fixed seed per case: a failure names the delays it saw.
    std::mt19937 Random(static_cast<std::uint32_t>(1000 + Case.Chunk));
    std::uniform_int_distribution<int> DelayMs(0, CMaxDelayMs);
    TRunHarness H;
    std::size_t RunStart = 0;
    for (int Run = 1; Run <= CRunsPerCase; ++Run) {
        SCOPED_TRACE("run " + std::to_string(Run));
        if (Case.RandomDelay && Run > 1) {
            const auto Delay = std::chrono::milliseconds(DelayMs(Random));
            SCOPED_TRACE("started " + std::to_string(Delay.count()) + " ms after the end");
            const auto Until = TClock::now() + Delay;
            WaitUntil([&] { return TClock::now() >= Until; });   // keeps serving hand-overs
        }
        H.Mgt->StartWork();
        ASSERT_TRUE(WaitUntil([&] { return H.Ends == Run || !H.Errors.empty(); }, CRunGuard));
        ASSERT_TRUE(H.Errors.empty()) << H.Errors.front();

        const std::vector<std::string> Lines(H.Lines.begin() + static_cast<std::ptrdiff_t>(RunStart),
                                             H.Lines.end());
        ASSERT_TRUE(runcheck::CheckRun(Lines));
        std::set<int> Workers;
        for (std::size_t I = RunStart; I < H.Lines.size(); ++I) {
            runcheck::TDetail D;
            if (runcheck::ParseDetail(H.Lines[I], D) && D.State == "已处理")
                Workers.insert(H.LineWorkers[I]);
        }
        EXPECT_EQ(Workers, (std::set<int>{0, 1, 2, 3, 4})) << "not every worker finished a unit";
        RunStart = H.Lines.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Restarts, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TStressCase>& AInfo) {
                             return std::string(AInfo.param.RandomDelay ? "RandomDelay" : "Instant") +
                                    std::to_string(AInfo.param.Chunk);
                         });

}  // namespace
