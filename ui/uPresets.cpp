/*
 * Keeps a list of ready-made number sets in step with the knobs, in both directions. A choice in
 * the list goes through Choose into the knobs; a change of the knobs comes back through Follow,
 * which looks their numbers up with Current and shows the match, or none. The chosen experiment is
 * stored nowhere else: the knobs' values decide it. Retranslate fills in the texts and ends in
 * Follow, since the line under the list is translated there.
 */
#include "ui/uPresets.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "ui/uKnobs.h"

namespace {

// Parameters not set here keep TJJMgtParams' defaults, the same ones CDesigned has.
TJJMgtParams With(std::int32_t AWorkers, std::uint32_t APauseMs, std::uint32_t AWorkMs)
{
    TJJMgtParams P;
    P.Workers = AWorkers;
    P.PauseMs = APauseMs;
    P.WorkMs = AWorkMs;
    return P;
}

// Must stand before the table: CExperiments copies it and reads its Workers and PauseMs while
// being initialised, and that runs in the order of definition.
const TJJMgtParams CDesigned;

// QT_TRANSLATE_NOOP marks the texts for translation in TPresets' context; they are
// translated where they are shown.
const TExperiment CExperiments[] = {
    {QT_TRANSLATE_NOOP("TPresets", "The designed run"),
     QT_TRANSLATE_NOOP("TPresets", "The workers spend most of their time in their pauses; the lock is seldom asked for twice at once."),
     CDesigned, 0},
    {QT_TRANSLATE_NOOP("TPresets", "A slow UI thread"),
     QT_TRANSLATE_NOOP("TPresets", "Each line keeps the UI thread busy 5 ms while its worker holds the lock: the others queue at the "
                "lock behind it."),
     CDesigned, 5},
    {QT_TRANSLATE_NOOP("TPresets", "A slow UI thread, 20 workers"),
     QT_TRANSLATE_NOOP("TPresets", "Four times the workers, hardly more units a second: the lock, held while lines are shown, is the "
                "ceiling."),
     With(20, CDesigned.PauseMs, 0), 5},
    {QT_TRANSLATE_NOOP("TPresets", "No pause"),
     QT_TRANSLATE_NOOP("TPresets", "Nothing but the lock and the UI thread between one unit and the next: the pattern's own ceiling. "
                "Zoom in to see single units."),
     With(CDesigned.Workers, 0, 0), 0},
    {QT_TRANSLATE_NOOP("TPresets", "Slow work, 20 workers"),
     QT_TRANSLATE_NOOP("TPresets", "The work runs outside the lock, so the workers overlap: more workers make more units a second, "
                "up to the lock's ceiling."),
     With(20, CDesigned.PauseMs, 30), 0},
};

}  // namespace

TPresets::TPresets(TKnobs* AKnobs, QWidget* AParent)
    : QWidget(AParent), FKnobs(AKnobs), FTitle(new QLabel(this)), FList(new QComboBox(this)), FLook(new QLabel(this))
{
    setObjectName(QStringLiteral("Presets"));
    FList->setObjectName(QStringLiteral("PresetList"));
    FLook->setObjectName(QStringLiteral("PresetLook"));
    FTitle->setObjectName(QStringLiteral("PresetTitle"));
    FTitle->setBuddy(FList);
    // As the knobs: focus by click only, so that Tab keeps going from the
    // log to the button and back.
    FList->setFocusPolicy(Qt::ClickFocus);
    FList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FLook->setWordWrap(true);
    FLook->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FLook->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Only the number of items counts here; Retranslate names them by index. The list's index is
    // therefore the table's index, which Choose and Follow rely on.
    for (std::size_t I = 0; I < std::size(CExperiments); ++I)
        FList->addItem(QString());

    auto* Grid = new QGridLayout(this);
    Grid->setContentsMargins(0, 0, 0, 0);
    Grid->setHorizontalSpacing(6);
    Grid->setVerticalSpacing(0);
    Grid->addWidget(FTitle, 0, 0);
    Grid->addWidget(FList, 0, 1, Qt::AlignLeft);
    Grid->addWidget(FLook, 1, 0, 1, 2);
    Grid->setColumnStretch(1, 1);
    Grid->setRowStretch(1, 1);

    // activated comes only from the user's choice, not from setCurrentIndex, so Follow cannot set
    // off Choose.
    connect(FList, &QComboBox::activated, this, &TPresets::Choose);
    connect(FKnobs, &TKnobs::Changed, this, &TPresets::Follow);
    Retranslate();
    Follow();
}

std::span<const TExperiment> TPresets::Experiments()
{
    return CExperiments;
}

// Compares parameters and UI time, not the hand-over; the first match wins. The designed
// parameters with UiMs 0 give 0, with UiMs 5 give 1, with UiMs 3 give -1.
int TPresets::Current() const
{
    const TJJMgtParams Params = FKnobs->Params();
    const std::int32_t UiMs = FKnobs->UiMs();
    for (std::size_t I = 0; I < std::size(CExperiments); ++I)
        if (CExperiments[I].Params == Params && CExperiments[I].UiMs == UiMs)
            return static_cast<int>(I);
    return -1;
}

void TPresets::Choose(int AIndex)
{
    if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= std::size(CExperiments))
        return;
    // The hand-over stays as chosen: each experiment may be run either way.
    FKnobs->SetValues(CExperiments[AIndex].Params, CExperiments[AIndex].UiMs, FKnobs->HandOver());
    // Called directly, so list and text are right whether or not SetValues made Changed fire;
    // following twice gives the same result.
    Follow();
}

void TPresets::Follow()
{
    const int Index = Current();
    // Keeps the list's own index signals silent while it is only being brought in line with the
    // knobs.
    const QSignalBlocker Quiet(FList);
    // Index -1 clears the choice, and the list then shows its placeholder text.
    FList->setCurrentIndex(Index);
    FLook->setText(Index < 0 ? tr("Your own numbers: the run panel's summary says what bound the run.")
                             : tr(CExperiments[Index].Look));
}

void TPresets::Retranslate()
{
    FTitle->setText(tr("Experiment:"));
    const QString Tip = tr("Sets the knobs below for an experiment, from the next run; the run panel's summary "
                           "then says what bound the run.");
    FTitle->setToolTip(Tip);
    FList->setToolTip(Tip);
    FList->setPlaceholderText(tr("your own"));
    for (std::size_t I = 0; I < std::size(CExperiments); ++I)
        FList->setItemText(static_cast<int>(I), tr(CExperiments[I].Name));
    FList->setAccessibleName(tr("Experiment"));
    FList->setAccessibleDescription(Tip);
    Follow();
}

void TPresets::changeEvent(QEvent* AEvent)
{
    // Qt sends this event when a translator is installed or removed; texts already set do not
    // change by themselves.
    if (AEvent->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(AEvent);
}
