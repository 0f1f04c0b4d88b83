/*
 * Turns recorded spans, holds and lane states into translated text for display. Each function only
 * reads its arguments and builds a new string. RowSummary adds up a whole lane or the lock's
 * holds, while SpanText describes one span line by line and ends with what ChainText says it is
 * waiting for. Both use the same helpers for times, lengths and row names. Story.Served and
 * Story.Lines are read with a span's own index, so they must stay parallel to Spans.
 */
#include "ui/uTimelineWords.h"

#include "ui/uTimelineLayout.h"

#include <QStringList>

#include <algorithm>
#include <vector>

// ---- Words --------------------------------------------------------------------

QString StateText(const TJJLaneNow& ANow)
{
    switch (ANow.State) {
    case TJJLaneState::lsIdle: return TTimeline::tr("idle");
    case TJJLaneState::lsWaitLock: return TTimeline::tr("waiting for the lock");
    case TJJLaneState::lsHoldLock: return TTimeline::tr("holding the lock");
    case TJJLaneState::lsWorking: return TTimeline::tr("working on unit %1").arg(ANow.Unit);
    case TJJLaneState::lsWaitUi: return TTimeline::tr("waiting for the UI thread");
    case TJJLaneState::lsPausing: return TTimeline::tr("pausing");
    case TJJLaneState::lsStopped: return TTimeline::tr("stopped");
    case TJJLaneState::lsWaitRoom: return TTimeline::tr("waiting for room in the UI queue");
    }
    // Reached only by a value that none of the cases lists. Leaving out a default label lets the
    // compiler warn when a new state has no words.
    return {};
}

QString TimeText(std::int64_t ANsSinceStart)
{
    return TTimeline::tr("%1 s").arg(static_cast<double>(ANsSinceStart) / 1e9, 0, 'f', 6);
}

// The length picks the unit: 48'200 ns gives "48.2 µs", 1'500'000 ns gives "1.50 ms" and
// 2'000'000'000 ns gives "2.000 s". A length exactly on a bound takes the larger unit.
QString DurationText(std::int64_t ANs)
{
    const double D = static_cast<double>(ANs);
    if (ANs < 1'000'000)
        return TTimeline::tr("%1 µs").arg(D / 1e3, 0, 'f', 1);
    if (ANs < 1'000'000'000)
        return TTimeline::tr("%1 ms").arg(D / 1e6, 0, 'f', 2);
    return TTimeline::tr("%1 s").arg(D / 1e9, 0, 'f', 3);
}

QString RowName(std::int32_t ARow)
{
    if (ARow == CLockRow)
        return TTimeline::tr("lock");
    if (ARow == CUiRow)
        return TTimeline::tr("UI thread");
    // Worker lane N sits on row N + 1, so row 2 is worker 1. RowSummary makes the same step back
    // from row to lane.
    return TTimeline::tr("worker %1").arg(ARow - 1);
}

QString RowSummary(const TTimeline& AT, std::int32_t ARow)
{
    if (AT.Empty())
        return {};
    // Generic because it measures both holds and spans, which share Begin and End.
    const auto Length = [](const auto& AItem) { return AItem.End - AItem.Begin; };
    // The lock has no lane of its own, so its figures come from the holds and must be settled
    // before a row is turned into a lane.
    if (ARow == CLockRow) {
        std::int64_t Held = 0;
        std::int32_t MostWaiting = 0;
        for (const TJJHold& H : AT.Story.Holds) {
            Held += Length(H);
            MostWaiting = std::max(MostWaiting, H.MaxWaiting);
        }
        return TTimeline::tr("held %n time(s), %1 in all; at most %2 workers queued for it", nullptr,
                             static_cast<int>(AT.Story.Holds.size()))
            .arg(DurationText(Held))
            .arg(MostWaiting);
    }
    // The UI thread's spans are in lane 0, the workers' in the lanes from 1 on.
    const std::int32_t Lane = ARow == CUiRow ? 0 : ARow - 1;
    if (Lane < 0 || static_cast<std::size_t>(Lane) >= AT.ByLane.size())
        return {};
    std::int32_t Units = 0, Failed = 0, Lines = 0;
    std::int64_t Busy = 0, Own = 0, Waited = 0, Held = 0, WaitedForUi = 0, FaultAt = -1;
    for (const std::int32_t I : AT.ByLane[static_cast<std::size_t>(Lane)]) {
        const TJJSpan& S = AT.Spans[static_cast<std::size_t>(I)];
        switch (S.Kind) {
        case TJJSpanKind::skUiRun:
            Busy += Length(S);
            // Served is above 0 when the closure showed a worker's line. Other closures add to the
            // busy time but not to the count of lines.
            Lines += AT.Story.Served[static_cast<std::size_t>(I)] > 0;
            break;
        case TJJSpanKind::skUiOwn: Own += Length(S); break;
        case TJJSpanKind::skWork:
            ++Units;
            Failed += S.Failed;
            break;
        case TJJSpanKind::skLockWait: Waited += Length(S); break;
        case TJJSpanKind::skLockHeld: Held += Length(S); break;
        case TJJSpanKind::skUiWait: WaitedForUi += Length(S); break;
        // Keeps the start of the first fault met in the lane; -1 stands for none so far.
        case TJJSpanKind::skFault: FaultAt = FaultAt < 0 ? S.Begin : FaultAt; break;
        default: break;
        }
    }
    if (Lane == 0) {
        QString Summary =
            TTimeline::tr("showed %n line(s) of the workers, busy %1 in all", nullptr, Lines).arg(DurationText(Busy));
        if (Own > 0)
            Summary += TTimeline::tr("; busy with its own work (painting, input, timers) %1 more").arg(DurationText(Own));
        return Summary;
    }
    // The %n is filled by tr, which also picks the plural form. The first arg then takes %1, and
    // the last call fills %2 to %4 in one pass.
    QString Summary = TTimeline::tr("worked on %n unit(s), %1 failed; waited %2 for the lock, held it %3, "
                                    "of which %4 waiting for the UI thread",
                                    nullptr, Units)
                          .arg(Failed)
                          .arg(DurationText(Waited), DurationText(Held), DurationText(WaitedForUi));
    // Span times are on the recorder's clock, so the run's start is taken off before the time is
    // shown.
    if (FaultAt >= 0)
        Summary += TTimeline::tr("; stopped by a fault at %1").arg(TimeText(FaultAt - AT.Start));
    return Summary;
}

QString UiWorkText(TJJUiWork AWork)
{
    switch (AWork) {
    case TJJUiWork::uwPaint: return TTimeline::tr("painting the window");
    case TJJUiWork::uwInput: return TTimeline::tr("handling input");
    case TJJUiWork::uwTimer: return TTimeline::tr("running timers");
    case TJJUiWork::uwOther: return TTimeline::tr("busy with its own work");
    }
    return {};
}

// A negative AAt means that no moment was given, and the chain is then asked for the span alone.
// The links are written in the order they come, each one the reason for the one before it, for
// example "worker 2 waits for the lock ← held by worker 1 (unit 7) ← waiting for the UI thread".
// An empty chain gives an empty text, which SpanText leaves out.
QString ChainText(const TTimeline& AT, std::int32_t ASpan, std::int64_t AAt)
{
    const std::vector<TJJChainLink> Chain =
        AAt < 0 ? AT.Chains.Of(AT.Spans, AT.Story, ASpan) : AT.Chains.Of(AT.Spans, AT.Story, ASpan, AAt);
    QStringList Words;
    for (const TJJChainLink& L : Chain) {
        // Tested before this link adds its words. A wait for the UI thread names its worker only
        // at the head of the chain; further on, an earlier link has led to it.
        const bool First = Words.isEmpty();
        switch (L.Kind) {
        case TJJChainLink::ckLockWait: Words << TTimeline::tr("worker %1 waits for the lock").arg(L.Lane); break;
        case TJJChainLink::ckHeldBy:
            Words << (L.Unit >= 0 ? TTimeline::tr("held by worker %1 (unit %2)").arg(L.Lane).arg(L.Unit)
                                  : TTimeline::tr("held by worker %1").arg(L.Lane));
            break;
        case TJJChainLink::ckHandOver: Words << TTimeline::tr("handing the lock over"); break;
        case TJJChainLink::ckUiWait:
            Words << (First ? TTimeline::tr("worker %1 waits for the UI thread").arg(L.Lane)
                            : TTimeline::tr("waiting for the UI thread"));
            break;
        case TJJChainLink::ckUiLine:
            // A negative Line means a closure that shows no log line, and a Lane of 0 or less
            // means that no worker can be named for it.
            if (L.Line >= 0)
                Words << (L.Lane > 0 ? TTimeline::tr("showing line %1 (worker %2)").arg(L.Line).arg(L.Lane)
                                     : TTimeline::tr("showing line %1").arg(L.Line));
            else
                Words << (L.Lane > 0 ? TTimeline::tr("running a closure for worker %1").arg(L.Lane)
                                     : TTimeline::tr("running a closure"));
            break;
        case TJJChainLink::ckUiOwn: Words << UiWorkText(L.Work); break;
        case TJJChainLink::ckUiPending: Words << TTimeline::tr("not taken up by the UI thread yet"); break;
        }
    }
    return Words.join(TTimeline::tr(" ← "));
}

QString SpanText(const TTimeline& AT, std::int32_t ASpan, std::int64_t AAt)
{
    // The sign is tested before the cast, so the -1 used for no span ends here instead of becoming
    // a huge index.
    if (ASpan < 0 || static_cast<std::size_t>(ASpan) >= AT.Spans.size())
        return {};
    const TJJSpan& S = AT.Spans[static_cast<std::size_t>(ASpan)];
    QString What;
    switch (S.Kind) {
    case TJJSpanKind::skRequest: What = TTimeline::tr("asks for a unit"); break;
    case TJJSpanKind::skWork: What = S.Failed ? TTimeline::tr("works, then fails") : TTimeline::tr("works"); break;
    case TJJSpanKind::skReport: What = TTimeline::tr("reports"); break;
    case TJJSpanKind::skLockWait: What = TTimeline::tr("waits for the lock"); break;
    case TJJSpanKind::skLockHeld: What = TTimeline::tr("holds the lock"); break;
    case TJJSpanKind::skUiWait: What = TTimeline::tr("holds the lock, waits for the UI thread"); break;
    case TJJSpanKind::skRoomWait: What = TTimeline::tr("holds the lock, waits for room in the UI queue"); break;
    case TJJSpanKind::skPause: What = TTimeline::tr("pauses"); break;
    case TJJSpanKind::skFailure: What = TTimeline::tr("fails: the unit goes back"); break;
    case TJJSpanKind::skRunEnd: What = TTimeline::tr("ends the run"); break;
    case TJJSpanKind::skFault: What = TTimeline::tr("faults: an exception left its cycle, it stops until the next run"); break;
    case TJJSpanKind::skRunStart: What = TTimeline::tr("run starts"); break;
    case TJJSpanKind::skUiOwn: What = UiWorkText(S.Work()); break;
    case TJJSpanKind::skUiRun: {
        const std::int32_t Served = AT.Story.Served[static_cast<std::size_t>(ASpan)];
        What = Served > 0 ? TTimeline::tr("shows a line of worker %1").arg(Served) : TTimeline::tr("runs a closure");
        break;
    }
    }
    QStringList Lines;
    // The lane is turned into a row first, because RowName counts rows and the lock's row shifts
    // the numbers.
    Lines << TTimeline::tr("%1: %2").arg(RowName(RowOfLane(S.Lane)), What);
    if (S.Kind == TJJSpanKind::skLockHeld || S.Kind == TJJSpanKind::skUiWait) {
        const std::int32_t Hold = AT.Story.HoldAt(S.Begin);
        if (Hold >= 0)
            Lines << TTimeline::tr("%n worker(s) queued behind it", nullptr,
                                   AT.Story.Holds[static_cast<std::size_t>(Hold)].MaxWaiting);
    }
    if (S.Kind == TJJSpanKind::skLockWait) {
        // Looks up the hold at the moment the wait began, so the line names the holder found then,
        // even if the lock changes hands before the wait ends.
        const std::int32_t Hold = AT.Story.HoldAt(S.Begin);
        if (Hold >= 0)
            Lines << TTimeline::tr("behind worker %1").arg(AT.Story.Holds[static_cast<std::size_t>(Hold)].Lane);
    }
    // A negative index marks a span that belongs to no unit; ParamOf is not asked about it.
    if (S.UnitIndex() >= 0)
        Lines << TTimeline::tr("unit Index %1, Param %2").arg(S.UnitIndex()).arg(ParamOf(AT.Params, S.UnitIndex()));
    // A span without length is an instant and gets only its time. With Start 5'000'000'000, Begin
    // 6'234'567'000 and End 6'282'767'000, the line reads "from 1.234567 s for 48.20 ms".
    Lines << (S.End > S.Begin
                  ? TTimeline::tr("from %1 for %2").arg(TimeText(S.Begin - AT.Start), DurationText(S.End - S.Begin))
                  : TTimeline::tr("at %1").arg(TimeText(S.Begin - AT.Start)));
    const TJJLineRange R = AT.Story.Lines[static_cast<std::size_t>(ASpan)];
    if (!R.Empty())
        Lines << (R.First == R.Last ? TTimeline::tr("log line %1").arg(R.First)
                                    : TTimeline::tr("log lines %1–%2").arg(R.First).arg(R.Last));
    if (const QString Chain = ChainText(AT, ASpan, AAt); !Chain.isEmpty())
        Lines << Chain;
    return Lines.join(QLatin1Char('\n'));
}
