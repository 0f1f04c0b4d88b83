/*
 * Gives a painted widget an accessibility tree one level deep. Qt asks RowsFactory for an object's
 * interface; for a widget that is also a TAccessibleRows it makes a TRowsInterface, which in turn
 * makes and registers a TRowInterface per row when one is asked for. A row keeps just its parent
 * and its number, so names, texts and places are read from the widget at the moment of the
 * question. The parent deletes its rows, which is what keeps their pointer to it valid.
 */
#include "ui/uRowsAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include <vector>

namespace {

class TRowsInterface;

class TRowInterface : public QAccessibleInterface {
public:
    TRowInterface(const TRowsInterface* AParent, int ARow) : FParent(AParent), FRow(ARow) {}

    bool isValid() const override;
    // A row has no QObject, so Qt cannot find or drop its interface through one; the parent
    // registers and deletes it by id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text AText) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override;

private:
    const TRowsInterface* FParent;
    int FRow;
};

class TRowsInterface : public QAccessibleWidget {
public:
    TRowsInterface(QWidget* AWidget, const TAccessibleRows& ARows)
        : QAccessibleWidget(AWidget, QAccessible::Chart), FRows(ARows)
    {
    }

    ~TRowsInterface() override
    {
        // The rows point back at this object, so they have to go with it. Deleting by id also
        // takes them out of Qt's cache.
        for (const QAccessible::Id Id : FChildren)
            QAccessible::deleteAccessibleInterface(Id);
    }

    const TAccessibleRows& Rows() const { return FRows; }
    QWidget* Widget() const { return widget(); }

    int childCount() const override { return FRows.AccessibleRowCount(); }

    QAccessibleInterface* child(int AIndex) const override
    {
        if (AIndex < 0 || AIndex >= childCount())
            return nullptr;
        // Fills every gap up to AIndex, so that a place in FChildren is the row's number: child(3)
        // on an empty vector makes rows 0 to 3. The vector never shrinks; a row that goes and
        // returns keeps its interface and id.
        while (FChildren.size() <= static_cast<std::size_t>(AIndex)) {
            auto* Row = new TRowInterface(this, static_cast<int>(FChildren.size()));
            FChildren.push_back(QAccessible::registerAccessibleInterface(Row));
        }
        return QAccessible::accessibleInterface(FChildren[static_cast<std::size_t>(AIndex)]);
    }

    int indexOfChild(const QAccessibleInterface* AChild) const override
    {
        // Stops at the current count too: a row made earlier but now past the end is no child.
        for (std::size_t I = 0; I < FChildren.size() && static_cast<int>(I) < childCount(); ++I)
            if (QAccessible::accessibleInterface(FChildren[I]) == AChild)
                return static_cast<int>(I);
        return -1;
    }

    QAccessibleInterface* childAt(int AX, int AY) const override
    {
        // Tools ask in screen coordinates, while the rows' rectangles are in the widget's.
        const QPoint At = widget()->mapFromGlobal(QPoint(AX, AY));
        for (int I = 0; I < childCount(); ++I)
            if (FRows.AccessibleRowRect(I).contains(At))
                return child(I);
        return nullptr;
    }

    QString text(QAccessible::Text AText) const override
    {
        if (AText == QAccessible::Description)
            return FRows.AccessibleSummary();
        return QAccessibleWidget::text(AText);
    }

private:
    const TAccessibleRows& FRows;
    mutable std::vector<QAccessible::Id> FChildren;   // by row, made when first asked for
};

bool TRowInterface::isValid() const
{
    // A tool may still hold a row after the count has dropped; text, rect and state test this
    // before they ask the widget about it.
    return FRow < FParent->childCount();
}

QWindow* TRowInterface::window() const
{
    return FParent->window();
}

QAccessibleInterface* TRowInterface::parent() const
{
    // Qt's signature wants a pointer to non-const; the parent itself was not created const.
    return const_cast<TRowsInterface*>(FParent);
}

QString TRowInterface::text(QAccessible::Text AText) const
{
    if (!isValid())
        return {};
    switch (AText) {
    case QAccessible::Name: return FParent->Rows().AccessibleRowName(FRow);
    case QAccessible::Description: return FParent->Rows().AccessibleRowText(FRow);
    default: return {};
    }
}

QRect TRowInterface::rect() const
{
    if (!isValid())
        return {};
    const QRect R = FParent->Rows().AccessibleRowRect(FRow);
    return {FParent->Widget()->mapToGlobal(R.topLeft()), R.size()};
}

QAccessible::State TRowInterface::state() const
{
    QAccessible::State S;
    S.readOnly = true;
    S.invisible = !isValid() || !FParent->Widget()->isVisible();
    return S;
}

QAccessibleInterface* RowsFactory(const QString&, QObject* AObject)
{
    auto* Widget = qobject_cast<QWidget*>(AObject);
    // TAccessibleRows is no QObject, so only a dynamic_cast can reach it across the widget's
    // bases.
    const auto* Rows = dynamic_cast<const TAccessibleRows*>(AObject);
    // A null answer leaves the object to Qt's other factories.
    return Widget != nullptr && Rows != nullptr ? new TRowsInterface(Widget, *Rows) : nullptr;
}

}  // namespace

void InstallRowsAccessibility()
{
    // The static's initialiser runs once, so further calls do not install the factory again.
    static const bool Installed = [] {
        QAccessible::installFactory(RowsFactory);
        return true;
    }();
    (void)Installed;
}
