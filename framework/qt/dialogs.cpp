#include "../dialogs.h"

#include "../forms.h"
#include "qtapi.h"

#include <QMessageBox>

bool UseLatestCommonDialogs = true; // Qt has one kind of box

void ShowMessagePos(const String& Msg, int X, int Y)
{
    QMessageBox Box(QMessageBox::NoIcon, ToQ(Application->Title()), ToQ(Msg), QMessageBox::Ok,
                    DialogOwner());
    if (X >= 0 || Y >= 0)
        Box.move(X >= 0 ? X : Box.x(), Y >= 0 ? Y : Box.y());
    Box.exec();
}
