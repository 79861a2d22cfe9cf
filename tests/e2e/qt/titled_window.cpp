// A window of another program for the Wayland test: far wider than its title, with Qt's own title
// bar, its content one flat green, so that where the bar ends can be read off the screen.
//   titled_window TITLE
#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication Application(argc, argv);
    QWidget Window;
    Window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    QPalette Palette = Window.palette();
    Palette.setColor(QPalette::Window, QColor(0, 255, 0));
    Window.setPalette(Palette);
    Window.setAutoFillBackground(true);
    Window.resize(700, 80);
    Window.show();
    return QApplication::exec();
}
