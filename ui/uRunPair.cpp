/*
 * Puts two runs on one time axis, words their header lines and paints them one above the other.
 * PaintPair has TPairLayout::Of cut the rectangle into two halves, then fills a band, writes the
 * head and paints the timeline of either run in its half. Index 0 is the previous run and index 1
 * the current one in the layout, in the painting and in RunAt's answer, so these must change
 * together.
 */
#include "ui/uRunPair.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/uRunSummaryView.h"

namespace {

QString HandOverWords(TJJHandOverMode AMode)
{
    return AMode == TJJHandOverMode::hmPosted ? TRunPair::tr("posted hand-over") : TRunPair::tr("blocking hand-over");
}

QString KnobWords(const TRunKnobs& AKnobs)
{
    const TJJMgtParams& P = AKnobs.Params;
    return TRunPair::tr("%1 workers, %2 units, fail every %3, pause %4 ms, work %5 ms, UI %6 ms per line")
        .arg(P.Workers)
        .arg(P.Units)
        .arg(P.FailEvery)
        .arg(P.PauseMs)
        .arg(P.WorkMs)
        .arg(AKnobs.UiMs);
}

// The band each run's header line sits on.
const QColor CHeadBand(0xe8, 0xec, 0xf4);

}  // namespace

QString TRunPair::Head(const TTimeline& ATimeline, const TRunKnobs& AOwn, const TRunKnobs& AOther, bool APrevious)
{
    QString Text = (APrevious ? tr("Previous run: run %1") : tr("This run: run %1")).arg(ATimeline.Run);
    if (AOwn.Known)
        Text = tr("%1, %2").arg(Text, HandOverWords(AOwn.HandOver));
    // Both runs' knobs must be known to be compared, so with one unknown neither head lists any. A
    // difference in the hand-over alone adds nothing here, as the head has named it already.
    const bool Differ = AOwn.Known && AOther.Known && (AOwn.Params != AOther.Params || AOwn.UiMs != AOther.UiMs);
    if (Differ)
        Text = tr("%1 (%2)").arg(Text, KnobWords(AOwn));
    return Text;
}

TTimeView TRunPair::Whole(const TTimeline& ACurrent, const TTimeline& APrevious)
{
    const TTimeView Cur = TTimeView::Whole(ACurrent);
    const TTimeView Prev = TTimeView::Whole(APrevious);
    return {Cur.From, Cur.From + std::max(Cur.Span(), Prev.Span())};
}

TTimeView TRunPair::Aligned(const TTimeView& AView, const TTimeline& AFrom, const TTimeline& ATo)
{
    // Both ends move by the same amount, so the span stays and both pictures keep one scale. With
    // starts at 100 and 40, the view 110 to 120 becomes 50 to 60.
    const std::int64_t Shift = ATo.Start - AFrom.Start;
    return {AView.From + Shift, AView.To + Shift};
}

QString TRunPair::Described(const TPairedRun& APrevious, const TPairedRun& ACurrent)
{
    return tr("%1\n%2\n\n%3\n%4")
        .arg(APrevious.Head, TRunSummaryView::Described(*APrevious.Timeline), ACurrent.Head,
             TRunSummaryView::Described(*ACurrent.Timeline));
}

TPairLayout TPairLayout::Of(const QFontMetricsF& AMetrics, const QRectF& ARect, const QString& APreviousHead,
                            const QString& ACurrentHead)
{
    TPairLayout L;
    const double Line = AMetrics.height();
    const double Pad = std::round(Line * 0.5);
    const double HeadHeight = Line + Pad;
    // Rounded down, so an odd pixel goes to the lower run. From a top of 0 with 401 px and a 16 px
    // line, a header takes 24 px and the pictures lie at 24 to 200 and 224 to 401.
    const double Half = std::floor(ARect.height() / 2);
    const std::array<QString, 2> Texts{APreviousHead, ACurrentHead};
    for (std::size_t I = 0; I < 2; ++I) {
        const double Top = ARect.top() + Half * static_cast<double>(I);
        TPlacedText& H = L.Heads[I];
        const double Width = std::max(1.0, ARect.width() - 2 * Pad);
        H.Text = AMetrics.elidedText(Texts[I], Qt::ElideRight, Width);
        H.Rect = QRectF(ARect.left() + Pad, Top + Pad / 2, Width, Line);
        L.Areas[I] = QRectF(ARect.left(), Top + HeadHeight, ARect.width(),
                            std::max(1.0, (I == 0 ? Half : ARect.height() - Half) - HeadHeight));
    }
    return L;
}

int TPairLayout::RunAt(double AY) const
{
    // A picture's top belongs to it and its bottom does not: with pictures at 24 to 200 and 224 to
    // 401, 199 gives 0, 200 gives -1 and 224 gives 1.
    for (int I = 0; I < 2; ++I)
        if (AY >= Areas[static_cast<std::size_t>(I)].top() && AY < Areas[static_cast<std::size_t>(I)].bottom())
            return I;
    return -1;
}

void PaintPair(QPainter& APainter, const QRectF& ARect, const TPairedRun& APrevious, const TPairedRun& ACurrent)
{
    APainter.fillRect(ARect, Qt::white);
    const TPairLayout L =
        TPairLayout::Of(QFontMetricsF(APainter.font(), APainter.device()), ARect, APrevious.Head, ACurrent.Head);
    const std::array<const TPairedRun*, 2> Runs{&APrevious, &ACurrent};
    for (std::size_t I = 0; I < 2; ++I) {
        const QRectF& Head = L.Heads[I].Rect;
        const double Top = I == 0 ? ARect.top() : L.Areas[0].bottom();
        APainter.fillRect(QRectF(ARect.left(), Top, ARect.width(), L.Areas[I].top() - Top), CHeadBand);
        APainter.setPen(Qt::black);
        APainter.drawText(Head, Qt::AlignLeft | Qt::AlignVCenter, L.Heads[I].Text);
        APainter.save();
        // The clip must be gone before the next round, or the upper picture's clip would swallow
        // the lower run's header band.
        APainter.setClipRect(L.Areas[I]);
        PaintTimeline(APainter, L.Areas[I], *Runs[I]->Timeline, Runs[I]->View, Runs[I]->Marks);
        APainter.restore();
    }
}
