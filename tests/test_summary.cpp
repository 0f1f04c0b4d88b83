// Tests of the run summary (TJJRunSummary, TJJSummaryFeed) on runs laid out
// here span by span: workers with fixed times for each step, a lock handed
// on in the order asked for, after a fixed hand-off latency. The layout
// keeps its own tally of what the summary should find, so the expected
// numbers come from the knobs and the layout, not from the summary.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "trace/uJJEventStream.h"
#include "trace/uJJRunSummary.h"
#include "trace/uJJTrace.h"

#include "SummaryCheck.h"

namespace {

constexpr std::int64_t CUs = 1000;
constexpr std::int64_t CMs = 1000 * CUs;
// The model's stated promise: a run bound by the lock makes its ceiling
// within this share.
constexpr double CCeilingTolerance = 0.20;

struct TKnobs {
    const char* Name;
    std::int32_t Workers;
    std::int32_t Units;
    std::int64_t Request;   // the lock held to ask for a unit
    std::int64_t Work;
    std::int64_t Report;    // the lock held to report it, Ui of it at its end
    std::int64_t Ui;
    std::int64_t Pause;
    std::int64_t HandOff;   // from a release to the next take, a worker queued
    std::int32_t FailEvery;
    TJJLimit Limit;         // what should bind it
};

void PrintTo(const TKnobs& AKnobs, std::ostream* AOut)
{
    *AOut << AKnobs.Name;
}

// A laid-out run and the tally kept while laying it out, cut to the run.
struct TLaidOut {
    std::vector<TJJSpan> Spans;
    TJJRunRecord Record;
    std::int64_t Begin = 0, End = -1;
    std::int64_t Held = 0, Ui = 0, HandOff = 0;
    std::vector<TJJWorkerTime> PerWorker;
    std::int64_t Cycles = 0, Done = 0;   // work spans inside the run, and those that finished
};

constexpr std::uint32_t CRun = 1;

class TLayout {
public:
    explicit TLayout(const TKnobs& AKnobs) : K(AKnobs)
    {
        R.Record.Run = CRun;
        R.PerWorker.resize(static_cast<std::size_t>(K.Workers));
        Add(0, TJJSpanKind::skRunStart, 0, 0);
    }

    TLaidOut Run()
    {
        struct TWorker {
            std::int64_t Arrives = 0;
            bool Reporting = false, Stopped = false;
            std::int32_t Unit = -1;
            bool Fails = false;
        };
        std::vector<TWorker> Workers(static_cast<std::size_t>(K.Workers));
        std::int32_t Free = K.Units, Finished = 0, Requests = 0;
        std::int64_t Release = std::numeric_limits<std::int64_t>::min();
        for (;;) {
            // First come, first served: the worker that asked first.
            TWorker* Next = nullptr;
            std::int32_t Lane = 0;
            for (std::size_t W = 0; W < Workers.size(); ++W)
                if (!Workers[W].Stopped && (Next == nullptr || Workers[W].Arrives < Next->Arrives)) {
                    Next = &Workers[W];
                    Lane = static_cast<std::int32_t>(W) + 1;
                }
            if (Next == nullptr)
                break;
            const std::int64_t Asked = Next->Arrives;
            const bool Queued = Asked <= Release;
            const std::int64_t Take = Queued ? Release + K.HandOff : Asked;
            if (Queued)
                Tally(R.HandOff, Release, Take);
            const std::int64_t Hold = Next->Reporting ? K.Report : K.Request;
            const std::int64_t Let = Take + Hold;
            Release = Let;
            const TJJStatus Status = !Next->Reporting ? TJJStatus::jsGetData
                                     : Next->Fails   ? TJJStatus::jsErr
                                                     : TJJStatus::jsFinished;
            Add(Lane, TJJSpanKind::skLockWait, Asked, Take, Next->Unit, Status);
            Add(Lane, TJJSpanKind::skLockHeld, Take, Let, Next->Unit, Status);
            TJJWorkerTime& Time = R.PerWorker[static_cast<std::size_t>(Lane - 1)];
            Tally(Time.LockWait, Asked, Take);
            Tally(R.Held, Take, Let);
            if (!Next->Reporting) {
                if (R.End < 0 || Take < R.End)
                    ++Requests;
                Tally(Time.Holding, Take, Let);
                if (Free == 0) {
                    Add(Lane, TJJSpanKind::skRequest, Asked, Let, -1, Status);
                    Next->Stopped = true;
                    Stopped[Lane] = Let;
                    continue;
                }
                --Free;
                Next->Unit = Requests;   // any index will do
                Next->Fails = K.FailEvery > 0 && Requests % K.FailEvery == 0;
                Add(Lane, TJJSpanKind::skRequest, Asked, Let, Next->Unit, Status);
                Add(Lane, TJJSpanKind::skWork, Let, Let + K.Work, Next->Unit, Status, Next->Fails);
                Tally(Time.Working, Let, Let + K.Work);
                if (Inside(Let, Let + K.Work)) {
                    ++R.Cycles;
                    R.Done += Next->Fails ? 0 : 1;
                }
                Next->Arrives = Let + K.Work;
                Next->Reporting = true;
                continue;
            }
            // The report: its lines at the end of the hold, each a UI closure.
            const std::int64_t UiFrom = Let - K.Ui;
            Add(Lane, TJJSpanKind::skUiWait, UiFrom, Let, Next->Unit, Status);
            Add(0, TJJSpanKind::skUiRun, UiFrom, Let);
            Tally(Time.Holding, Take, UiFrom);
            Tally(Time.HoldingUi, UiFrom, Let);
            Tally(R.Ui, UiFrom, Let);
            Add(Lane, TJJSpanKind::skReport, Asked, Let, Next->Unit, Status);
            if (Next->Fails) {
                ++Free;
                ++R.Record.Stats.Failures;
            } else if (++Finished == K.Units) {
                R.End = Let;
                Add(Lane, TJJSpanKind::skRunEnd, Let, Let);
                R.Record.Stats.Finished = Finished;
                R.Record.Stats.Requests = Requests;
                // What was cut to the run before its end was known.
                Recut();
            }
            Add(Lane, TJJSpanKind::skPause, Let, Let + K.Pause);
            Tally(Time.Pausing, Let, Let + K.Pause);
            Next->Arrives = Let + K.Pause;
            Next->Reporting = false;
            Next->Unit = -1;
        }
        // As the recorder has them: the end, and the hand-offs it counted.
        R.Record.End = R.End;
        R.Record.HandOff = R.HandOff;
        for (std::int32_t W = 0; W < K.Workers; ++W) {
            const auto Stop = Stopped.find(W + 1);
            R.PerWorker[static_cast<std::size_t>(W)].Rest =
                Stop == Stopped.end() ? 0 : R.End - std::min(R.End, Stop->second);
        }
        return R;
    }

private:
    bool Inside(std::int64_t ABegin, std::int64_t AEnd) const
    {
        return ABegin >= R.Begin && (R.End < 0 || AEnd <= R.End);
    }

    // AInto gets [ABegin, AEnd] cut to the run; the end, while unknown,
    // cuts later (Recut).
    void Tally(std::int64_t& AInto, std::int64_t ABegin, std::int64_t AEnd)
    {
        const std::int64_t To = R.End < 0 ? AEnd : std::min(AEnd, R.End);
        const std::int64_t Part = std::max<std::int64_t>(0, To - std::max(ABegin, R.Begin));
        AInto += Part;
        Parts.push_back({&AInto, ABegin, AEnd, Part});
    }
    void Recut()
    {
        for (const TPart& P : Parts) {
            const std::int64_t Now = std::max<std::int64_t>(0, std::min(P.End, R.End) - std::max(P.Begin, R.Begin));
            *P.Into += Now - P.Counted;
        }
        Parts.clear();
        // A work span still running at the end is no complete cycle.
        R.Cycles = R.Done = 0;
        for (const TJJSpan& S : R.Spans)
            if (S.Kind == TJJSpanKind::skWork && Inside(S.Begin, S.End)) {
                ++R.Cycles;
                R.Done += S.Failed ? 0 : 1;
            }
    }

    void Add(std::int32_t ALane, TJJSpanKind AKind, std::int64_t ABegin, std::int64_t AEnd, std::int32_t AUnit = -1,
             TJJStatus AStatus = TJJStatus::jsGetData, bool AFailed = false)
    {
        TJJSpan S;
        S.Begin = ABegin;
        S.End = AEnd;
        S.Lane = ALane;
        S.Unit = AUnit;
        S.Run = CRun;
        S.Kind = AKind;
        S.Status = AStatus;
        S.Failed = AFailed;
        R.Spans.push_back(S);
    }

    struct TPart {
        std::int64_t* Into;
        std::int64_t Begin, End, Counted;
    };
    const TKnobs K;
    TLaidOut R;
    std::vector<TPart> Parts;
    std::map<std::int32_t, std::int64_t> Stopped;   // lane -> when its last request let the lock go
};

const TKnobs CRuns[] = {
    // Eight workers for a lock held 3 ms a unit, cycles of 6 ms: the lock.
    {"LockBound", 8, 120, 1 * CMs, 1 * CMs, 2 * CMs, CMs / 2, 2 * CMs, 100 * CUs, 0, TJJLimit::lmLock},
    // The same, but the report's hold is nearly all waiting for the UI thread.
    {"UiBound", 8, 120, 1 * CMs, 1 * CMs, 2 * CMs, 1800 * CUs, 2 * CMs, 100 * CUs, 0, TJJLimit::lmUiThread},
    // Two workers pausing 10 ms after a short unit; failures add cycles.
    {"PauseBound", 2, 60, 100 * CUs, 1 * CMs, 200 * CUs, 100 * CUs, 10 * CMs, 10 * CUs, 7, TJJLimit::lmPauses},
    // Two workers working 10 ms on each unit and pausing 1.
    {"WorkBound", 2, 60, 100 * CUs, 10 * CMs, 200 * CUs, 100 * CUs, 1 * CMs, 10 * CUs, 0, TJJLimit::lmWork},
    // One worker, no pause, nothing to wait for: its own cycle, all work.
    {"OneWorker", 1, 30, 50 * CUs, 2 * CMs, 100 * CUs, 50 * CUs, 0, 10 * CUs, 4, TJJLimit::lmWork},
};

class RunSummaryOf : public ::testing::TestWithParam<TKnobs> {};

TEST_P(RunSummaryOf, FindsTheLayoutsTimesCeilingAndLimit)
{
    const TKnobs& K = GetParam();
    const TLaidOut L = TLayout(K).Run();
    ASSERT_GT(L.End, 0) << "the layout never finished its units";
    const TJJRunSummary S = TJJRunSummary::Of(L.Spans, L.Record, K.Workers);
    ASSERT_TRUE(S.Known);
    EXPECT_EQ(S.Length(), L.End - L.Begin);
    EXPECT_EQ(S.Finished, K.Units);

    // The lock, per finished unit.
    EXPECT_EQ(S.LockHeldPerUnit, L.Held / K.Units);
    EXPECT_EQ(S.LockUiPerUnit, L.Ui / K.Units);
    EXPECT_EQ(S.HandOffPerUnit, L.HandOff / K.Units);
    EXPECT_EQ(S.UiBusy, L.Ui);

    // A cycle per finished unit: each step's fixed time, as many cycles as
    // the finished units took.
    ASSERT_GT(L.Done, 0);
    const auto PerUnit = [&](std::int64_t ANs) { return ANs * L.Cycles / L.Done; };
    EXPECT_EQ(S.CyclePause, PerUnit(K.Pause));
    EXPECT_EQ(S.CycleWork, PerUnit(K.Request + K.Work + K.Report));

    const double LockCeiling = 1e9 / static_cast<double>(L.Held / K.Units + L.HandOff / K.Units);
    const double WorkerCeiling = 1e9 * K.Workers / static_cast<double>(S.CyclePause + S.CycleWork);
    EXPECT_DOUBLE_EQ(S.LockCeiling, LockCeiling);
    EXPECT_DOUBLE_EQ(S.WorkerCeiling, WorkerCeiling);
    EXPECT_DOUBLE_EQ(S.Ceiling, std::min(LockCeiling, WorkerCeiling));
    const double Measured = 1e9 * K.Units / static_cast<double>(L.End - L.Begin);
    EXPECT_DOUBLE_EQ(S.Measured, Measured);
    EXPECT_EQ(S.Limit, K.Limit) << LimitName(S.Limit) << ": " << S.Sentence();
    // What the model promises: a run bound by the lock goes at its ceiling.
    if (K.Limit == TJJLimit::lmLock || K.Limit == TJJLimit::lmUiThread) {
        EXPECT_NEAR(Measured, S.Ceiling, CCeilingTolerance * S.Ceiling);
    }

    // Each worker's time adds up to the run: what it did, and after it
    // stopped, nothing.
    ASSERT_EQ(S.PerWorker.size(), static_cast<std::size_t>(K.Workers));
    for (std::size_t W = 0; W < S.PerWorker.size(); ++W) {
        SCOPED_TRACE("worker " + std::to_string(W + 1));
        const TJJWorkerTime& Got = S.PerWorker[W];
        const TJJWorkerTime& Want = L.PerWorker[W];
        EXPECT_EQ(Got.Working, Want.Working);
        EXPECT_EQ(Got.LockWait, Want.LockWait);
        EXPECT_EQ(Got.Holding, Want.Holding);
        EXPECT_EQ(Got.HoldingUi, Want.HoldingUi);
        EXPECT_EQ(Got.Pausing, Want.Pausing);
        EXPECT_EQ(Got.Rest, Want.Rest);
        EXPECT_NEAR(S.Share(Got.Working) + S.Share(Got.LockWait) + S.Share(Got.Holding) + S.Share(Got.HoldingUi) +
                        S.Share(Got.Pausing) + S.Share(Want.Rest),
                    1.0, 1e-9);
    }

    // The sentence names the numbers of what bound the run.
    const std::string Sentence = S.Sentence();
    const bool ByLock = K.Limit == TJJLimit::lmLock || K.Limit == TJJLimit::lmUiThread;
    EXPECT_NE(Sentence.find(ByLock ? "whatever the number of workers" : "pausing"), std::string::npos) << Sentence;
    char Rate[32];
    // The lock's ceiling is a bound; the workers' is their cycle's steady
    // pace, which a short run may pass (its first cycles have no pause).
    std::snprintf(Rate, sizeof Rate, ByLock ? "at most %.0f units/s" : "about %.0f units/s", S.Ceiling);
    EXPECT_NE(Sentence.find(Rate), std::string::npos) << Sentence;
}

INSTANTIATE_TEST_SUITE_P(Runs, RunSummaryOf, ::testing::ValuesIn(CRuns),
                         [](const ::testing::TestParamInfo<TKnobs>& AInfo) { return std::string(AInfo.param.Name); });

TJJRunSummary Summary(const std::vector<TJJSpan>& ASpans, const TLaidOut& AL, std::int32_t AWorkers)
{
    return TJJRunSummary::Of(ASpans, AL.Record, AWorkers);
}

// Spans of other runs around it change nothing; without its start or end
// the run has no ceiling, and says so.
TEST(RunSummary, KeepsToItsRun)
{
    const TKnobs& K = CRuns[0];
    const TLaidOut L = TLayout(K).Run();
    const TJJRunSummary Alone = Summary(L.Spans, L, K.Workers);

    // The same run once more, later, as run 2: the first is unchanged.
    std::vector<TJJSpan> Two = L.Spans;
    const std::int64_t Later = L.End + 50 * CMs;
    for (TJJSpan S : L.Spans) {
        S.Begin += Later;
        S.End += Later;
        S.Run = 2;
        Two.push_back(S);
    }
    const TJJRunSummary First = Summary(Two, L, K.Workers);
    EXPECT_EQ(First.Length(), Alone.Length());
    EXPECT_EQ(First.LockPerUnit(), Alone.LockPerUnit());
    EXPECT_EQ(First.CyclePerUnit(), Alone.CyclePerUnit());
    EXPECT_EQ(First.PerWorker[0].Working, Alone.PerWorker[0].Working);
    TJJRunRecord Second = L.Record;
    Second.Run = 2;
    const TJJRunSummary Next = TJJRunSummary::Of(Two, Second, K.Workers);
    EXPECT_EQ(Next.Begin, Alone.Begin + Later);
    EXPECT_EQ(Next.LockHeldPerUnit, Alone.LockHeldPerUnit);

    for (const TJJSpanKind Missing : {TJJSpanKind::skRunStart, TJJSpanKind::skRunEnd}) {
        std::vector<TJJSpan> Cut;
        std::copy_if(L.Spans.begin(), L.Spans.end(), std::back_inserter(Cut),
                     [&](const TJJSpan& S) { return S.Kind != Missing; });
        const TJJRunSummary S = Summary(Cut, L, K.Workers);
        EXPECT_FALSE(S.Known);
        EXPECT_EQ(S.Limit, TJJLimit::lmUnknown);
        EXPECT_EQ(S.Length(), 0);
    }
}

// The UI thread's own work between closures (a window's painting, input,
// timers and other events) is summed by kind, each span cut to the run; it
// is not counted among the closures.
TEST(RunSummary, SumsTheUiThreadsOwnWorkByKindInsideTheRun)
{
    const TKnobs& K = CRuns[0];
    TLaidOut L = TLayout(K).Run();
    const TJJRunSummary Without = Summary(L.Spans, L, K.Workers);
    ASSERT_TRUE(Without.Known);
    EXPECT_EQ(Without.UiOwnTotal(), 0);
    struct TOwn {
        TJJUiWork Work;
        std::int64_t Begin, End;   // from the run's start; End past the run's end for the last two
        std::int64_t Inside;       // the part inside the run
    };
    const std::int64_t Length = L.End - L.Begin;
    const TOwn Own[] = {
        {TJJUiWork::uwPaint, 1 * CMs, 3 * CMs, 2 * CMs},
        {TJJUiWork::uwInput, 5 * CMs, 5 * CMs + 500 * CUs, 500 * CUs},
        {TJJUiWork::uwOther, -2 * CMs, 250 * CUs, 250 * CUs},        // began before the run
        {TJJUiWork::uwTimer, Length - 1 * CMs, Length + 4 * CMs, 1 * CMs},   // ran past its end
        {TJJUiWork::uwPaint, Length + 1 * CMs, Length + 2 * CMs, 0},         // after it
    };
    std::array<std::int64_t, 4> Want{};
    for (const TOwn& O : Own) {
        TJJSpan S;
        S.Lane = 0;
        S.Kind = TJJSpanKind::skUiOwn;
        S.Unit = static_cast<std::int32_t>(O.Work);
        S.Run = CRun;
        S.Begin = L.Begin + O.Begin;
        S.End = L.Begin + O.End;
        L.Spans.push_back(S);
        Want[static_cast<std::size_t>(O.Work)] += O.Inside;
    }
    const TJJRunSummary With = Summary(L.Spans, L, K.Workers);
    EXPECT_EQ(With.UiOwn, Want);
    EXPECT_EQ(With.UiOwnTotal(), 2 * CMs + 500 * CUs + 250 * CUs + 1 * CMs);
    EXPECT_EQ(With.UiBusy, Without.UiBusy) << "own work counted among the closures";
    EXPECT_EQ(With.Limit, Without.Limit);
    EXPECT_DOUBLE_EQ(With.Ceiling, Without.Ceiling);
}

// Lines the UI thread shows after their workers went on (the posted
// hand-over): the lock is short, but the UI thread spends more per unit on
// the lines than the lock or the workers' cycle allow, and so bounds the
// run by its own ceiling, which the sentence names.
TEST(RunSummary, AUiThreadSlowerThanTheLockBoundsTheRunByItsOwnCeiling)
{
    const TKnobs& K = CRuns[0];
    TLaidOut L = TLayout(K).Run();
    const TJJRunSummary Base = Summary(L.Spans, L, K.Workers);
    ASSERT_TRUE(Base.Known);
    EXPECT_GT(Base.UiCeiling, Base.LockCeiling) << "blocking, the lock's ceiling holds the waits for the lines";
    EXPECT_FALSE(Base.UiLinesBound());
    // Twice what the lower of the other two ceilings allows a unit, in
    // closures of a tenth of the run each, all inside it.
    const std::int64_t Slowest = std::max(Base.LockPerUnit(), Base.CyclePerUnit() / K.Workers);
    const std::int64_t Total = 2 * Slowest * Base.Finished;
    const std::int64_t Piece = (L.End - L.Begin) / 10;
    ASSERT_GT(Piece, 0);
    std::int64_t Added = 0;
    for (std::int64_t At = 0; Added < Total; At = (At + Piece) % (L.End - L.Begin - Piece)) {
        TJJSpan S;
        S.Lane = 0;
        S.Kind = TJJSpanKind::skUiRun;
        S.Run = CRun;
        S.Begin = L.Begin + At;
        S.End = S.Begin + std::min(Piece, Total - Added);
        Added += S.End - S.Begin;
        L.Spans.push_back(S);
    }
    const TJJRunSummary S = Summary(L.Spans, L, K.Workers);
    EXPECT_EQ(S.UiBusy, Base.UiBusy + Total);
    EXPECT_EQ(S.UiPerUnit(), S.UiBusy / S.Finished);
    EXPECT_EQ(S.Limit, TJJLimit::lmUiThread);
    EXPECT_TRUE(S.UiLinesBound());
    EXPECT_DOUBLE_EQ(S.Ceiling, S.UiCeiling);
    EXPECT_LT(S.UiCeiling, S.LockCeiling);
    EXPECT_LT(S.UiCeiling, S.WorkerCeiling);
    EXPECT_DOUBLE_EQ(S.LockCeiling, Base.LockCeiling) << "the lock is as it was";
    const std::string Sentence = S.Sentence();
    EXPECT_NE(Sentence.find("showing lines"), std::string::npos) << Sentence;
    char Rate[32];
    std::snprintf(Rate, sizeof Rate, "at most %.0f units/s", S.UiCeiling);
    EXPECT_NE(Sentence.find(Rate), std::string::npos) << Sentence;
}

// The laid-out run as a posted one ends: the UI thread still has its lines
// to show when the coordinator raises the end, for ACatchUp more, and shows
// the end (TJJRunRecord::Shown) 1 us before the worker that raised it lets
// the lock go. So every moment of a worker's from the end on comes ACatchUp
// later (the end's instant stays where it was raised), and the UI thread
// spends the catching-up in closures of 1 ms with 0.1 ms of painting after
// each.
struct TPostedRun {
    std::vector<TJJSpan> Spans;
    TJJRunRecord Record;
    std::int64_t Closures = 0, Painting = 0;   // ns of the catching-up
};

TPostedRun Posted(const TLaidOut& AL, std::int64_t ACatchUp)
{
    TPostedRun P;
    P.Record = AL.Record;
    P.Record.Shown = AL.End + ACatchUp - CUs;
    const auto Later = [&](std::int64_t AT) { return AT >= AL.End ? AT + ACatchUp : AT; };
    for (TJJSpan S : AL.Spans) {
        if (S.Lane > 0 && S.Kind != TJJSpanKind::skRunEnd) {
            S.Begin = Later(S.Begin);
            S.End = Later(S.End);
        }
        P.Spans.push_back(S);
    }
    for (std::int64_t At = AL.End; At < P.Record.Shown;) {
        TJJSpan S;
        S.Lane = 0;
        S.Run = AL.Record.Run;
        S.Kind = TJJSpanKind::skUiRun;
        S.Begin = At;
        S.End = std::min(At + CMs, P.Record.Shown);
        P.Closures += S.End - S.Begin;
        P.Spans.push_back(S);
        At = S.End;
        if (At >= P.Record.Shown)
            break;
        S.Kind = TJJSpanKind::skUiOwn;
        S.Unit = static_cast<std::int32_t>(TJJUiWork::uwPaint);
        S.Begin = At;
        S.End = std::min(At + CMs / 10, P.Record.Shown);
        P.Painting += S.End - S.Begin;
        P.Spans.push_back(S);
        At = S.End;
    }
    return P;
}

// Posted, the run lasts until the UI thread has shown its end: the
// catching-up's closures count in the UI thread's time, the worker that
// raised the end holds the lock waiting for them, the UI thread binds the
// run, and the rate is made over the longer run, within every ceiling. A
// record shown before its end (or never) keeps the run as it was.
TEST(RunSummary, APostedRunLastsUntilTheUiThreadHasShownItsEnd)
{
    const TKnobs& K = CRuns[0];
    const TLaidOut L = TLayout(K).Run();
    const TJJRunSummary Base = Summary(L.Spans, L, K.Workers);
    ASSERT_TRUE(Base.Known);
    ASSERT_NE(Base.Limit, TJJLimit::lmUiThread);
    // Twice the run again: more than the lock's time per unit.
    const TPostedRun P = Posted(L, 2 * (L.End - L.Begin));
    const TJJRunSummary S = TJJRunSummary::Of(P.Spans, P.Record, K.Workers);
    ASSERT_TRUE(S.Known);
    EXPECT_EQ(S.Begin, L.Begin);
    EXPECT_EQ(S.End, P.Record.Shown);
    EXPECT_EQ(S.Raised, L.End) << "where the coordinator raised the end";
    EXPECT_EQ(S.UiBusy, Base.UiBusy + P.Closures);
    EXPECT_EQ(S.UiOwn[static_cast<std::size_t>(TJJUiWork::uwPaint)], P.Painting);
    EXPECT_DOUBLE_EQ(S.Measured, 1e9 * K.Units / static_cast<double>(P.Record.Shown - L.Begin));
    EXPECT_EQ(S.LockUiPerUnit, (L.Ui + P.Record.Shown - L.End) / K.Units)
        << "the worker that raised the end waits for the catching-up under the lock";
    EXPECT_EQ(S.Limit, TJJLimit::lmUiThread) << S.Sentence();
    EXPECT_LE(S.Measured, S.UiCeiling) << "the UI thread cannot be busy for longer than the run";
    EXPECT_LE(S.Measured, S.LockCeiling) << "the lock cannot be held for longer than the run";

    TJJRunRecord Early = P.Record;
    Early.Shown = L.End - CMs;
    EXPECT_TRUE(summarycheck::Same(TJJRunSummary::Of(L.Spans, Early, K.Workers), Base));
}

// Taken before the hold that ended the run was recorded (its worker records
// it as it lets the lock go, after the end has reached the UI thread): the
// hold still counts, from the wait that led to it to the run's end.
TEST(RunSummary, CountsTheHoldStillOpenAtTheEnd)
{
    const TKnobs& K = CRuns[1];
    const TLaidOut L = TLayout(K).Run();
    const TJJRunSummary Whole = Summary(L.Spans, L, K.Workers);
    std::vector<TJJSpan> Taken;
    std::int32_t Dropped = 0;
    for (const TJJSpan& S : L.Spans) {
        if (S.Kind == TJJSpanKind::skLockHeld && S.Begin < L.End && S.End >= L.End) {
            ++Dropped;
            continue;
        }
        Taken.push_back(S);
    }
    ASSERT_EQ(Dropped, 1);
    const TJJRunSummary Early = Summary(Taken, L, K.Workers);
    EXPECT_EQ(Early.LockHeldPerUnit, Whole.LockHeldPerUnit);
    EXPECT_EQ(Early.LockUiPerUnit, Whole.LockUiPerUnit);
    for (std::size_t W = 0; W < Whole.PerWorker.size(); ++W) {
        EXPECT_EQ(Early.PerWorker[W].Holding, Whole.PerWorker[W].Holding) << "worker " << W + 1;
        EXPECT_EQ(Early.PerWorker[W].Rest, Whole.PerWorker[W].Rest) << "worker " << W + 1;
    }
}

// Where a span goes in its lane's order as the recorder adds them: each at
// its end; at one moment, a wait before what happens under its hold, the
// hold before the call it served.
int AddRank(TJJSpanKind AKind)
{
    switch (AKind) {
    case TJJSpanKind::skPause:
    case TJJSpanKind::skWork: return 0;
    case TJJSpanKind::skLockWait: return 1;
    case TJJSpanKind::skUiWait: return 2;
    case TJJSpanKind::skLockHeld: return 4;
    case TJJSpanKind::skRequest:
    case TJJSpanKind::skReport: return 5;
    default: return 3;
    }
}

// The layout's run, then the same again as run 2 a while later; APosted:
// each ends as a posted run does, its catching-up as long as the run.
struct TTwoRuns {
    std::vector<TJJSpan> Spans;   // in the order the recorder adds them
    std::vector<TJJRunRecord> Records;
};

TTwoRuns TwoRuns(const TLaidOut& AL, bool APosted)
{
    TTwoRuns Result;
    const std::int64_t CatchUp = APosted ? AL.End - AL.Begin : 0;
    const TPostedRun P = APosted ? Posted(AL, CatchUp) : TPostedRun{AL.Spans, AL.Record};
    Result.Spans = P.Spans;
    const std::int64_t Later = AL.End + CatchUp + 50 * CMs;
    for (TJJSpan S : P.Spans) {
        S.Begin += Later;
        S.End += Later;
        S.Run = 2;
        Result.Spans.push_back(S);
    }
    std::stable_sort(Result.Spans.begin(), Result.Spans.end(), [](const TJJSpan& A, const TJJSpan& B) {
        return A.End != B.End ? A.End < B.End : AddRank(A.Kind) < AddRank(B.Kind);
    });
    Result.Records = {P.Record, P.Record};
    Result.Records[1].Run = 2;
    Result.Records[1].End += Later;
    if (APosted)
        Result.Records[1].Shown += Later;
    return Result;
}

// A run's summary made as its spans stream in agrees with Of over the same
// spans, however they were cut into takes: each take holds what every lane
// added before it, and a run's record comes with the first take after its
// end (posted: after its end was shown; the takes before that make no
// summary). Withheld: the hold that ended each run is still open when that
// take is made, and comes with the next.
TEST(SummaryFeed, AgreesWithOfOverTheSameSpans)
{
    for (const TKnobs& K : CRuns)
        for (const bool PostedRuns : {false, true}) {
            const TLaidOut L = TLayout(K).Run();
            ASSERT_GT(L.End, 0) << K.Name;
            const TTwoRuns Two = TwoRuns(L, PostedRuns);
            for (const std::int64_t Every : {CMs / 2, 3 * CMs, 1000 * CMs})
                for (const bool Withheld : {false, true}) {
                    SCOPED_TRACE(std::string(K.Name) + (PostedRuns ? ", posted" : "") + ", a take every " +
                                 std::to_string(Every / CUs) + " us" + (Withheld ? ", the last hold withheld" : ""));
                    TJJSummaryFeed Feed;
                    std::vector<TJJSpan> Fed;
                    // Withheld: the lanes held back until the next take, and what of them.
                    std::set<std::int32_t> HeldBack;
                    std::vector<TJJSpan> Late;
                    std::size_t Next = 0, Record = 0;
                    int Summarized = 0;
                    // Withheld: a take too just after each run's end, while its
                    // hold is still open.
                    std::set<std::int64_t> Moments;
                    for (std::int64_t At = Every; At < Two.Spans.back().End + 2 * Every; At += Every)
                        Moments.insert(At);
                    if (Withheld)
                        for (const TJJRunRecord& R : Two.Records)
                            Moments.insert(R.SummaryEnd() + 1);
                    for (const std::int64_t At : Moments) {
                        const bool InHold =
                            Withheld && std::any_of(Two.Records.begin(), Two.Records.end(),
                                                    [&](const TJJRunRecord& R) { return R.SummaryEnd() + 1 == At; });
                        TJJTrace Take;
                        Take.Workers = K.Workers;
                        Take.Spans = std::move(Late);
                        Late.clear();
                        HeldBack.clear();
                        std::size_t Ended = Record;
                        while (Ended < Two.Records.size() && Two.Records[Ended].SummaryEnd() < At)
                            Take.Runs.push_back(Two.Records[Ended++]);
                        for (; Next < Two.Spans.size() && Two.Spans[Next].End < At; ++Next) {
                            const TJJSpan& S = Two.Spans[Next];
                            // The hold that ended a run, and all its lane added after it.
                            const bool EndsRun = std::any_of(
                                Two.Records.begin() + static_cast<std::ptrdiff_t>(Record),
                                Two.Records.begin() + static_cast<std::ptrdiff_t>(Ended), [&](const TJJRunRecord& R) {
                                    return S.Kind == TJJSpanKind::skLockHeld && S.Begin < R.SummaryEnd() &&
                                           S.End >= R.SummaryEnd();
                                });
                            if (InHold && EndsRun)
                                HeldBack.insert(S.Lane);
                            (HeldBack.count(S.Lane) > 0 ? Late : Take.Spans).push_back(S);
                        }
                        Fed.insert(Fed.end(), Take.Spans.begin(), Take.Spans.end());
                        Feed.Add(Take);
                        if (Record < Two.Records.size() && Ended == Record) {
                            EXPECT_FALSE(Feed.Summarize(Two.Records[Record].Run)) << "summarized before its end";
                        }
                        for (; Record < Ended; ++Record) {
                            const auto Got = Feed.Summarize(Two.Records[Record].Run);
                            ASSERT_TRUE(Got) << "run " << Two.Records[Record].Run;
                            EXPECT_TRUE(Got->Known);
                            EXPECT_TRUE(
                                summarycheck::Same(*Got, TJJRunSummary::Of(Fed, Two.Records[Record], K.Workers)));
                            EXPECT_FALSE(Feed.Summarize(Two.Records[Record].Run)) << "summarized twice";
                            ++Summarized;
                        }
                    }
                    EXPECT_EQ(Summarized, 2);
                }
        }
}

// The trace's summary event: on the lock's track at the run's end, with the
// limit and the numbers.
TEST(RunSummary, TraceEventCarriesTheNumbers)
{
    const TKnobs& K = CRuns[1];
    const TLaidOut L = TLayout(K).Run();
    const TJJRunSummary S = Summary(L.Spans, L, K.Workers);
    const auto Event = nlohmann::json::parse(TJJEventStream::SummaryEvent(S), nullptr, false);
    ASSERT_FALSE(Event.is_discarded());
    EXPECT_EQ(Event["ph"], "i");
    EXPECT_EQ(Event["tid"], TJJEventStream::CLockTid);
    EXPECT_DOUBLE_EQ(Event["ts"].get<double>(), static_cast<double>(L.End) / 1000.0);
    EXPECT_EQ(Event["args"]["run"], CRun);
    EXPECT_EQ(Event["args"]["bound by"], "UI thread");
    EXPECT_NEAR(Event["args"]["ceiling"].get<double>(), S.Ceiling, 0.001);
    EXPECT_NEAR(Event["args"]["lock per unit"].get<double>(), static_cast<double>(S.LockPerUnit()) / 1000.0, 0.001);

    TJJRunSummary Unknown;
    EXPECT_TRUE(TJJEventStream::SummaryEvent(Unknown).empty());
}

}  // namespace
