// TPresets: experiments a newcomer can run, each a set of numbers for the
// knobs and one line of what to look for in the run it makes. Choosing one
// sets the knobs (TKnobs::SetValues), so it applies from the next run like
// any change of theirs; when the knobs hold numbers no experiment has, the
// list shows none chosen. The experiments are fixed: Experiments() is the
// table the window and its tests share.
//
// Threads: UI thread only. The knobs are the window's and outlive this
// widget (both are the window's Qt children, and the knobs come first).
#pragma once

#include <cstdint>
#include <span>

#include <QWidget>

#include "work/uJJMgt.h"

class QComboBox;
class QEvent;
class QLabel;
class TKnobs;

struct TExperiment {
    const char* Name;   // source text, translated in TPresets' context
    const char* Look;   // what to look for; source text as above
    TJJMgtParams Params;
    std::int32_t UiMs;
};

class TPresets : public QWidget {
    Q_OBJECT

public:
    TPresets(TKnobs* AKnobs, QWidget* AParent = nullptr);

    static std::span<const TExperiment> Experiments();
    // The experiment whose numbers the knobs hold, -1 for none.
    int Current() const;
    // Sets the knobs to experiment AIndex's numbers.
    void Choose(int AIndex);

protected:
    void changeEvent(QEvent* AEvent) override;

private:
    void Follow();   // the knobs changed: show the experiment they hold, if any
    void Retranslate();

    TKnobs* const FKnobs;
    QLabel* FTitle;
    QComboBox* FList;
    QLabel* FLook;
};
