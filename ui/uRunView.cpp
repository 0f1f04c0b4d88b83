/*
 * Follows a run from its start to its finished timeline and keeps one earlier run to compare with.
 * While a run is live, a timer has Sample fetch new spans from the recorder into FTaken and the
 * trail; once the workers have stopped, Settle turns what was gathered into FTimeline and moves
 * the old one to FPrevTimeline. A recorder must be set first; then come BeforeRun, RunStarted and
 * RunEnded for each run. FLive decides between the live picture and the timeline, and view and
 * marks change here while the canvas only paints them.
 */
#include "ui/uRunView.h"

#include <QAccessible>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "ui/uRowsAccessible.h"
#include "ui/uRunCanvas.h"
#include "ui/uRunViewSave.h"

namespace {

// Often enough for the eye, rare enough to cost nothing measurable.
constexpr int CSampleMs = 40;
// After the end every worker makes one more request and stops; give up
// waiting for that after this long (a pause of minutes, say).
constexpr qint64 CWindDownGuardMs = 3000;
// A wind-down shorter than this (the designed pause's takes about 100 ms)
// ends in the timeline before the live view's picture of the end would be
// seen: that picture is painted only once the wind-down has lasted this long.
constexpr qint64 CEndPictureAfterMs = 250;

}  // namespace

TRunView::TRunView(QWidget* AParent)
    : QWidget(AParent),
      FProgress(new QProgressBar(this)),
      FFailures(new QLabel(this)),
      FFaultLines(new QLabel(this)),
      FCanvas(new TRunCanvas(this)),
      FFit(new QPushButton(this)),
      FCompareBox(new QCheckBox(this)),
      FHint(new QLabel(this)),
      FSavePng(new QPushButton(this)),
      FSaveSvg(new QPushButton(this)),
      FSaveTrace(new QPushButton(this))
{
    setObjectName(QStringLiteral("RunView"));
    InstallRowsAccessibility();
    FProgress->setObjectName(QStringLiteral("RunProgress"));
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FFailures->setObjectName(QStringLiteral("RunFailures"));
    FFaultLines->setObjectName(QStringLiteral("RunFaults"));
    // A report is the text of an exception and may hold angle brackets; as plain text it is shown
    // as it stands.
    FFaultLines->setTextFormat(Qt::PlainText);
    FFaultLines->setWordWrap(true);
    FFaultLines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette FaultInk = FFaultLines->palette();
    FaultInk.setColor(QPalette::WindowText, QColor(0xb0, 0x10, 0x10));
    FFaultLines->setPalette(FaultInk);
    FFaultLines->hide();
    FFit->setObjectName(QStringLiteral("RunFit"));
    FHint->setObjectName(QStringLiteral("RunHint"));
    FCompareBox->setObjectName(QStringLiteral("RunCompare"));
    // The box takes the focus by a click but is left out of the Tab order.
    FCompareBox->setFocusPolicy(Qt::ClickFocus);

    auto* Top = new QHBoxLayout;
    Top->addWidget(FProgress, 1);
    Top->addWidget(FFailures);
    Top->addWidget(FCompareBox);
    auto* Zoom = new QHBoxLayout;
    Zoom->addWidget(FFit);
    Zoom->addWidget(FHint, 1);
    auto* Buttons = new QHBoxLayout;
    for (QPushButton* B : {FSavePng, FSaveSvg, FSaveTrace})
        Buttons->addWidget(B);
    auto* All = new QVBoxLayout(this);
    All->setContentsMargins(0, 0, 0, 0);
    All->addLayout(Top);
    All->addWidget(FFaultLines);
    All->addWidget(FCanvas, 1);
    All->addLayout(Zoom);
    All->addLayout(Buttons);

    connect(FFit, &QPushButton::clicked, this, &TRunView::Fit);
    connect(FCompareBox, &QCheckBox::toggled, this, &TRunView::SetCompare);
    connect(FSavePng, &QPushButton::clicked, this, [this] {
        AskAndSave(this, tr("Save the timeline as PNG"), tr("PNG images (*.png)"), QStringLiteral(".png"),
                   std::bind_front(&TRunView::SavePng, this));
    });
    connect(FSaveSvg, &QPushButton::clicked, this, [this] {
        AskAndSave(this, tr("Save the timeline as SVG"), tr("SVG images (*.svg)"), QStringLiteral(".svg"),
                   std::bind_front(&TRunView::SaveSvg, this));
    });
    connect(FSaveTrace, &QPushButton::clicked, this, [this] {
        AskAndSave(this, tr("Save the run's trace"), tr("Trace files (*.json)"), QStringLiteral(".json"),
                   std::bind_front(&TRunView::SaveTrace, this));
    });
    // Only the interval is set here; UpdateTimer starts the timer once a run is live and the panel
    // is visible.
    FTimer.setInterval(CSampleMs);
    connect(&FTimer, &QTimer::timeout, this, &TRunView::Sample);
    // Comes last because it writes to all the widgets made above. A change of language runs it
    // again, so texts belong there and not here.
    Retranslate();
}

void TRunView::Retranslate()
{
    FProgress->setFormat(tr("%v / %m units"));
    // Room for a count of five digits, so that the row does not shift as the failures grow.
    FFailures->setMinimumWidth(FFailures->fontMetrics().horizontalAdvance(tr("failures: %1").arg(88888)));
    FFit->setText(tr("Fit"));
    FFit->setToolTip(tr("Show the whole run (Home)"));
    FCompareBox->setText(tr("Compare"));
    FCompareBox->setToolTip(tr("Draw the previous run above this one, on one time axis"));
    FCompareBox->setAccessibleName(tr("Compare with the previous run"));
    FSavePng->setText(tr("Save PNG…"));
    FSaveSvg->setText(tr("Save SVG…"));
    FSaveTrace->setText(tr("Save trace…"));
    FProgress->setAccessibleName(tr("Finished units"));
    FProgress->setAccessibleDescription(tr("How many of the run's units are finished."));
    FFailures->setAccessibleDescription(tr("Requests that failed and put their unit back, this run."));
    FFaultLines->setAccessibleDescription(
        tr("Workers that stopped in this run because an exception left their cycle, each with its report. "
           "They work again from the next run."));
    FCanvas->setAccessibleName(tr("Run timeline"));
    // These texts depend on the state as well as the language, so they are built again from the
    // state.
    ShowFaults();
    UpdateControls();
    FFailures->setText(tr("failures: %1").arg(FRecorder ? FRecorder->Progress().Failures : 0));
    FCanvas->update();
}

void TRunView::changeEvent(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(AEvent);
}

QWidget* TRunView::Canvas() const noexcept
{
    return FCanvas;
}

std::int32_t TRunView::Units() const
{
    // The progress bar is the only place the number is kept: 100 until SetRecorder gives the real
    // one.
    return FProgress->maximum();
}

TTimelineLayout TRunView::Layout() const
{
    // The current run has the lower half while two are compared, and the whole canvas otherwise.
    // The layout is worked out from the canvas's present size at each call, so none can be out of
    // date after a resize.
    const QRectF Area = Comparing() ? PairLayout().Areas[1] : QRectF(FCanvas->rect());
    return TTimelineLayout::Of(QFontMetricsF(FCanvas->font(), FCanvas), Area, FTimeline, FView, FMarks.AskedTo);
}

TTimelineLayout TRunView::PreviousLayout() const
{
    const TPairedRun Prev = Paired(0);
    return TTimelineLayout::Of(QFontMetricsF(FCanvas->font(), FCanvas), PairLayout().Areas[0], FPrevTimeline,
                               Prev.View, Prev.Marks.AskedTo);
}

TPairedRun TRunView::Paired(int ARun) const
{
    // The result points at this view's own timeline, so it must not outlive the view, and Settle
    // changes what it points at. The previous run has no view of its own: it is derived from
    // FView, so zooming and panning move both pictures together.
    if (ARun == 0)
        return {&FPrevTimeline, TRunPair::Aligned(FView, FTimeline, FPrevTimeline), FPrevMarks,
                TRunPair::Head(FPrevTimeline, FPrevKnobs, FKnobs, true)};
    return {&FTimeline, FView, FMarks, TRunPair::Head(FTimeline, FKnobs, FPrevKnobs, false)};
}

TPairLayout TRunView::PairLayout() const
{
    return TPairLayout::Of(QFontMetricsF(FCanvas->font(), FCanvas), QRectF(FCanvas->rect()), Paired(0).Head,
                           Paired(1).Head);
}

TTimeView TRunView::Limits() const
{
    return Comparing() ? TRunPair::Whole(FTimeline, FPrevTimeline) : TTimeView::Whole(FTimeline);
}

void TRunView::SetCompare(bool AOn)
{
    // Setting the box calls this method again through the signal. That inner call finds the box
    // right and does the whole change; back here FCompare already equals AOn, and the outer call
    // returns at the next test.
    if (FCompareBox->isChecked() != AOn)
        FCompareBox->setChecked(AOn);   // comes back here through toggled
    if (FCompare == AOn)
        return;
    FCompare = AOn;
    FPrevMarks = {};
    // The limits change with the comparison: with runs of 8 s and 5 s, a view at 6 s to 7 s would
    // lie outside the shorter one once it is alone.
    if (!FTimeline.Empty())
        Fit();
    FCanvas->update();
    AnnounceRows();
}

void TRunView::SelectPrevious(std::int32_t ASpan)
{
    // One span at most is selected across both runs, so choosing in one clears the other; Select
    // does the same the other way round.
    FMarks.Selected = -1;
    FPrevMarks.Selected = ASpan >= 0 && static_cast<std::size_t>(ASpan) < FPrevTimeline.Spans.size() ? ASpan : -1;
    FCanvas->update();
    if (FPrevMarks.Selected < 0)
        return;
    // Story.Lines is indexed like Spans, so the range test above covers it too. A span without log
    // lines is selected but emits nothing.
    const TJJLineRange Lines = FPrevTimeline.Story.Lines[static_cast<std::size_t>(FPrevMarks.Selected)];
    if (!Lines.Empty())
        emit LinesChosen(Lines.First, Lines.Last);
}

QRectF TRunView::LiveLegend() const
{
    return FLive ? FCanvas->LiveLegend() : QRectF();
}

void TRunView::SetRecorder(std::shared_ptr<TJJRecorder> ARecorder, std::int32_t AUnits)
{
    FRecorder = std::move(ARecorder);
    // A new recorder counts its runs from the beginning, so the runs started so far are kept as
    // the offset TakeSpans adds: after 3 runs, its run 1 becomes run 4.
    FRunsBefore = FRunsStarted;
    FTaken = {};
    FTrail.Reset(FRecorder ? FRecorder->Workers() : 0);
    FProgress->setRange(0, AUnits);
}

void TRunView::BeforeRun()
{
    // Still live here means the last run never settled. Its remaining spans are taken and dropped,
    // or they would turn up among the next run's.
    if (FRecorder && FLive)
        FRecorder->Take();   // the unfinished wind-down of the run before
    FTaken = {};
    FTrail.Reset(FRecorder ? FRecorder->Workers() : 0);
}

void TRunView::RunStarted(const TRunKnobs& AKnobs)
{
    ++FRunsStarted;
    // Kept apart from FKnobs, which must go on describing the timeline of the run before until
    // Settle replaces both.
    FRunKnobs = AKnobs;
    // The flags must be set before the calls below, which read them. FTimeline stays as it is,
    // since Settle still needs it as the previous run.
    FLive = true;
    FEnded = false;
    FEndShown = false;
    FMarks = {};
    FFaults.clear();
    ShowFaults();
    UpdateControls();
    UpdateTimer();
    // Paints the first picture at once instead of after the first interval.
    Sample();
    AnnounceRows();
}

void TRunView::AnnounceRows()
{
    // The first event says that the rows have changed, the second that the canvas's own
    // description has.
    QAccessibleEvent Rows(FCanvas, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&Rows);
    QAccessibleEvent Summary(FCanvas, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&Summary);
}

void TRunView::RunEnded()
{
    FEnded = true;
    // The clock must run before Sample reads it. If all the workers have stopped already, that
    // call settles the run at once.
    FSinceEnd.start();
    Sample();
}

void TRunView::WorkerFault(std::int32_t AWorker, const std::string& AReport)
{
    FFaults.emplace_back(AWorker, AReport);
    ShowFaults();
}

void TRunView::ShowFaults()
{
    QStringList Lines;
    // Workers are counted from 0 inside and from 1 in the texts.
    for (const auto& [Worker, Report] : FFaults)
        Lines << tr("Worker %1 stopped: %2").arg(QString::number(Worker + 1), QString::fromStdString(Report));
    FFaultLines->setText(Lines.join(QLatin1Char('\n')));
    FFaultLines->setVisible(!FFaults.empty());
}

void TRunView::UpdateTimer()
{
    // Hidden, the panel takes no samples. Showing it again restarts the timer, and a run that
    // ended meanwhile settles at a following sample.
    if (FLive && isVisible())
        FTimer.start();
    else
        FTimer.stop();
}

void TRunView::UpdateControls()
{
    // Fit and the saves need a finished timeline, and during a run the old one is not on show.
    const bool Shown = !FLive && !FTimeline.Empty();
    for (QPushButton* B : {FFit, FSavePng, FSaveSvg, FSaveTrace})
        B->setEnabled(Shown);
    FHint->setText(FLive ? tr("trails: the last 1.5 s") : Shown ? tr("wheel: zoom · drag: pan · click: log lines") : QString());
}

void TRunView::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    UpdateTimer();
}

void TRunView::hideEvent(QHideEvent* AEvent)
{
    QWidget::hideEvent(AEvent);
    UpdateTimer();
}

void TRunView::TakeSpans()
{
    // Take hands over what has gathered since the last call, so each batch must be added to FTaken
    // or it is lost. The workers and parameters are set every time because FTaken is emptied
    // between runs.
    TJJTrace T = FRecorder->Take();
    FTaken.Workers = T.Workers;
    FTaken.Params = T.Params;
    // The recorder counts its coordinator's runs; the window counts its own.
    for (TJJSpan& S : T.Spans)
        if (S.Run != 0)
            S.Run += FRunsBefore;
    for (TJJRunRecord& R : T.Runs)
        R.Run += FRunsBefore;
    // The trail gets the spans after they have been renumbered, so it and FTaken agree on the run
    // numbers.
    for (const TJJSpan& S : T.Spans)
        FTrail.Add(S);
    FTaken.Spans.insert(FTaken.Spans.end(), T.Spans.begin(), T.Spans.end());
    FTaken.Runs.insert(FTaken.Runs.end(), T.Runs.begin(), T.Runs.end());
}

void TRunView::Sample()
{
    if (!FRecorder)
        return;
    const TJJRunStats Progress = FRecorder->Progress();
    FProgress->setValue(Progress.Finished);
    FFailures->setText(tr("failures: %1").arg(Progress.Failures));
    // Once the run has ended the live view shows it once, when the workers
    // take CEndPictureAfterMs or more to wind down; otherwise the timeline
    // replaces the last picture of the run before. While the workers wind
    // down the samples only wait for them to stop.
    if (!FEndShown && (!FEnded || FSinceEnd.elapsed() >= CEndPictureAfterMs)) {
        if (FLive) {
            // The spans come first, then the trail moves on to the present, so that the picture
            // below includes the newest ones.
            TakeSpans();
            FTrail.AdvanceTo(FRecorder->Elapsed());
        }
        FCanvas->update();
        // With a wind-down of 400 ms the samples before 250 ms paint nothing, the first one after
        // it paints the end, and this flag holds back the rest. Spans left untaken meanwhile are
        // fetched by Settle.
        FEndShown = FEnded;
    }
    if (!FEnded)
        return;
    bool AllStopped = true;
    for (std::int32_t W = 0; W < FRecorder->Workers(); ++W) {
        const TJJLaneState S = FRecorder->Now(W).State;
        AllStopped = AllStopped && (S == TJJLaneState::lsStopped || S == TJJLaneState::lsIdle);
    }
    // One worker still busy holds the timeline back, but for 3 s at most.
    if (AllStopped || FSinceEnd.elapsed() > CWindDownGuardMs)
        Settle();
}

void TRunView::Settle()
{
    // Picks up what the workers recorded since the last sample, before the trace is closed.
    TakeSpans();
    FLastTrace = std::move(FTaken);
    FTaken = {};
    // The run before is kept for comparing, one only.
    if (!FTimeline.Empty()) {
        // The old timeline and its knobs move together, and before the two assignments below
        // overwrite them. An empty timeline is not kept, so an earlier run stays for comparing.
        FPrevTimeline = std::move(FTimeline);
        FPrevKnobs = FKnobs;
    }
    FKnobs = FRunKnobs;
    FTimeline = TTimeline::FromTrace(FLastTrace);
    // No longer live first: comparing, the view spans the pair.
    FLive = false;
    FView = Limits();
    FMarks = {};
    FPrevMarks = {};
    // With FLive false this stops the timer. Were it to go on, each sample would settle again and
    // push the timeline just made into the previous run's place.
    UpdateTimer();
    UpdateControls();
    FCanvas->update();
    AnnounceRows();
}

void TRunView::SetView(const TTimeView& AView)
{
    // A shift of 0 leaves the view where it was asked for and only holds it to the limits. Without
    // a timeline there are no limits to hold it to.
    FView = FTimeline.Empty() ? AView : AView.Panned(0, Limits());
    FMarks.AskedTo = -1;
    FCanvas->update();
}

void TRunView::ShowRange(const TTimeView& AView, std::int64_t AAskedTo)
{
    // SetView clears AskedTo, so the mark must be set after it.
    SetView(AView);
    FMarks.AskedTo = AAskedTo;
}

void TRunView::Fit()
{
    SetView(Limits());
}

void TRunView::Select(std::int32_t ASpan)
{
    // The old selection is remembered because the row that loses it has a new description too.
    const std::int32_t Before = FMarks.Selected;
    FPrevMarks.Selected = -1;
    FMarks.Selected = ASpan >= 0 && static_cast<std::size_t>(ASpan) < FTimeline.Spans.size() ? ASpan : -1;
    FCanvas->update();
    // The rows that name a selected span have new descriptions.
    for (const std::int32_t S : {Before, FMarks.Selected})
        if (S >= 0 && static_cast<std::size_t>(S) < FTimeline.Spans.size()) {
            QAccessibleEvent Changed(FCanvas, QAccessible::DescriptionChanged);
            Changed.setChild(RowOfLane(FTimeline.Spans[static_cast<std::size_t>(S)].Lane));
            QAccessible::updateAccessibility(&Changed);
        }
    if (FMarks.Selected < 0)
        return;
    const TJJLineRange Lines = FTimeline.Story.Lines[static_cast<std::size_t>(FMarks.Selected)];
    if (!Lines.Empty())
        emit LinesChosen(Lines.First, Lines.Last);
}

void TRunView::MarkLine(std::int32_t ALine)
{
    // A line can be marked only on a finished timeline that is on show; in the other cases the
    // mark is taken away. Unlike Select this emits nothing, so marking from the log does not come
    // back to the log.
    const std::int32_t Span = FLive || FTimeline.Empty() || ALine < 0 ? -1 : FTimeline.Story.SpanOfLine(ALine);
    if (Span == FMarks.Marked)
        return;
    FMarks.Marked = Span;
    if (Span >= 0) {
        const TJJSpan& S = FTimeline.Spans[static_cast<std::size_t>(Span)];
        // The view moves only when the span lies wholly outside it, and then brings the span's
        // middle to its own. With a view of 100 to 200 and a span of 400 to 420 the shift is 410
        // less 150, so 260, as far as the limits allow.
        if (S.End < FView.From || S.Begin > FView.To) {
            FView = FView.Panned((S.Begin + S.End) / 2 - (FView.From + FView.To) / 2, Limits());
            FMarks.AskedTo = -1;
        }
    }
    FCanvas->update();
}


TRunViewSave TRunView::Saver() const
{
    // In both cases the trace handed over is the current run's alone; the pair adds to the
    // pictures.
    if (!Comparing())
        return TRunViewSave(FTimeline, FView, Note(), font(), FLastTrace);
    // What the panel shows, without its marks.
    std::array<TPairedRun, 2> Pair{Paired(0), Paired(1)};
    // The previous run is drawn without any mark, while the current one keeps what Note gives.
    Pair[0].Marks = {-1, -1, -1};
    Pair[1].Marks = Note();
    return TRunViewSave(FTimeline, FView, Note(), font(), FLastTrace, Pair);
}

bool TRunView::SavePng(const QString& APath, QString& AError) const
{
    // The saver is made afresh for each save, so the picture has the view and the comparison as
    // they are at that moment.
    return Saver().SavePng(APath, AError);
}

bool TRunView::SaveSvg(const QString& APath, QString& AError) const
{
    return Saver().SaveSvg(APath, AError);
}

bool TRunView::SaveTrace(const QString& APath, QString& AError) const
{
    return Saver().SaveTrace(APath, AError);
}
