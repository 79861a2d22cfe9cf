#include "colormap.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

void UseScreenColormap(QWidget& Window)
{
    auto* X11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
    if (!Connection || !Window.internalWinId())
        return;
    const auto Id = xcb_window_t(Window.internalWinId());
    xcb_get_window_attributes_reply_t* Attributes = xcb_get_window_attributes_reply(
        Connection, xcb_get_window_attributes(Connection, Id), nullptr);
    xcb_get_geometry_reply_t* Geometry =
        xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, Id), nullptr);
    if (Attributes && Geometry)
        for (auto Screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)); Screen.rem;
             xcb_screen_next(&Screen))
            if (Screen.data->root == Geometry->root &&
                Screen.data->root_visual == Attributes->visual &&
                Attributes->colormap != Screen.data->default_colormap) {
                const uint32_t Colormap = Screen.data->default_colormap;
                xcb_change_window_attributes(Connection, Id, XCB_CW_COLORMAP, &Colormap);
                xcb_flush(Connection);
            }
    std::free(Attributes);
    std::free(Geometry);
}
