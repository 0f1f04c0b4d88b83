// TLegend: what the run panel's drawings mean, drawn beneath them. Below the
// timeline: the fills of a worker's spans, the failure and fault marks, the
// queue, the two kinds of arrow and the UI thread's own work. Below the live rows during a run: the three
// stripes of a worker's trail (top: waits for the lock, middle: holds it,
// bottom: works), the pause and the queue. Keys flow like words, each as
// wide as its text, wrapped to the width; a text too wide for a line of its
// own is broken into lines. docs/timeline.md explains the same.
// Threads: plain functions; painting follows QPainter's rules. Texts through
// tr(), context TLegend.
#pragma once

#include <cstdint>
#include <vector>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QRectF>

#include "ui/uTimelineLayout.h"

class QPainter;

enum class TLegendKind : std::uint8_t { lkTimeline, lkLive };

struct TLegendItem {
    int Key = 0;          // which key (PaintLegend draws its swatch)
    QRectF Swatch;        // what it looks like
    TPlacedText Label;    // what it means
};

struct TLegend {
    Q_DECLARE_TR_FUNCTIONS(TLegend)

public:
    // The keys of AKind placed from AArea's top left within its width; the
    // height they take is Height's.
    static std::vector<TLegendItem> Items(const QFontMetricsF& AMetrics, const QRectF& AArea, TLegendKind AKind);
    static double Height(const QFontMetricsF& AMetrics, double AWidth, TLegendKind AKind);
    // The height AItems take from their area's top (Height of the items).
    static double Height(const std::vector<TLegendItem>& AItems, double ATop);
    // AItems moved by ADx, ADy: what Items gives for an area moved so.
    static void Move(std::vector<TLegendItem>& AItems, double ADx, double ADy);
    static void Paint(QPainter& APainter, const QRectF& AArea, TLegendKind AKind);
    // Keys Items placed already.
    static void Paint(QPainter& APainter, const std::vector<TLegendItem>& AItems);
};
