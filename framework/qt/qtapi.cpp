#include "qtapi.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

namespace {
constexpr int LargestWindowIcon = 48;
}

QIcon IconResource(const std::string& Name)
{
    QImageReader Reader(QStringLiteral(":/") + QString::fromStdString(Name), "ico");
    QIcon Icon;
    for (int i = 0; i < Reader.imageCount(); ++i) {
        Reader.jumpToImage(i);
        if (Reader.size().width() > LargestWindowIcon)
            continue; // read from the icon's directory, so the picture is never decoded
        QImage Image = Reader.read();
        if (!Image.isNull())
            Icon.addPixmap(QPixmap::fromImage(Image));
    }
    return Icon;
}

namespace {

// The X server's resolution against Qt's, where the desktop sets none (Qt then keeps 96 dpi):
// what a window manager's face is scaled by beyond the program's. At least 1.
double ServerScale()
{
    auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    QScreen* Screen = QGuiApplication::primaryScreen();
    xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
    if (!Connection || !Screen || Screen->logicalDotsPerInchY() != 96)
        return 1;
    const xcb_screen_t* Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
    if (!Root || Root->height_in_millimeters == 0)
        return 1;
    const double Dpi = Root->height_in_pixels * 25.4 / Root->height_in_millimeters;
    return Dpi > 96 * 1.05 ? Dpi / 96 : 1;
}

} // namespace

int TitleWidth(const QString& Title, const QFontMetrics& Metrics)
{
    const int Bar = Metrics.height() + 8;
    // On Wayland Qt draws the title bar itself: the title centred across the whole bar, over
    // the icon's side and the buttons' side alike, so both sides hold the three buttons.
    const int Sides = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? 7 : 5;
    const int Measure = Metrics.horizontalAdvance(Title) * 3 / 2 + Sides * Bar;
    return int(Measure * ServerScale());
}

namespace {

// Gives every top-level window, as it is about to be shown, the class that Qt gives only when the
// application has a name: the executable's, which window managers and taskbars group and find
// the program's windows by (ICCCM's WM_CLASS: an instance and a class name).
class TWindowClass : public QObject
{
public:
    explicit TWindowClass(const QByteArray& Value) : QObject(qApp), FValue(Value) {}

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        auto* Widget = qobject_cast<QWidget*>(Object);
        auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (Event->type() == QEvent::Show && Widget && Widget->isWindow() && X11)
            xcb_change_property(X11->connection(), XCB_PROP_MODE_REPLACE,
                                xcb_window_t(Widget->winId()), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                                8, uint32_t(FValue.size()), FValue.constData());
        return false;
    }

private:
    const QByteArray FValue;
};

} // namespace

void NameWindowClass(const QString& FileName)
{
    if (FileName.isEmpty() || !qApp->nativeInterface<QNativeInterface::QX11Application>())
        return;
    QString Class = FileName;
    Class[0] = Class[0].toUpper();
    QByteArray Value = FileName.toLocal8Bit() + '\0' + Class.toLocal8Bit() + '\0';
    qApp->installEventFilter(new TWindowClass(Value));
}
