#include "title.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include <xcb/xcb.h>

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
