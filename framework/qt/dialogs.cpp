#include "../dialogs.h"

#include "../forms.h"
#include "qtapi.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

bool UseLatestCommonDialogs = true; // Qt has one kind of box

void AddOkButton(QMessageBox& Box)
{
    QPushButton* Ok =
        Box.addButton(QCoreApplication::translate("QPlatformTheme", "OK"), QMessageBox::AcceptRole);
    Box.setDefaultButton(Ok);
    Box.setEscapeButton(Ok);
}

void ShowMessagePos(const String& Msg, int X, int Y)
{
    QMessageBox Box(QMessageBox::NoIcon, ToQ(Application->Title()), ToQ(Msg), QMessageBox::NoButton,
                    DialogOwner());
    AddOkButton(Box);
    if (X >= 0 || Y >= 0)
        Box.move(X >= 0 ? X : Box.x(), Y >= 0 ? Y : Box.y());
    Box.exec();
}
