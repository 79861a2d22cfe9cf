// What the Qt build of Setup does, in the same order and with nothing in between: no framework,
// no design read. The application with the program's icon; the main window of the design's size
// (248 x 99, the button face's colour, the design's font, its own icon) with its Setup button,
// made hidden; the marker flipped with the same system calls; a QMessageBox with the text
// and one OK, shown modally; the quit request posted; the window shown; the quit request taken
// by the event loop. Icons are read as the program reads them: the pictures up to 48 pixels, the
// larger ones left undecoded. The box's OK is Qt's standard button, as a plain Qt program has
// it; built with PLAIN_OK, an ordinary button in the accept role without a picture.
#include "flip.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

namespace {

QIcon Icon(const QString& Name)
{
    QImageReader Reader(QStringLiteral(":/") + Name, "ico");
    QIcon Result;
    for (int i = 0; i < Reader.imageCount(); ++i) {
        Reader.jumpToImage(i);
        if (Reader.size().width() > 48)
            continue;
        QImage Image = Reader.read();
        if (!Image.isNull())
            Result.addPixmap(QPixmap::fromImage(Image));
    }
    return Result;
}

} // namespace

int main(int Argc, char** Argv)
{
    QApplication App(Argc, Argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(Icon(QStringLiteral("MAINICON")));
    QGuiApplication::setDesktopFileName(QStringLiteral("setup"));

    QWidget Form(nullptr, Qt::Window);
    Form.setWindowTitle(QStringLiteral("Quarbo TEST"));
    Form.resize(248, 99);
    QPalette Palette = Form.palette();
    Palette.setColor(QPalette::Window, Palette.color(QPalette::Button));
    Form.setPalette(Palette);
    Form.setAutoFillBackground(true);
    QFont Face(QStringLiteral("Tahoma"));
    Face.setStyleHint(QFont::SansSerif);
    Face.setPixelSize(11);
    Form.setFont(Face);
    Form.setWindowIcon(Icon(QStringLiteral("UNIT1")));
    QPushButton Button(QStringLiteral("Setup"), &Form);
    Button.setGeometry(18, 24, 75, 25);

    if (!Flip(BARE_MARKER))
        return 1;
    {
#ifdef PLAIN_OK
        QMessageBox Box(QMessageBox::NoIcon, QStringLiteral("Fair"),
                        QString::fromUtf8("Upgrade dokončeno."), QMessageBox::NoButton);
        QPushButton* Ok = Box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        Box.setDefaultButton(Ok);
        Box.setEscapeButton(Ok);
#else
        QMessageBox Box(QMessageBox::NoIcon, QStringLiteral("Fair"),
                        QString::fromUtf8("Upgrade dokončeno."), QMessageBox::Ok);
#endif
        Box.exec();
    }
    QMetaObject::invokeMethod(
        &App, [] { QApplication::exit(0); }, Qt::QueuedConnection);

    Form.show();
    Form.activateWindow();
    return QApplication::exec();
}
