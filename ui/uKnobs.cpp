/*
 * Builds the six number boxes and the hand-over choice for the next run, and converts between them
 * and run parameters. The constructor creates the controls without texts, then Retranslate fills
 * in the words and SetValues the starting numbers. From then on the controls themselves hold the
 * state: Params, UiMs and HandOver read them at the moment of the call. Box order is shared
 * knowledge, since Retranslate matches its texts to the boxes by index. A language change runs
 * Retranslate again and leaves the chosen values alone.
 */
#include "ui/uKnobs.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

#include "front/uJJFrontEnd.h"

namespace {

// The failure period takes what TJJMgtParams::FailEveryAllowed allows (its
// minimum being 0, only 1 is out): stepping jumps over what it refuses;
// typing it is not accepted.
class TFailEveryBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // A refused number is reported as Intermediate rather than Invalid, because Invalid would
    // block the keystroke: 1 has to be typed on the way to 12.
    QValidator::State validate(QString& AText, int& APos) const override
    {
        const QValidator::State State = QSpinBox::validate(AText, APos);
        return State == QValidator::Acceptable && !TJJMgtParams::FailEveryAllowed(valueFromText(AText))
                   ? QValidator::Intermediate
                   : State;
    }
    // Qt calls this when editing ends on text that validate did not accept. A lone 1 becomes 2,
    // the nearest period that still fails units; 0 would turn failures off.
    void fixup(QString& AText) const override
    {
        QSpinBox::fixup(AText);
        if (!TJJMgtParams::FailEveryAllowed(valueFromText(AText)))
            AText = textFromValue(2);
    }
    void stepBy(int ASteps) override
    {
        // One more step in the same direction clears the gap: from 0, +1 lands on 1 and becomes
        // +2, giving 2; from 2, -1 becomes -2, giving 0. A target below the minimum is left to the
        // base class, which bounds it.
        const int Next = value() + ASteps;
        if (Next >= minimum() && !TJJMgtParams::FailEveryAllowed(Next))
            ASteps += ASteps > 0 ? 1 : -1;
        QSpinBox::stepBy(ASteps);
    }
};

// Spin boxes work in int while the millisecond parameters are unsigned, so AValue has to fit an
// int.
int Int(std::uint32_t AValue)
{
    return static_cast<int>(AValue);
}

}  // namespace

// Given a parent, the hand-over panel becomes a sibling of this strip, so its geometry is in the
// parent's coordinates and the strip's layout doesn't touch it. The combo box and its label are
// built on the panel, so the panel's member must be initialised before theirs.
TKnobs::TKnobs(QWidget* AParent)
    : QWidget(AParent),
      FWorkers(new QSpinBox(this)),
      FUnits(new QSpinBox(this)),
      FFailEvery(new TFailEveryBox(this)),
      FPauseMs(new QSpinBox(this)),
      FWorkMs(new QSpinBox(this)),
      FUiMs(new QSpinBox(this)),
      FHandOverPanel(new QWidget(AParent != nullptr ? AParent : this)),
      FHandOver(new QComboBox(FHandOverPanel)),
      FHandOverLabel(new QLabel(FHandOverPanel)),
      FTitle(new QLabel(this))
{
    setObjectName(QStringLiteral("Knobs"));
    struct TKnob {
        QSpinBox* Box;
        const char* Name;
        int Min, Max;
        bool Ms;
    };
    // The row order sets each knob's grid cell and its index in FBoxes and FLabels. Moving or
    // adding a row means changing Labels and Tips in Retranslate to match.
    const TKnob Knobs[] = {
        {FWorkers, "KnobWorkers", 1, TJJMgtParams::CMaxWorkers, false},
        {FUnits, "KnobUnits", 1, TJJMgtParams::CMaxUnits, false},
        // Any period the command line takes, so that a window started with
        // one keeps it.
        {FFailEvery, "KnobFailEvery", 0, std::numeric_limits<int>::max(), false},
        {FPauseMs, "KnobPauseMs", 0, Int(TJJMgtParams::CMaxPauseMs), true},
        {FWorkMs, "KnobWorkMs", 0, Int(TJJMgtParams::CMaxWorkMs), true},
        {FUiMs, "KnobUiMs", 0, static_cast<int>(TJJFrontEnd::CMaxUiDelayMs), true},
    };
    auto* Grid = new QGridLayout(this);
    Grid->setContentsMargins(0, 0, 0, 0);
    Grid->setHorizontalSpacing(6);
    Grid->setVerticalSpacing(4);
    FTitle->setObjectName(QStringLiteral("KnobsTitle"));
    Grid->addWidget(FTitle, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    int Index = 0;
    for (const TKnob& K : Knobs) {
        K.Box->setObjectName(QString::fromLatin1(K.Name));
        K.Box->setRange(K.Min, K.Max);
        K.Box->setAccelerated(true);
        // Click focus alone keeps Tab from stopping at the knobs. The editor inside a spin box is
        // a widget with its own policy, so it is set as well.
        K.Box->setFocusPolicy(Qt::ClickFocus);
        for (QWidget* Inner : K.Box->findChildren<QWidget*>())
            Inner->setFocusPolicy(Qt::ClickFocus);
        auto* Label = new QLabel(this);
        Label->setBuddy(K.Box);
        Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Three label and box pairs to a row, after the title in column 0: index 4 (work) gets row
        // 1, label column 3 and box column 4.
        const int Row = Index / 3, Column = 1 + 2 * (Index % 3);
        Grid->addWidget(Label, Row, Column);
        Grid->addWidget(K.Box, Row, Column + 1);
        connect(K.Box, &QSpinBox::valueChanged, this, &TKnobs::Changed);
        FLabels.push_back(Label);
        FBoxes.push_back(K.Box);
        ++Index;
    }
    for (const int Column : {2, 4, 6})
        Grid->setColumnStretch(Column, 1);
    // The hand-over: its name above its choice, on a panel of its own that
    // the window places (HandOverPanel), since the strip has no room left.
    FHandOverPanel->setObjectName(QStringLiteral("KnobHandOverPanel"));
    FHandOver->setObjectName(QStringLiteral("KnobHandOver"));
    // Two empty entries fix the indexes, 0 for blocking and 1 for posted. They must exist before
    // Retranslate, as setItemText does not add items.
    FHandOver->addItem(QString());
    FHandOver->addItem(QString());
    FHandOver->setFocusPolicy(Qt::ClickFocus);
    FHandOverLabel->setObjectName(QStringLiteral("KnobHandOverLabel"));
    FHandOverLabel->setBuddy(FHandOver);
    auto* Column = new QVBoxLayout(FHandOverPanel);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(4);
    Column->addWidget(FHandOverLabel);
    Column->addWidget(FHandOver);
    Column->addStretch(1);
    Retranslate();
    // Comes after the ranges are set, because setValue cuts a number to the range in force, which
    // is 0 to 99 on a new spin box.
    SetValues({}, 0);
}

void TKnobs::Retranslate()
{
    FTitle->setText(tr("Next run:"));
    FTitle->setToolTip(tr("What if the run were made of other numbers? They apply from the next run."));
    const QString Labels[] = {tr("workers"), tr("units"), tr("fail every"), tr("pause"), tr("work"), tr("UI per line")};
    const QString Tips[] = {
        tr("Worker threads in the next run"),
        tr("Work units in the next run"),
        tr("Every Nth request that gets a unit fails and puts it back (never, or 2 and up)"),
        tr("Each worker's pause between units"),
        tr("How long the work on a unit blocks, as a job waiting for a disk would"),
        tr("How long the UI thread is busy with each line: a slow window. The worker waits for it holding the lock"),
    };
    for (std::size_t I = 0; I < FBoxes.size(); ++I) {
        FBoxes[I]->setToolTip(Tips[I] + tr(" (from the next run)"));
        FLabels[I]->setText(Labels[I]);
        FLabels[I]->setToolTip(FBoxes[I]->toolTip());
    }
    for (QSpinBox* Box : {FPauseMs, FWorkMs, FUiMs})
        Box->setSuffix(tr(" ms"));
    // Qt shows this text in place of the number at the box's minimum, so 0 reads as "never".
    FFailEvery->setSpecialValueText(tr("never"));
    FHandOverLabel->setText(tr("hand-over"));
    FHandOver->setItemText(0, tr("blocking"));
    FHandOver->setItemText(1, tr("posted"));
    FHandOver->setToolTip(tr("blocking: each worker waits, holding the lock, until the UI thread has shown its "
                             "line; posted: it queues the line and goes on, in the same order") +
                          tr(" (from the next run)"));
    FHandOverLabel->setToolTip(FHandOver->toolTip());
}

void TKnobs::changeEvent(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(AEvent);
}

// Each number is bounded by its box's range, so 0 workers would become 1. Boxes change one by one
// and each change triggers Changed, so a listener reading Params during this call can see old and
// new numbers mixed.
void TKnobs::SetValues(const TJJMgtParams& AParams, std::int32_t AUiMs, TJJHandOverMode AHandOver)
{
    FHandOver->setCurrentIndex(AHandOver == TJJHandOverMode::hmPosted ? 1 : 0);
    FWorkers->setValue(AParams.Workers);
    FUnits->setValue(AParams.Units);
    FFailEvery->setValue(AParams.FailEvery);
    FPauseMs->setValue(Int(AParams.PauseMs));
    FWorkMs->setValue(Int(AParams.WorkMs));
    FUiMs->setValue(AUiMs);
}

TJJMgtParams TKnobs::Params() const
{
    TJJMgtParams P;
    P.Workers = FWorkers->value();
    P.Units = FUnits->value();
    P.FailEvery = FFailEvery->value();
    // The cast loses nothing, as the millisecond boxes start at 0.
    P.PauseMs = static_cast<std::uint32_t>(FPauseMs->value());
    P.WorkMs = static_cast<std::uint32_t>(FWorkMs->value());
    return P;
}

// Kept apart from Params because the delay belongs to the front end: changing it alone does not
// make the window replace its coordinator.
std::int32_t TKnobs::UiMs() const
{
    return FUiMs->value();
}

TJJHandOverMode TKnobs::HandOver() const
{
    return FHandOver->currentIndex() == 1 ? TJJHandOverMode::hmPosted : TJJHandOverMode::hmBlocking;
}
