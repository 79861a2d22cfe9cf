// What the Qt build of Setup does, with nothing in between: the application object, the marker
// flipped with the same system calls, and a QMessageBox with the text and one OK, shown modally.
#include "flip.h"

#include <QApplication>
#include <QMessageBox>

int main(int Argc, char** Argv)
{
    QApplication App(Argc, Argv);
    if (!Flip(BARE_MARKER))
        return 1;
    QMessageBox Box(QMessageBox::NoIcon, QStringLiteral("Bare"),
                    QString::fromUtf8("Upgrade dokončeno."), QMessageBox::Ok);
    Box.exec();
    return 0;
}
