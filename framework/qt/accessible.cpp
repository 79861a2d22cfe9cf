// What assistive technology (a screen reader, through AT-SPI) is told of the program's windows,
// where Qt's own description of a widget says less than the window is: a form is a frame, a box
// is modal, and a box's row of buttons is focused only when it has the focus itself.
#include "accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QWidget>

namespace {

// A box: an alert that blocks its owner while it is up.
class TAccessibleBox : public QAccessibleWidget
{
public:
    explicit TAccessibleBox(QWidget* Box) : QAccessibleWidget(Box, QAccessible::AlertMessage) {}

    QAccessible::State state() const override
    {
        QAccessible::State State = QAccessibleWidget::state();
        State.modal = widget()->isModal();
        return State;
    }
};

// The row that holds a box's buttons: a container, which has the focus only when the focus is
// on the row itself and not on one of its buttons.
class TAccessibleButtonRow : public QAccessibleWidget
{
public:
    explicit TAccessibleButtonRow(QWidget* Row) : QAccessibleWidget(Row, QAccessible::Grouping) {}

    QAccessible::State state() const override
    {
        QAccessible::State State = QAccessibleWidget::state();
        State.focused = QApplication::focusWidget() == widget();
        return State;
    }
};

QAccessibleInterface* Describe(const QString& ClassName, QObject* Object)
{
    auto* Widget = qobject_cast<QWidget*>(Object);
    if (!Widget)
        return nullptr;
    // A form is a plain top-level widget: the frame its title belongs to.
    if (ClassName == QLatin1String("QWidget") && Widget->isWindow())
        return new QAccessibleWidget(Widget, QAccessible::Window);
    if (ClassName == QLatin1String("QMessageBox"))
        return new TAccessibleBox(Widget);
    if (ClassName == QLatin1String("QDialogButtonBox") &&
        qobject_cast<QMessageBox*>(Widget->window()))
        return new TAccessibleButtonRow(Widget);
    return nullptr;
}

} // namespace

void DescribeForAccessibility()
{
    QAccessible::installFactory(Describe);
}
