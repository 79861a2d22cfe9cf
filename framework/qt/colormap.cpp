#include "colormap.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

void UseScreenColormap(QWidget& Window)
{
    auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
    if (!Connection || !Window.internalWinId())
        return;
    const auto Id = xcb_window_t(Window.internalWinId());
    // The X server takes a colormap only for a window of its visual and screen, and refuses any
    // other (a Match error): the screen's own colormap is offered as it is, with no question
    // asked of the server first and so no wait for its answer, and a refusal (a window of
    // another visual, or of another screen) is let go unseen: the window keeps Qt's then. The
    // request goes out with Qt's own, before the window's mapping.
    for (auto Screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)); Screen.rem;
         xcb_screen_next(&Screen)) {
        const uint32_t Colormap = Screen.data->default_colormap;
        xcb_discard_reply(Connection, xcb_change_window_attributes_checked(
                                          Connection, Id, XCB_CW_COLORMAP, &Colormap)
                                          .sequence);
    }
}
