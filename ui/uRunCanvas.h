// TRunCanvas: the run panel's rows area. During a run it paints a row each
// for the lock, the UI thread and every worker with its state now and its
// trail (with the live legend below them when there is room); after it, the
// run's timeline, which wheel, drag and keys zoom and pan, a click selects a
// span in and a tooltip names the span under the pointer (a wait's with the
// chain that held it up at the pointer's moment). Screen readers get
// its rows and the run's numbers through TAccessibleRows. When the panel
// compares two runs it paints both (ui/uRunPair); its rows are the current
// run's, its description says both runs, and a click or tooltip over the
// previous run's picture picks that run's span.
// It keeps no run of its own: it reads the panel's (TRunView: whether the
// run is live, the recorder, the trail, the timeline, the view and the marks)
// each time it paints or is asked, and changes the view and the selection
// only through the panel's SetView, Fit and Select. Its texts are TRunView's.
// Threads: UI thread only. The panel creates it as its child and owns it;
// a canvas made with any other parent, or used past its panel, reads freed
// memory.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "trace/uJJTrace.h"
#include "ui/uRowsAccessible.h"
#include "ui/uTimeline.h"

class QPainter;
class TRunView;

class TRunCanvas : public QWidget, public TAccessibleRows {
public:
    explicit TRunCanvas(TRunView* AView);

    bool Interactive() const;

    // The rows shown: the live ones during a run, the timeline's after it.
    std::int32_t Rows() const;

    int AccessibleRowCount() const override { return Rows(); }
    QString AccessibleRowName(int ARow) const override;
    QString AccessibleRowText(int ARow) const override;
    QRect AccessibleRowRect(int ARow) const override;
    QString AccessibleSummary() const override;

    // During a run: where the legend goes below the live rows; empty when
    // the rows need the room.
    QRectF LiveLegend() const;

    // The tooltip at APoint: the words of the span under it, in either run
    // when comparing; empty over no span.
    QString TipAt(const QPointF& APoint) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool event(QEvent* AEvent) override;

private:
    void Pan(double AShare);
    // Whether APoint is over the previous run's picture (comparing only).
    bool PreviousAt(const QPointF& APoint) const;

    // Where a live row goes: its state's line and its trail beneath.
    struct TLiveRow {
        QRectF Whole, Text, Strip;
    };
    // What every live row's place follows from, measured once per frame:
    // the legend's height below the rows (0 when the rows would be left
    // less than CLiveRowLinesWithLegend lines each) takes laying out the
    // legend's texts.
    struct TLiveGeometry {
        double Line = 0, Pad = 0, Legend = 0, RowHeight = 0;
    };
    double LiveLine() const { return fontMetrics().height(); }
    double LivePad() const { return std::round(LiveLine() * 0.5); }
    TLiveGeometry LiveGeometry() const;
    TLiveRow LiveRow(const TLiveGeometry& AG, std::int32_t ARow) const;
    TLiveRow LiveRow(std::int32_t ARow) const { return LiveRow(LiveGeometry(), ARow); }
    QRectF LiveLegend(const TLiveGeometry& AG) const;
    std::vector<TJJLaneNow> Now() const;
    void PaintLive(QPainter& P);

    TRunView* FView;
    bool FPressed = false, FDragging = false;
    QPointF FPressAt;
    TTimeView FPressView;
};
