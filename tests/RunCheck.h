// Checks the progress lines of whole runs: what a user reads in the log.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "work/uJJApple.h"
#include "work/uJJMgt.h"

// The line texts are the program's own (CAllDoneLine, CountLine,
// TJJApple::ToDetail and the rest): a line is read by taking its numbers
// and checking that the program would write exactly that line with them.
namespace runcheck {

inline constexpr int CFailurePeriod = TJJMgtParams{}.FailEvery;

// The decimal integers in ALine, in order.
inline std::vector<long> Numbers(const std::string& ALine)
{
    std::vector<long> Result;
    for (std::size_t I = 0; I < ALine.size();) {
        const bool Sign = ALine[I] == '-' && I + 1 < ALine.size() &&
                          std::isdigit(static_cast<unsigned char>(ALine[I + 1]));
        if (!Sign && !std::isdigit(static_cast<unsigned char>(ALine[I]))) {
            ++I;
            continue;
        }
        char* End = nullptr;
        Result.push_back(std::strtol(ALine.c_str() + I, &End, 10));
        I = static_cast<std::size_t>(End - ALine.c_str());
    }
    return Result;
}

struct TDetail {
    int Index = -1, Param = -1, Sum = -1;
    std::string State;
};

inline bool ParseDetail(const std::string& ALine, TDetail& ADetail)
{
    const auto N = Numbers(ALine);
    if (N.size() != 3)
        return false;
    TJJApple Unit;
    Unit.Index = static_cast<int>(N[0]);
    Unit.Param = static_cast<int>(N[1]);
    Unit.Sum = static_cast<int>(N[2]);
    for (const bool Worked : {false, true}) {
        Unit.Worked = Worked;
        if (Unit.ToDetail() == ALine) {
            ADetail = {Unit.Index, Unit.Param, Unit.Sum, CA_BooleanStr[Worked ? 1 : 0]};
            return true;
        }
    }
    return false;
}

struct TCount {
    int Total = -1, Done = -1, Requests = -1;
};

inline bool ParseCount(const std::string& ALine, TCount& ACount)
{
    const auto N = Numbers(ALine);
    if (N.size() != 3)
        return false;
    ACount = {static_cast<int>(N[0]), static_cast<int>(N[1]), static_cast<int>(N[2])};
    return CountLine(ACount.Total, ACount.Done, ACount.Requests) == ALine;
}

// Splits a log into runs, each ending with its "全部工作完成!" line. Lines
// after the last end line form an unfinished run, returned in ATail.
inline std::vector<std::vector<std::string>> SplitRuns(const std::vector<std::string>& ALines,
                                                       std::vector<std::string>* ATail = nullptr)
{
    std::vector<std::vector<std::string>> Runs(1);
    for (const auto& L : ALines) {
        Runs.back().push_back(L);
        if (L == CAllDoneLine)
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
    while (I < ALines.size() && ALines[I] != CAllDoneLine) {
        TDetail D;
        if (ALines[I] == CFailedLine) {
            if (I + 3 >= ALines.size())
                return Fail(I, "short failure block");
            if (!ParseDetail(ALines[I + 1], D) || D.Sum != 0 || D.State != "未计算" ||
                D.Param != D.Index + 100)
                return Fail(I + 1, "bad failed-unit line");
            if (ALines[I + 2] != CPutBackLine || ALines[I + 3] != CFailureRule)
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
        if (ALines[I + 2] != CSeparatorLine)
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
