// Two finished runs side by side, the previous one above the current one,
// on one time axis: each run's time measured from its own start, the axis
// as long as the longer run, so that a moment t after either start falls
// at the same x in both. Each run gets a header line (its number, its
// hand-over, and its knobs when the two runs' knobs differ) above its own
// timeline picture (ui/uTimelineLayout, with its run summary). The run
// panel draws this when comparing; its saves and `--save-timeline
// --compare` draw it too.
// Threads: plain values and functions, any thread; painting follows
// QPainter's rules. Texts through tr(), context TRunPair. A timeline
// passed by pointer must outlive the call it is passed to.
#pragma once

#include <array>
#include <cstdint>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include "front/uJJPostedLines.h"
#include "ui/uTimeline.h"
#include "ui/uTimelineLayout.h"
#include "ui/uTimelinePaint.h"
#include "work/uJJMgt.h"

class QPainter;

// The knobs a run was started with (TKnobs' values when its button was
// pressed); Known false when nobody said.
struct TRunKnobs {
    TJJMgtParams Params;
    std::int32_t UiMs = 0;
    TJJHandOverMode HandOver = TJJHandOverMode::hmBlocking;
    bool Known = false;
    bool operator==(const TRunKnobs&) const = default;
};

// One run of the pair as it is drawn.
struct TPairedRun {
    const TTimeline* Timeline = nullptr;
    TTimeView View;
    TTimelineMarks Marks;
    QString Head;   // PairHead's text
};

struct TRunPair {
    Q_DECLARE_TR_FUNCTIONS(TRunPair)

public:
    // "Previous run: run 3, blocking hand-over" (or "This run: …"), and,
    // when AOwn and AOther differ, AOwn's knobs.
    static QString Head(const TTimeline& ATimeline, const TRunKnobs& AOwn, const TRunKnobs& AOther, bool APrevious);
    // The whole pair from ACurrent's start, as long as the longer run.
    static TTimeView Whole(const TTimeline& ACurrent, const TTimeline& APrevious);
    // What AView shows of AFrom's run, as a view of ATo's: the same times
    // after each one's start.
    static TTimeView Aligned(const TTimeView& AView, const TTimeline& AFrom, const TTimeline& ATo);
    // For a screen reader: each run's head, then what its picture says.
    static QString Described(const TPairedRun& APrevious, const TPairedRun& ACurrent);
};

// Where the pair goes in ARect: each run's header line and the area of its
// picture, index 0 the previous run, 1 the current one.
struct TPairLayout {
    std::array<TPlacedText, 2> Heads;
    std::array<QRectF, 2> Areas;

    static TPairLayout Of(const QFontMetricsF& AMetrics, const QRectF& ARect, const QString& APreviousHead,
                          const QString& ACurrentHead);
    // The run whose picture holds AY: 0, 1, or -1 for a header or outside.
    int RunAt(double AY) const;
};

void PaintPair(QPainter& APainter, const QRectF& ARect, const TPairedRun& APrevious, const TPairedRun& ACurrent);
