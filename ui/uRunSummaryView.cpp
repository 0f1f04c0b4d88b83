/*
 * Turns a run's numbers into words, places them as rows, bars and a sentence, and paints the
 * result. The texts come from TRunSummaryView, TSummaryLayout::Of measures and places them from
 * the top down, and PaintRunSummary draws the finished layout without measuring again. SummaryOf
 * joins the two halves: it gives the layout the timeline already keeps, or works one out.
 * Described takes the same words without any layout, so a screen reader and the picture say the
 * same.
 */
#include "ui/uRunSummaryView.h"

#include <QPainter>
#include <QPen>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "ui/uTimelinePaint.h"
#include "ui/uTimelineWords.h"

// ---- Words --------------------------------------------------------------------

namespace {

// A time per unit, as the summary words it: tenths of a millisecond, or
// whole microseconds below a millisecond.
QString PerUnitText(std::int64_t ANs)
{
    // 480,000 ns reads "480 µs" and 15,240,000 ns reads "15.2 ms".
    if (ANs < 1'000'000)
        return TRunSummaryView::tr("%1 µs").arg(static_cast<double>(ANs) / 1e3, 0, 'f', 0);
    return TRunSummaryView::tr("%1 ms").arg(static_cast<double>(ANs) / 1e6, 0, 'f', 1);
}

QString RateText(double AUnitsPerSecond)
{
    // A ceiling can be infinite, when nothing was measured that would bound it; a number format
    // would print that as "inf".
    if (!std::isfinite(AUnitsPerSecond))
        return TRunSummaryView::tr("no limit");
    return TRunSummaryView::tr("%1 units/s").arg(AUnitsPerSecond, 0, 'f', 0);
}

// Whole percents; tenths below ten, where a whole one would round a
// visible share to nothing.
QString PercentText(double AShare)
{
    // The limit is 9.95 and not 10 because 9.96 with one decimal would read "10.0%"; it reads
    // "10%" instead, while 9.94 reads "9.9%". Exactly nothing reads "0%", without a decimal.
    const double Percent = AShare * 100;
    return TRunSummaryView::tr("%1%").arg(Percent, 0, 'f', Percent < 9.95 && Percent > 0 ? 1 : 0);
}

}  // namespace

std::int64_t ShareOf(const TJJWorkerTime& AWorker, TSharePart APart) noexcept
{
    // There is no default, so that a compiler can warn when a new part has no case here. A value
    // outside the enum falls through to 0.
    switch (APart) {
    case TSharePart::spWork: return AWorker.Working;
    case TSharePart::spLockWait: return AWorker.LockWait;
    case TSharePart::spHold: return AWorker.Holding;
    case TSharePart::spUiWait: return AWorker.HoldingUi;
    case TSharePart::spPause: return AWorker.Pausing;
    case TSharePart::spRest: return AWorker.Rest;
    }
    return 0;
}

QString TRunSummaryView::LockText(const TJJRunSummary& S)
{
    QString Text = tr("held %1 per unit, %2 of it waiting for the UI thread")
                       .arg(PerUnitText(S.LockHeldPerUnit), PerUnitText(S.LockUiPerUnit));
    // Shown only when it would not round to nothing.
    if (S.HandOffPerUnit >= 500)
        Text += tr("; %1 per unit between holders").arg(PerUnitText(S.HandOffPerUnit));
    return Text;
}

QString TRunSummaryView::UiText(const TJJRunSummary& S)
{
    const std::int64_t Own = S.UiOwnTotal();
    if (Own == 0)
        return tr("busy %1 of the run").arg(PercentText(S.Share(S.UiBusy)));
    const auto Part = [&](TJJUiWork AWork) { return PercentText(S.Share(S.UiOwn[static_cast<std::size_t>(AWork)])); };
    return tr("busy %1 of the run: lines %2, its own work %3 (painting %4, input %5, timers %6, other events %7)")
        .arg(PercentText(S.Share(S.UiBusy + Own)), PercentText(S.Share(S.UiBusy)), PercentText(S.Share(Own)),
             Part(TJJUiWork::uwPaint), Part(TJJUiWork::uwInput), Part(TJJUiWork::uwTimer), Part(TJJUiWork::uwOther));
}

QString TRunSummaryView::WorkerText(const TJJRunSummary& S, std::int32_t AWorker)
{
    // The sign is tested before the cast, which would turn a negative index into a huge one. Time
    // outside the five parts is not worded, so the percentages need not add up to 100.
    if (AWorker < 0 || static_cast<std::size_t>(AWorker) >= S.PerWorker.size())
        return {};
    const TJJWorkerTime& W = S.PerWorker[static_cast<std::size_t>(AWorker)];
    return tr("working %1, waiting for the lock %2, holding it %3, holding it while waiting for the UI thread %4, "
              "pausing %5")
        .arg(PercentText(S.Share(W.Working)), PercentText(S.Share(W.LockWait)), PercentText(S.Share(W.Holding)),
             PercentText(S.Share(W.HoldingUi)), PercentText(S.Share(W.Pausing)));
}

QString TRunSummaryView::Sentence(const TJJRunSummary& S)
{
    const QString Made = RateText(S.Measured);
    // The limit decides which ceiling is quoted: the UI thread's, the lock's or the workers'. The
    // first two hold whatever the number of workers, so their wording is "at most"; the workers'
    // ceiling goes with their number, so it reads "about" and names that number. A limit that is
    // unknown leaves the switch for the plain endings below.
    switch (S.Limit) {
    case TJJLimit::lmUiThread:
        // The UI thread can bind a run in two ways: by the time it spends showing lines, or by
        // keeping the lock's holder waiting. The second quotes the lock's ceiling, though the UI
        // thread is named as the cause.
        if (S.UiLinesBound())
            return tr("The UI thread bound this run: it spent %1 per unit showing lines, so at most %2 whatever the "
                      "number of workers; this run made %3.")
                .arg(PerUnitText(S.UiPerUnit()), RateText(S.UiCeiling), Made);
        return tr("The UI thread bound this run: the lock was held %1 per unit, %2 of it waiting for the UI thread, "
                  "so at most %3 whatever the number of workers; this run made %4.")
            .arg(PerUnitText(S.LockPerUnit()), PerUnitText(S.LockUiPerUnit), RateText(S.LockCeiling), Made);
    case TJJLimit::lmLock:
        return tr("The lock bound this run: it was held %1 per unit, %2 of it waiting for the UI thread, so at most "
                  "%3 whatever the number of workers; this run made %4.")
            .arg(PerUnitText(S.LockPerUnit()), PerUnitText(S.LockUiPerUnit), RateText(S.LockCeiling), Made);
    case TJJLimit::lmPauses:
        if (S.Workers == 1)
            return tr("The pauses bound this run: the worker took %1 per unit besides waiting for the lock, %2 of "
                      "it pausing, so about %3 with one worker; this run made %4.")
                .arg(PerUnitText(S.CyclePerUnit()), PerUnitText(S.CyclePause), RateText(S.WorkerCeiling), Made);
        // The worker count stands twice in the text, and both places are filled from the first
        // argument. It is made a string because the form of arg that fills several places at once
        // takes strings only.
        return tr("The pauses bound this run: each of the %1 workers took %2 per unit besides waiting for the "
                  "lock, %3 of it pausing, so about %4 with %1 workers; this run made %5.")
            .arg(QString::number(S.Workers), PerUnitText(S.CyclePerUnit()), PerUnitText(S.CyclePause),
                 RateText(S.WorkerCeiling), Made);
    case TJJLimit::lmWork:
        if (S.Workers == 1)
            return tr("The work bound this run: the worker took %1 per unit besides waiting for the lock, %2 of "
                      "it asking, working and reporting, so about %3 with one worker; this run made %4.")
                .arg(PerUnitText(S.CyclePerUnit()), PerUnitText(S.CycleWork), RateText(S.WorkerCeiling), Made);
        return tr("The work bound this run: each of the %1 workers took %2 per unit besides waiting for the "
                  "lock, %3 of it asking, working and reporting, so about %4 with %1 workers; this run made %5.")
            .arg(QString::number(S.Workers), PerUnitText(S.CyclePerUnit()), PerUnitText(S.CycleWork),
                 RateText(S.WorkerCeiling), Made);
    case TJJLimit::lmUnknown: break;
    }
    // A run without length has no rate worth quoting, so the sentence then leaves it out.
    if (S.Length() > 0)
        return tr("The run's spans do not tell its ceiling; this run made %1.").arg(Made);
    return tr("The run's spans do not tell its ceiling.");
}

QString TRunSummaryView::Words(const TJJRunSummary& S)
{
    QStringList Parts;
    // Numbers that are not known give no rows, but the sentence is still added, so the result is
    // never empty.
    if (S.Known) {
        Parts << tr("%1: %2.").arg(RowName(CLockRow), LockText(S));
        Parts << tr("%1: %2.").arg(RowName(CUiRow), UiText(S));
        for (std::int32_t W = 0; W < static_cast<std::int32_t>(S.PerWorker.size()); ++W)
            Parts << tr("%1: %2.").arg(RowName(W + CFirstWorkerRow), WorkerText(S, W));
    }
    Parts << Sentence(S);
    return Parts.join(QLatin1Char(' '));
}

QString TRunSummaryView::Described(const TTimeline& ATimeline)
{
    if (ATimeline.Empty())
        return ATimeline.Summary();
    return tr("%1. %2").arg(ATimeline.Summary(), Words(ATimeline.Numbers));
}

// ---- Places -------------------------------------------------------------------

namespace {

constexpr double CBarHeight = 0.6;       // of a worker's row
constexpr double CMinBarPitchPx = 3;     // a worker's row, at the thinnest
constexpr double CRowGapPx = 2;          // between the rows of words
constexpr double CSentenceGapLines = 0.4;

// AText from ALeft at AY within AWidth: on one line when it fits, else
// broken into lines.
TPlacedText Placed(const QFontMetricsF& AMetrics, double ALeft, double AY, double AWidth, const QString& AText)
{
    TPlacedText T;
    T.Text = AText;
    const double Advance = AMetrics.horizontalAdvance(AText);
    // A text that fits gets a rectangle as wide as itself, not as wide as the room it was offered.
    if (Advance <= AWidth) {
        T.Rect = QRectF(ALeft, AY, Advance, AMetrics.height());
        return T;
    }
    // The height of 1e6 only keeps the measuring from running out of room. The rectangle keeps the
    // full AWidth, because the painter breaks the text again inside it and must find the same
    // lines as were measured here.
    const QRectF Bound =
        AMetrics.boundingRect(QRectF(ALeft, AY, AWidth, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, AText);
    T.Rect = QRectF(ALeft, AY, AWidth, std::max(AMetrics.height(), Bound.height()));
    T.Wrap = true;
    return T;
}

}  // namespace

TSummaryLayout TSummaryLayout::Of(const QFontMetricsF& AMetrics, const QRectF& AArea, double ALabelWidth,
                                  double ABarsHeight, const TJJRunSummary& S, bool ARows)
{
    // Y runs down the area as the rows are placed. AArea gives the left, the top and the width;
    // its height is not a limit, so the caller must read the height really taken from Area.
    TSummaryLayout L;
    L.LabelWidth = ALabelWidth;
    const double Line = AMetrics.height();
    const double Left = AArea.left(), Width = std::max(1.0, AArea.width());
    // The words right of the names, or below them when the area is too narrow.
    const double ContentLeft = Left + std::min(ALabelWidth, Width / 2);
    // A label column of 120 px leaves 480 px for the words in an area of 600 px. In one of 200 px
    // the column is cut to half, so names and words get 100 px each.
    const double ContentWidth = std::max(1.0, AArea.right() - ContentLeft);
    // A name is as wide as the timeline's label column less the swatch's room.
    const double NameLeft = Left + Line * 0.9;
    const double NameWidth = std::max(1.0, ContentLeft - NameLeft - Line * 0.3);
    double Y = AArea.top();
    if (S.Known && ARows) {
        const QString Rows[2][2] = {{RowName(CLockRow), TRunSummaryView::LockText(S)},
                                    {RowName(CUiRow), TRunSummaryView::UiText(S)}};
        for (const auto& [Name, Words] : Rows) {
            TPlacedText N = Placed(AMetrics, NameLeft, Y, NameWidth, Name);
            TPlacedText W = Placed(AMetrics, ContentLeft, Y, ContentWidth, Words);
            // Either side may have wrapped, so the next row starts below the taller of the two.
            Y = std::max(N.Rect.bottom(), W.Rect.bottom()) + CRowGapPx;
            L.Texts.push_back(N);
            L.Texts.push_back(W);
        }
        const auto Workers = static_cast<std::int32_t>(S.PerWorker.size());
        // With a 16 px line and 90 px for the bars, 4 workers get the full 18 px each, 10 get 9 px
        // and 60 get the minimum of 3 px, which makes 180 px in all: the minimum wins over
        // ABarsHeight. No workers give 0 and no division.
        const double Pitch =
            Workers > 0 ? std::clamp(ABarsHeight / Workers, CMinBarPitchPx, Line + CRowGapPx) : 0;
        // A name needs a whole line of height; thinner rows keep their swatch and bar but leave
        // Label empty, which Move and the painting check for.
        const bool Named = Pitch >= Line;
        for (std::int32_t W = 0; W < Workers; ++W) {
            TSummaryBar B;
            B.Worker = W;
            const double Middle = Y + Pitch / 2;
            const double Swatch = std::min(Line * 0.6, Pitch * 0.8);
            B.Swatch = QRectF(Left, Middle - Swatch / 2, Swatch, Swatch);
            if (Named)
                B.Label = Placed(AMetrics, NameLeft, Middle - Line / 2, NameWidth, RowName(W + CFirstWorkerRow));
            // A row of 18 px gets a bar of 11 px, and one of 3 px a bar of 2 px.
            const double H = std::max(2.0, std::round(Pitch * CBarHeight));
            B.Bar = QRectF(ContentLeft, std::round(Middle - H / 2), ContentWidth, H);
            // Each part as wide as its share, from where the one before ended.
            const TJJWorkerTime& Time = S.PerWorker[static_cast<std::size_t>(W)];
            double X = B.Bar.left();
            // The loop counts through TSharePart by number, so the enum's order is the order on
            // the bar and CShareParts must match its length. On a bar of 480 px, shares of 0.25
            // and 0.5 take the first 120 px and the next 240 px.
            for (std::size_t P = 0; P < CShareParts; ++P) {
                const double Share = std::clamp(S.Share(ShareOf(Time, static_cast<TSharePart>(P))), 0.0, 1.0);
                // Shares that add up to more than 1 are cut at the bar's right end. A part left
                // without width keeps its empty rectangle.
                const double Right = std::min(B.Bar.right(), X + Share * B.Bar.width());
                if (Right > X)
                    B.Parts[P] = QRectF(X, B.Bar.top(), Right - X, B.Bar.height());
                X = std::max(X, Right);
            }
            L.Bars.push_back(B);
            Y += Pitch;
        }
        Y += Line * CSentenceGapLines;
    }
    // The sentence goes in last and over the whole width, since the height of Area is taken from
    // the last text.
    L.Texts.push_back(Placed(AMetrics, Left, Y, Width, TRunSummaryView::Sentence(S)));
    L.Area = QRectF(Left, AArea.top(), Width, L.Texts.back().Rect.bottom() - AArea.top());
    return L;
}

void TSummaryLayout::Move(double ADy)
{
    Area.translate(0, ADy);
    for (TPlacedText& T : Texts)
        T.Rect.translate(0, ADy);
    for (TSummaryBar& B : Bars) {
        B.Swatch.translate(0, ADy);
        if (!B.Label.Rect.isNull())   // a row too thin for its name has none
            B.Label.Rect.translate(0, ADy);
        // A bar sits on whole pixels, centred on its row as its swatch is.
        const double Top = std::round(B.Swatch.center().y() - B.Bar.height() / 2);
        // The bar is rounded anew from the swatch's centre instead of being shifted, so it stays
        // on whole pixels. With a centre at 100 and a height of 11 its top is 95; moved by 0.3 it
        // is still 95, where a shift would give 95.3.
        B.Bar.moveTop(Top);
        for (QRectF& P : B.Parts)
            if (!P.isNull())
                P.moveTop(Top);
    }
}

TSummaryLayout SummaryOf(const QFontMetricsF& AMetrics, const TTimelineLayout& ALayout, const TTimeline& ATimeline)
{
    // A layout without texts is what PaintRunSummary takes as nothing to draw.
    if (ATimeline.Empty())
        return {};
    // The kept layout is handed out as a copy, so moving the result leaves ALayout as it was.
    if (ALayout.SummaryLayout)
        return *ALayout.SummaryLayout;
    return TSummaryLayout::Of(AMetrics, ALayout.Summary, ALayout.LabelWidth, ALayout.SummaryBars, ATimeline.Numbers,
                              ALayout.SummaryRows);
}

// ---- Painting -----------------------------------------------------------------

void PaintRunSummary(QPainter& APainter, const TSummaryLayout& L)
{
    if (L.Texts.empty())
        return;
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing, false);
    // Apart from the legend above: a rule across, as between the shared rows
    // and the workers'.
    APainter.setPen(QColor(0xa0, 0xa4, 0xb0));
    // The rule lies one pixel above the area, so whoever places the summary must leave that pixel
    // free.
    APainter.drawLine(QPointF(L.Area.left(), L.Area.top() - 1), QPointF(L.Area.right(), L.Area.top() - 1));
    for (const TSummaryBar& B : L.Bars) {
        // Colours go by lane, and worker 0 has lane 1.
        const QColor Base = WorkerColour(B.Worker + 1);
        APainter.fillRect(B.Swatch, Base);
        // The rest: the row's own shade, as an empty stretch of its row.
        APainter.fillRect(B.Bar, QColor(0xee, 0xf0, 0xf3));
        for (std::size_t P = 0; P < CShareParts; ++P) {
            if (B.Parts[P].isEmpty())
                continue;
            switch (static_cast<TSharePart>(P)) {
            case TSharePart::spWork: FillStyled(APainter, B.Parts[P], Base, TSpanStyle::ssWork); break;
            case TSharePart::spLockWait: FillStyled(APainter, B.Parts[P], Base, TSpanStyle::ssLockWait); break;
            case TSharePart::spHold: FillStyled(APainter, B.Parts[P], Base, TSpanStyle::ssHold); break;
            case TSharePart::spUiWait: FillStyled(APainter, B.Parts[P], Base, TSpanStyle::ssUiWait); break;
            case TSharePart::spPause: FillStyled(APainter, B.Parts[P], Base, TSpanStyle::ssPause); break;
            case TSharePart::spRest: break;
            }
        }
        APainter.setPen(QColor(0xa0, 0xa4, 0xb0));
        APainter.setBrush(Qt::NoBrush);
        // An outline one pixel wide is drawn along the right and bottom edges just outside the
        // rectangle, but along the left and top edges inside it. Moving those two out by a pixel
        // frames the bar without covering its fill.
        APainter.drawRect(B.Bar.adjusted(-1, -1, 0, 0));
        if (!B.Label.Text.isEmpty()) {
            APainter.setPen(B.Label.Ink);
            APainter.drawText(B.Label.Rect, Qt::AlignLeft | Qt::AlignVCenter, B.Label.Text);
        }
    }
    for (const TPlacedText& T : L.Texts) {
        APainter.setPen(T.Ink);
        // The wrapped case uses the same flags as the measuring in Placed; other flags could break
        // the lines elsewhere and overrun the rectangle.
        APainter.drawText(T.Rect, T.Wrap ? int(Qt::AlignLeft | Qt::AlignTop) | Qt::TextWordWrap
                                         : int(Qt::AlignLeft | Qt::AlignVCenter),
                          T.Text);
    }
    APainter.restore();
}
