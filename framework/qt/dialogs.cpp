#include "../dialogs.h"

#include "../forms.h"
#include "accessible.h"
#include "box.h"
#include "colormap.h"
#include "native.h"
#include "title.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

bool UseLatestCommonDialogs = true; // Qt has one kind of box
String MessageLanguage;

namespace {

// Qt's message box, laid out as the Windows build lays out its boxes: wide enough for its whole
// title, a text without an icon centred in it, the box centred in the work area by its frame.
class TBox : public QMessageBox
{
public:
    TBox(Icon Kind, const QString& Title, const QString& Text, QWidget* Owner)
        : QMessageBox(Kind, Title, Text, QMessageBox::NoButton, Owner)
    {
        if (Kind == NoIcon)
            CentreText();
        FitTitle();
    }

    // At a place of the caller's instead of the centre.
    void Place(int X, int Y)
    {
        FPlaced = true;
        move(X >= 0 ? X : x(), Y >= 0 ? Y : y());
    }

protected:
    void showEvent(QShowEvent* Event) override
    {
        QMessageBox::showEvent(Event); // sizes the box for its text, buttons and title
        UseScreenColormap(*this);      // before the window is mapped
        if (!FPlaced)
            Centre();
    }

    bool event(QEvent* Event) override
    {
        bool Done = QMessageBox::event(Event);
        // Once the window manager has put its frame round the box (it is known by the time the
        // box is moved into it, activated or painted), the frame is what is centred; a window
        // manager that places the box after that is followed a few times, not for ever (the
        // user may move the box).
        const QEvent::Type Type = Event->type();
        if (!FPlaced && FMoves < 5 &&
            (Type == QEvent::Move || Type == QEvent::WindowActivate || Type == QEvent::Paint) &&
            Frame() != geometry()) {
            if (Centred()) {
                FMoves = 5;
            } else {
                ++FMoves;
                Centre();
            }
        }
        return Done;
    }

private:
    bool FPlaced = false;
    int FMoves = 0; // made to centre the framed box

    // Qt keeps a column for the icon even when there is none: the text takes the whole width.
    void CentreText()
    {
        auto* Grid = qobject_cast<QGridLayout*>(layout());
        auto* Label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!Grid || !Label)
            return;
        for (int i = 0; i < Grid->count(); ++i)
            if (QSpacerItem* Gap = Grid->itemAt(i)->spacerItem()) {
                Grid->removeItem(Gap);
                delete Gap;
                break;
            }
        int Row, Column, Rows, Columns;
        Grid->getItemPosition(Grid->indexOf(Label), &Row, &Column, &Rows, &Columns);
        Grid->removeWidget(Label);
        Grid->addWidget(Label, Row, 0, Rows, Grid->columnCount());
        Label->setAlignment(Qt::AlignCenter);
    }

    QRect WorkArea() const
    {
        QWidget* Owner = parentWidget();
        QScreen* Screen = Owner ? Owner->screen() : screen();
        return Screen ? Screen->availableGeometry() : QRect();
    }

    // Wide enough for the whole title, measured in the face the box's text already uses
    // (TitleWidth). The row of buttons spans the box: Qt sizes the box for it whenever it lays
    // the box out.
    void FitTitle()
    {
        auto* Row = findChild<QDialogButtonBox*>(QStringLiteral("qt_msgbox_buttonbox"));
        if (!Row || !layout())
            return;
        int Wanted = TitleWidth(windowTitle(), fontMetrics());
        if (QRect Work = WorkArea(); !Work.isEmpty())
            Wanted = std::min(Wanted, Work.width());
        QMargins Margins = layout()->contentsMargins();
        Row->setMinimumWidth(Wanted - Margins.left() - Margins.right());
    }

    // The window manager's frame round the box as the window manager tells of it now, once it
    // has shown the box; none before. The widget's own frame geometry is only what Qt learnt at
    // the window's last move or resize, and a window manager that frames the box where it
    // already stands moves and resizes nothing. Before the box is shown, what Qt would take for
    // its frame may be no more than a change of the box's size that the server has not yet
    // told of.
    QMargins Margins() const
    {
        QWindow* Window = windowHandle();
        return Window && Window->isExposed() ? Window->frameMargins() : QMargins();
    }
    QRect Frame() const { return geometry().marginsAdded(Margins()); }

    bool Centred() const
    {
        QPoint Off = Frame().center() - WorkArea().center();
        return std::abs(Off.x()) <= 1 && std::abs(Off.y()) <= 1;
    }

    // The box's own area placed so that its frame is in the middle of the work area.
    void Centre()
    {
        QRect Work = WorkArea();
        if (Work.isEmpty())
            return;
        const QMargins Around = Margins();
        const QSize Framed = size().grownBy(Around);
        setGeometry(QRect(Work.center() - QPoint(Framed.width() / 2, Framed.height() / 2) +
                              QPoint(Around.left(), Around.top()),
                          size()));
    }
};

} // namespace

void AddOkButton(QMessageBox& Box)
{
    QPushButton* Ok =
        Box.addButton(QCoreApplication::translate("QPlatformTheme", "OK"), QMessageBox::AcceptRole);
    Box.setDefaultButton(Ok);
    Box.setEscapeButton(Ok);
}

void ShowBox(bool StopIcon, const String& Title, const String& Text, QWidget* Owner, int X, int Y,
             const String& Language)
{
    TBox Box(StopIcon ? QMessageBox::Critical : QMessageBox::NoIcon, ToQ(Title), ToQ(Text), Owner);
    if (!Language.empty())
        Box.setProperty(TextLanguageProperty, ToQ(Language));
    AddOkButton(Box);
    if (X >= 0 || Y >= 0)
        Box.Place(X, Y);
    Box.exec();
}

void ShowMessagePos(const String& Msg, int X, int Y)
{
    MessageShown();
    ShowBox(false, Application->Title(), Msg, DialogOwner(), X, Y, MessageLanguage);
}
