// Rows of a painted widget for screen readers. A widget that paints rows
// (the run panel's live view and timeline) has no child widgets for them, so
// an assistive tool would see one blank picture. A widget that also derives
// from TAccessibleRows gets, once InstallRowsAccessibility has run, an
// accessible interface with one child per row: the row's name, its text as
// the description, its place on screen. The widget's own description comes
// from AccessibleSummary, asked each time a tool reads it, so that a summary
// that changes many times a second sends no events.
// Threads: UI thread only, as every accessible interface. The row
// interfaces live as long as the widget's; rows past the current count are
// reported invalid.
#pragma once

#include <QRect>
#include <QString>

class TAccessibleRows {
public:
    virtual int AccessibleRowCount() const = 0;
    virtual QString AccessibleRowName(int ARow) const = 0;
    virtual QString AccessibleRowText(int ARow) const = 0;
    // In the widget's coordinates.
    virtual QRect AccessibleRowRect(int ARow) const = 0;
    virtual QString AccessibleSummary() const = 0;

protected:
    ~TAccessibleRows() = default;
};

// Adds the factory to Qt's accessibility; more calls do nothing.
void InstallRowsAccessibility();
