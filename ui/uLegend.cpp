/*
 * Lays out and paints the legend as two steps that share a list of items. Items picks the key
 * tables for the kind asked for, translates each text and lets TPlacer turn it into a swatch
 * rectangle and a label rectangle; Paint then draws from those rectangles without measuring again.
 * A caller can therefore keep the list, ask Height for its extent, shift it with Move and paint it
 * later. Sizes are multiples of the font's line height, so the swatches scale with the text.
 */
#include "ui/uLegend.h"

#include "ui/uTimelinePaint.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <iterator>

namespace {

// The keys show the fills in a neutral grey: the kind of a span is its fill
// and shape, the worker its hue.
const QColor CKeyBase(0x80, 0x80, 0x80);
const QColor CLaneFrame(0xa0, 0xa4, 0xb0);

constexpr double CRowGapPx = 2;
constexpr double CSwatchLines = 1.1;   // a swatch's width
// Leaves 0.3 of a line between swatch and text: at a line height of 20 the swatch is 22 wide and
// 14 high, and the text starts at 28.
constexpr double CTextAtLines = 1.4;   // where a key's text starts
constexpr double CSwatchHeight = 0.7;  // of a line

// Travels as a plain int in TLegendItem::Key; PaintSwatch chooses the look by it, and Paint finds
// the lane's stripes by it.
enum TKey : int {
    kWork,
    kFailed,
    kFault,
    kLockWait,
    kHold,
    kUiWait,
    kRoomWait,
    kPause,
    kQueue,
    kRetake,
    kHandOff,
    kUiOwn,
    kLaneTitle,   // no swatch
    kLaneTop,
    kLaneMiddle,
    kLaneBottom,
};

// Text is the untranslated source, only marked for translation here. Items looks it up on each
// call, so items placed before a change of language keep their old words.
struct TKeyText {
    TKey Key;
    const char* Text;
};

const TKeyText CTimelineKeys[] = {
    {kWork, QT_TRANSLATE_NOOP("TLegend", "works")},
    {kFailed, QT_TRANSLATE_NOOP("TLegend", "failed, unit put back")},
    {kFault, QT_TRANSLATE_NOOP("TLegend", "worker fault: it stops")},
    {kLockWait, QT_TRANSLATE_NOOP("TLegend", "waits for lock")},
    {kHold, QT_TRANSLATE_NOOP("TLegend", "holds lock")},
    {kUiWait, QT_TRANSLATE_NOOP("TLegend", "holds it, waits for UI")},
    {kRoomWait, QT_TRANSLATE_NOOP("TLegend", "holds it, waits for room in the UI queue")},
    {kPause, QT_TRANSLATE_NOOP("TLegend", "pause")},
    {kQueue, QT_TRANSLATE_NOOP("TLegend", "queue at the lock")},
    {kRetake, QT_TRANSLATE_NOOP("TLegend", "failed unit re-taken")},
    {kHandOff, QT_TRANSLATE_NOOP("TLegend", "lock handed on")},
    {kUiOwn, QT_TRANSLATE_NOOP("TLegend", "UI thread's own work")},
};

// The live view: a worker's trail as a small lane of three stripes, each
// explained on its line, then the rest as flowing keys.
const TKeyText CLaneKeys[] = {
    {kLaneTitle, QT_TRANSLATE_NOOP("TLegend", "Each worker's trail has three stripes:")},
    {kLaneTop, QT_TRANSLATE_NOOP("TLegend", "top: waits for the lock")},
    {kLaneMiddle, QT_TRANSLATE_NOOP("TLegend", "middle: holds the lock (dotted: waits for UI)")},
    {kLaneBottom, QT_TRANSLATE_NOOP("TLegend", "bottom: works (red: failed)")},
};
const TKeyText CLiveKeys[] = {
    {kRoomWait, QT_TRANSLATE_NOOP("TLegend", "holds it, waits for room in the UI queue")},
    {kPause, QT_TRANSLATE_NOOP("TLegend", "pause")},
    {kQueue, QT_TRANSLATE_NOOP("TLegend", "queue at the lock")},
};

// Places keys line by line from the top left of an area.
class TPlacer {
public:
    // The metrics are kept by reference and must outlive the placer; the area is copied.
    TPlacer(const QFontMetricsF& AMetrics, const QRectF& AArea)
        : FMetrics(AMetrics), FArea(AArea), FLine(AMetrics.height()), FY(AArea.top())
    {
    }

    // A key on a line of its own; ASwatch: whether it has one.
    void Own(std::vector<TLegendItem>& AItems, TKey AKey, const QString& AText, bool ASwatch)
    {
        NewLine();
        const double TextLeft = ASwatch ? FLine * CTextAtLines : 0;
        AItems.push_back(Item(AKey, AText, TextLeft));
        // FX is still 0 here, so the next NewLine leaves FY alone and the next key, own or
        // flowing, starts on this row.
        FY = AItems.back().Label.Rect.bottom() + CRowGapPx;
    }

    // A key after the one before on its line, or on the next line when it
    // does not fit.
    void Flow(std::vector<TLegendItem>& AItems, TKey AKey, const QString& AText)
    {
        const double Advance = FMetrics.horizontalAdvance(AText);
        // Swatch and gap, text, then one line height of space before the next key. With a line of
        // 20 and a text of 100 that is 28 + 100 + 20 = 148, so an area 300 wide takes two such
        // keys in a row (296) and the third goes below.
        const double Width = FLine * CTextAtLines + Advance + FLine;
        // The first key of a row stays where it is however wide it is, since a new row would give
        // it no more room; Item wraps its text instead.
        if (FX > 0 && FX + Width > FArea.width())
            NewLine();
        AItems.push_back(Item(AKey, AText, FX + FLine * CTextAtLines, Advance));
        // A wrapped label is taller than one line, so the row ends at its tallest key.
        FRowBottom = std::max(FRowBottom, AItems.back().Label.Rect.bottom());
        FX += Width;
    }

private:
    void NewLine()
    {
        // An empty row is reused, so calling this twice adds no blank row.
        if (FX > 0)
            FY = FRowBottom + CRowGapPx;
        FX = 0;
        FRowBottom = FY;
    }

    // AAdvance: AText's, when the caller has measured it already.
    TLegendItem Item(TKey AKey, const QString& AText, double ATextLeft, double AAdvance = -1) const
    {
        TLegendItem Result;
        Result.Key = AKey;
        const double Left = FArea.left() + ATextLeft;
        // At least 1, so that an area narrower than the swatch column still gives the text a
        // rectangle of positive width.
        const double Room = std::max(1.0, FArea.right() - Left);
        TPlacedText& L = Result.Label;
        L.Text = AText;
        const double Advance = AAdvance >= 0 ? AAdvance : FMetrics.horizontalAdvance(AText);
        if (Advance <= Room) {
            L.Rect = QRectF(Left, FY, Advance, FLine);
        } else {
            // The height of 1e6 stands for no limit: only the width forces breaks, and the bound's
            // height tells how many lines the text takes. Paint must draw with these same flags or
            // the text would not fill the rectangle measured here.
            const QRectF Bound =
                FMetrics.boundingRect(QRectF(Left, FY, Room, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, AText);
            L.Rect = QRectF(Left, FY, Room, std::max(FLine, Bound.height()));
            L.Wrap = true;
        }
        // The title keeps a null swatch, which Move and Paint test for. Its text starts at the
        // area's edge, so a swatch would fall to the left of the area.
        if (AKey != kLaneTitle) {
            const double S = FLine * CSwatchHeight;
            // Centred on the first line of the text, also when the label wraps to several.
            Result.Swatch = QRectF(Left - FLine * CTextAtLines, FY + (FLine - S) / 2, FLine * CSwatchLines, S);
        }
        return Result;
    }

    const QFontMetricsF& FMetrics;
    const QRectF FArea;
    const double FLine;
    double FX = 0, FY = 0, FRowBottom = 0;
};

// Draws within or slightly around the swatch, with marks sized from its height. Antialiasing is on
// only for the marks and arrows and is left off afterwards, so that the fills of later keys keep
// sharp edges.
void PaintSwatch(QPainter& APainter, const TLegendItem& AItem)
{
    const QRectF& Sw = AItem.Swatch;
    const double S = Sw.height();
    switch (AItem.Key) {
    case kWork: FillStyled(APainter, Sw, CKeyBase, TSpanStyle::ssWork); break;
    case kFailed:
        FillStyled(APainter, Sw, CKeyBase, TSpanStyle::ssFailed);
        APainter.setRenderHint(QPainter::Antialiasing, true);
        PaintFailureMark(APainter, Sw.left() + S * 0.5, Sw.top() - S * 0.25, S * 0.8);
        APainter.setRenderHint(QPainter::Antialiasing, false);
        break;
    case kFault:
        APainter.setRenderHint(QPainter::Antialiasing, true);
        PaintFaultMark(APainter, Sw.center().x(), Sw.bottom() + S * 0.15, S * 1.2);
        APainter.setRenderHint(QPainter::Antialiasing, false);
        break;
    case kLockWait: FillStyled(APainter, Sw, CKeyBase, TSpanStyle::ssLockWait); break;
    case kHold: FillStyled(APainter, Sw, CKeyBase, TSpanStyle::ssHold); break;
    case kUiWait: FillStyled(APainter, Sw, CKeyBase, TSpanStyle::ssUiWait); break;
    case kRoomWait: FillStyled(APainter, Sw, CKeyBase, TSpanStyle::ssRoomWait); break;
    // Cuts 0.4 of the height from top and bottom, leaving a thin strip in the middle: 2.8 of a
    // swatch 14 high.
    case kPause: FillStyled(APainter, Sw.adjusted(0, S * 0.4, 0, -S * 0.4), CKeyBase, TSpanStyle::ssPause); break;
    case kQueue: APainter.fillRect(Sw.adjusted(0, S * 0.4, 0, 0), QueueColour()); break;
    case kUiOwn: FillStyled(APainter, Sw, CKeyBase, TSpanStyle::ssUiOwn); break;
    case kRetake:
    case kHandOff: {
        TArrowLine A;
        A.Kind = AItem.Key == kRetake ? TJJArrow::akRetake : TJJArrow::akHandOff;
        // Runs from the bottom left to the middle of the right edge, with the control point above
        // the top so that the line bows upwards.
        A.From = QPointF(Sw.left(), Sw.bottom());
        A.To = QPointF(Sw.right(), Sw.center().y());
        A.Control = QPointF(Sw.center().x(), Sw.top() - S * 0.25);
        APainter.setRenderHint(QPainter::Antialiasing, true);
        PaintArrow(APainter, A, S * 0.5);
        APainter.setRenderHint(QPainter::Antialiasing, false);
        break;
    }
    // The lane's stripes, as the trail draws them: each key's own look.
    case kLaneTop: FillStyled(APainter, Sw, CKeyBase, TSpanStyle::ssLockWait); break;
    // One stripe has two looks, so the left half shows holding the lock and the right half holding
    // it while waiting for the UI.
    case kLaneMiddle: {
        const QRectF Half(Sw.left(), Sw.top(), Sw.width() / 2, Sw.height());
        FillStyled(APainter, Half, CKeyBase, TSpanStyle::ssHold);
        FillStyled(APainter, Half.translated(Half.width(), 0), CKeyBase, TSpanStyle::ssUiWait);
        break;
    }
    case kLaneBottom: {
        const QRectF Half(Sw.left(), Sw.top(), Sw.width() / 2, Sw.height());
        FillStyled(APainter, Half, CKeyBase, TSpanStyle::ssWork);
        FillStyled(APainter, Half.translated(Half.width(), 0), CKeyBase, TSpanStyle::ssFailed);
        break;
    }
    default: break;
    }
}

}  // namespace

// The order of the tables is the order on screen. For the live view the lane's rows come first,
// each on its own line, so that their swatches stack up into one lane that Paint can frame.
std::vector<TLegendItem> TLegend::Items(const QFontMetricsF& AMetrics, const QRectF& AArea, TLegendKind AKind)
{
    std::vector<TLegendItem> Items;
    TPlacer Placer(AMetrics, AArea);
    if (AKind == TLegendKind::lkTimeline) {
        for (const TKeyText& K : CTimelineKeys)
            Placer.Flow(Items, K.Key, tr(K.Text));
        return Items;
    }
    for (const TKeyText& K : CLaneKeys)
        Placer.Own(Items, K.Key, tr(K.Text), K.Key != kLaneTitle);
    for (const TKeyText& K : CLiveKeys)
        Placer.Flow(Items, K.Key, tr(K.Text));
    return Items;
}

double TLegend::Height(const QFontMetricsF& AMetrics, double AWidth, TLegendKind AKind)
{
    // Placing reads the area's left, top and width but not its height, so a height of 0 serves for
    // measuring.
    return Height(Items(AMetrics, QRectF(0, 0, AWidth, 0), AKind), 0);
}

// ATop must be the top of the area the items were placed in. An empty list gives 0.
double TLegend::Height(const std::vector<TLegendItem>& AItems, double ATop)
{
    double Bottom = ATop;
    for (const TLegendItem& I : AItems)
        Bottom = std::max({Bottom, I.Label.Rect.bottom(), I.Swatch.bottom()});
    return Bottom - ATop;
}

void TLegend::Move(std::vector<TLegendItem>& AItems, double ADx, double ADy)
{
    for (TLegendItem& I : AItems) {
        // A null swatch stays at the origin, just as Items leaves it for an area placed elsewhere.
        if (!I.Swatch.isNull())
            I.Swatch.translate(ADx, ADy);
        I.Label.Rect.translate(ADx, ADy);
    }
}

void TLegend::Paint(QPainter& APainter, const QRectF& AArea, TLegendKind AKind)
{
    // Measures for the painter's own device, so that the widths match the text as it will be drawn
    // there.
    Paint(APainter, Items(QFontMetricsF(APainter.font(), APainter.device()), AArea, AKind));
}

void TLegend::Paint(QPainter& APainter, const std::vector<TLegendItem>& All)
{
    // The lane's three stripes in one frame, as one row of the trail.
    QRectF Lane;
    // Stays null for the timeline's keys, which have no stripes, and then no frame is drawn.
    for (const TLegendItem& I : All)
        if (I.Key == kLaneTop || I.Key == kLaneMiddle || I.Key == kLaneBottom)
            Lane = Lane.isNull() ? I.Swatch : Lane.united(I.Swatch);
    if (!Lane.isNull()) {
        // Painted before the swatches, which would otherwise be covered; it reaches 2 pixels past
        // the stripes and fills the gaps between them.
        APainter.fillRect(Lane.adjusted(-2, -2, 2, 2), QColor(0xf3, 0xf4, 0xf7));
        APainter.setPen(CLaneFrame);
        APainter.setBrush(Qt::NoBrush);
        APainter.drawRect(Lane.adjusted(-2, -2, 2, 2));
    }
    for (const TLegendItem& I : All) {
        if (!I.Swatch.isNull())
            PaintSwatch(APainter, I);
        // Set again for each label, after its swatch, because the frame and the swatches use the
        // same painter.
        APainter.setPen(I.Label.Ink);
        const int Flags = I.Label.Wrap ? int(Qt::AlignLeft | Qt::AlignTop) | Qt::TextWordWrap
                                       : int(Qt::AlignLeft | Qt::AlignVCenter);
        APainter.drawText(I.Label.Rect, Flags, I.Label.Text);
    }
}
