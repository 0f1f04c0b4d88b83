// Checks the progress lines of whole runs: what a user reads in the log.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "work/uJJMgt.h"

namespace runcheck {

inline const std::string CDone = "全部工作完成!";
inline const std::string CFailed = "模拟线程出错!";
inline const std::string CPutBack = "出错数据已放回List";
inline const std::string CStars(40, '*');
inline const std::string CDashes(60, '-');
inline constexpr int CFailurePeriod = TJJMgtParams{}.FailEvery;

struct TDetail {
    int Index = -1, Param = -1, Sum = -1;
    std::string State;
};

inline bool ParseDetail(const std::string& ALine, TDetail& ADetail)
{
    char State[64] = {};
    int Used = 0;
    if (std::sscanf(ALine.c_str(), "任务信息:Index:%d,Param:%d,Sum:%d,状态:%63s%n", &ADetail.Index,
                    &ADetail.Param, &ADetail.Sum, State, &Used) != 4 ||
        static_cast<std::size_t>(Used) != ALine.size())
        return false;
    ADetail.State = State;
    return true;
}

struct TCount {
    int Total = -1, Done = -1, Requests = -1;
};

inline bool ParseCount(const std::string& ALine, TCount& ACount)
{
    int Used = 0;
    return std::sscanf(ALine.c_str(), "总工作量:%d,已完成工作量:%d,总执行次数:%d%n", &ACount.Total,
                       &ACount.Done, &ACount.Requests, &Used) == 3 &&
           static_cast<std::size_t>(Used) == ALine.size();
}

// Splits a log into runs, each ending with its "全部工作完成!" line. Lines
// after the last end line form an unfinished run, returned in ATail.
inline std::vector<std::vector<std::string>> SplitRuns(const std::vector<std::string>& ALines,
                                                       std::vector<std::string>* ATail = nullptr)
{
    std::vector<std::vector<std::string>> Runs(1);
    for (const auto& L : ALines) {
        Runs.back().push_back(L);
        if (L == CDone)
            Runs.emplace_back();
    }
    if (ATail)
        *ATail = Runs.back();
    Runs.pop_back();
    return Runs;
}

// One complete run: failure blocks of four lines, one finished block of
// three lines for every unit with the right sum, finished counts 1..100 in
// order, a last request count of at least 105, and the end line last.
//
// A request fails when its number is a multiple of 18 and it got a unit.
// Requests 1..100 always get one (at the k-th at most k - 1 units are
// taken), so requests 18..90 give at least five failures; later multiples
// fail only if they found a unit. So a run has at least five failure blocks,
// and no more blocks before a count line than multiples of 18 up to that
// line's request count.
inline ::testing::AssertionResult CheckRun(const std::vector<std::string>& ALines)
{
    auto Fail = [&](std::size_t AAt, const std::string& AWhy) {
        return ::testing::AssertionFailure()
               << AWhy << " at line " << AAt << ": '" << (AAt < ALines.size() ? ALines[AAt] : "<end>")
               << "'";
    };
    std::set<int> Finished;
    int Failures = 0, LastDone = 0, LastRequests = 0;
    std::size_t I = 0;
    while (I < ALines.size() && ALines[I] != CDone) {
        TDetail D;
        if (ALines[I] == CFailed) {
            if (I + 3 >= ALines.size())
                return Fail(I, "short failure block");
            if (!ParseDetail(ALines[I + 1], D) || D.Sum != 0 || D.State != "未计算" ||
                D.Param != D.Index + 100)
                return Fail(I + 1, "bad failed-unit line");
            if (ALines[I + 2] != CPutBack || ALines[I + 3] != CStars)
                return Fail(I + 2, "bad failure block end");
            ++Failures;
            I += 4;
            continue;
        }
        if (!ParseDetail(ALines[I], D))
            return Fail(I, "unexpected line");
        if (D.State != "已处理" || D.Param != D.Index + 100 ||
            D.Sum != D.Param * (D.Param + 1) / 2)
            return Fail(I, "bad finished-unit line");
        if (!Finished.insert(D.Index).second)
            return Fail(I, "unit finished twice");
        TCount C;
        if (I + 2 >= ALines.size() || !ParseCount(ALines[I + 1], C))
            return Fail(I + 1, "missing count line");
        if (C.Total != 100 || C.Done != LastDone + 1 || C.Requests < LastRequests)
            return Fail(I + 1, "bad counts");
        if (Failures > C.Requests / CFailurePeriod)
            return Fail(I + 1, std::to_string(Failures) + " failure blocks before this count line");
        if (ALines[I + 2] != CDashes)
            return Fail(I + 2, "missing separator");
        LastDone = C.Done;
        LastRequests = C.Requests;
        I += 3;
    }
    if (I + 1 != ALines.size())
        return Fail(I, "the end line must come once, last");
    if (Finished.size() != 100 || *Finished.begin() != 0 || *Finished.rbegin() != 99)
        return ::testing::AssertionFailure() << Finished.size() << " distinct units finished";
    if (Failures < 5 || Failures > LastRequests / CFailurePeriod)
        return ::testing::AssertionFailure()
               << Failures << " failure blocks for " << LastRequests << " requests";
    if (LastRequests < 105)
        return ::testing::AssertionFailure() << "last request count " << LastRequests << " < 105";
    return ::testing::AssertionSuccess();
}

}  // namespace runcheck
