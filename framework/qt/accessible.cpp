// What assistive technology (a screen reader, through AT-SPI) is told of the program's windows,
// where Qt's own description of a widget says less than the window is: a form is a frame, a box
// is modal, an error box says that it reports an error, a box's text says its language, and a
// box's row of buttons is focused only when it has the focus itself.
#include "accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QVariant>
#include <QWidget>

namespace {

// A box: an alert that blocks its owner while it is up; one with the stop icon is described as
// an error, which a screen reader says with its title and text.
class TAccessibleBox : public QAccessibleWidget
{
public:
    explicit TAccessibleBox(QWidget* Box) : QAccessibleWidget(Box, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text Kind) const override
    {
        auto* Box = static_cast<QMessageBox*>(widget());
        if (Kind == QAccessible::Description && Box->icon() == QMessageBox::Critical)
            return QStringLiteral("Error");
        return QAccessibleWidget::text(Kind);
    }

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

// A box's text: static text whose language is the one the box was given (TextLanguageProperty),
// said through the text interface's attributes ("language:cs"), as AT-SPI passes them on.
class TAccessibleBoxText : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TAccessibleBoxText(QWidget* Label) : QAccessibleWidget(Label, QAccessible::StaticText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(Type);
    }

    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Name)
            return Whole();
        return QAccessibleWidget::text(Kind);
    }

    // The text interface: the label's whole text, one run of attributes, nothing selectable.
    QString text(int Start, int End) const override { return Whole().mid(Start, End - Start); }
    int characterCount() const override { return int(Whole().size()); }
    QString attributes(int Offset, int* Start, int* End) const override
    {
        *Start = 0;
        *End = characterCount();
        if (Offset < 0 || Offset > characterCount()) {
            *Start = *End = -1;
            return QString();
        }
        const QString Language = widget()->window()->property(TextLanguageProperty).toString();
        return Language.isEmpty() ? QString() : QStringLiteral("language:") + Language + u';';
    }
    void selection(int, int* Start, int* End) const override { *Start = *End = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}

private:
    QString Whole() const { return static_cast<QLabel*>(widget())->text(); }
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
    if (ClassName == QLatin1String("QLabel") &&
        Widget->objectName() == QLatin1String("qt_msgbox_label") &&
        qobject_cast<QMessageBox*>(Widget->window()))
        return new TAccessibleBoxText(Widget);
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
