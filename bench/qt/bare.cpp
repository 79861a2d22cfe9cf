// What the Qt build of Setup does, with nothing in between: the application object, the marker
// flipped with the same system calls, and a QMessageBox with the text and one OK, shown modally.
#include <QApplication>
#include <QMessageBox>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Flip(const char* Marker)
{
    struct stat St;
    if (stat(Marker, &St) == 0 && !S_ISDIR(St.st_mode))
        return unlink(Marker) == 0;
    int Fd = open(Marker, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    return Fd >= 0 && close(Fd) == 0;
}

} // namespace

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
