// TKnobs: the window's what-if controls, the numbers a run is made of
// (workers, units, failure period, pause, work time), the time the UI
// thread spends on each line, and how lines reach it (blocking, as
// designed, or posted: on a panel of its own, HandOverPanel, a child of
// the knobs' parent that the window places in free space). They start at the designed values and apply
// from the next run; the window reads them when its button is pressed.
//
// Texts: in the user's language, set again on a change of language.
//
// Threads: UI thread only. The values are always ones a run can be made of
// (TJJMgtParams::Problem finds nothing): each box keeps to its bounds, and
// the failure period skips 1, which no run could finish with. The boxes
// take focus by click only, so that Tab keeps going from the log to the
// button and back, as designed.
#pragma once

#include <cstdint>
#include <vector>

#include <QWidget>

#include "front/uJJPostedLines.h"
#include "work/uJJMgt.h"

class QComboBox;
class QEvent;
class QLabel;
class QSpinBox;

class TKnobs : public QWidget {
    Q_OBJECT

public:
    explicit TKnobs(QWidget* AParent = nullptr);

    void SetValues(const TJJMgtParams& AParams, std::int32_t AUiMs,
                   TJJHandOverMode AHandOver = TJJHandOverMode::hmBlocking);
    TJJMgtParams Params() const;
    std::int32_t UiMs() const;
    TJJHandOverMode HandOver() const;
    // The hand-over's label and choice; owned by the knobs' parent.
    QWidget* HandOverPanel() const noexcept { return FHandOverPanel; }

signals:
    // Any box's value changed, by the user or by SetValues.
    void Changed();

protected:
    void changeEvent(QEvent* AEvent) override;

private:
    void Retranslate();

    QSpinBox* FWorkers;
    QSpinBox* FUnits;
    QSpinBox* FFailEvery;
    QSpinBox* FPauseMs;
    QSpinBox* FWorkMs;
    QSpinBox* FUiMs;
    QWidget* FHandOverPanel;
    QComboBox* FHandOver;   // item 0 blocking, item 1 posted
    QLabel* FHandOverLabel;
    QLabel* FTitle;
    std::vector<QLabel*> FLabels;   // one per box, in the order of FBoxes
    std::vector<QSpinBox*> FBoxes;
};
