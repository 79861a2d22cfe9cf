/* The floor on Linux: the least an X program can do to give the same visible result, written
   against Xlib with Xft (fontconfig's faces, as Qt draws its text) and nothing else. It flips
   the same marker with the same system calls, shows a box with the same text and an OK button,
   centred on the screen, and ends on Return (or the keypad's Enter) or when asked to close
   (WM_DELETE_WINDOW, as a window manager's close button and the benchmark's timer ask). */
#include "flip.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string.h>
#include <unistd.h>

static const char Text[] = "Upgrade dokončeno.";
static const char Ok[] = "OK";

enum { Margin = 12, ButtonWidth = 75, ButtonHeight = 25 };

int main(void)
{
    Display* D = XOpenDisplay(NULL);
    if (!D)
        return 1;
    if (!Flip(BARE_MARKER))
        return 1;
    int Screen = DefaultScreen(D);
    Visual* View = DefaultVisual(D, Screen);
    Colormap Colours = DefaultColormap(D, Screen);
    XftFont* Font = XftFontOpenName(D, Screen, "sans-serif:size=9");
    if (!Font)
        return 1;
    XGlyphInfo Extent;
    XftTextExtentsUtf8(D, Font, (const FcChar8*)Text, (int)strlen(Text), &Extent);
    int LineHeight = Font->ascent + Font->descent;
    int Width = (Extent.xOff > ButtonWidth ? Extent.xOff : ButtonWidth) + 2 * Margin;
    int Height = LineHeight + ButtonHeight + 3 * Margin;

    XColor Face, Shadow, Exact;
    XAllocNamedColor(D, Colours, "#efefef", &Face, &Exact);
    XAllocNamedColor(D, Colours, "#767676", &Shadow, &Exact);
    XSetWindowAttributes Attributes;
    Attributes.background_pixel = Face.pixel;
    Attributes.event_mask = ExposureMask | KeyPressMask;
    Window Box = XCreateWindow(D, RootWindow(D, Screen), (DisplayWidth(D, Screen) - Width) / 2,
                               (DisplayHeight(D, Screen) - Height) / 2, (unsigned)Width,
                               (unsigned)Height, 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWEventMask, &Attributes);

    XStoreName(D, Box, "Floor");
    Atom DeleteWindow = XInternAtom(D, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(D, Box, &DeleteWindow, 1);
    long Pid = (long)getpid();
    XChangeProperty(D, Box, XInternAtom(D, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    (const unsigned char*)&Pid, 1);
    XWMHints Hints = {0};
    Hints.flags = InputHint;
    Hints.input = True;
    XSetWMHints(D, Box, &Hints);
    XMapWindow(D, Box);

    XftDraw* Draw = XftDrawCreate(D, Box, View, Colours);
    XftColor Ink;
    XftColorAllocName(D, View, Colours, "black", &Ink);
    GC Pen = XCreateGC(D, Box, 0, NULL);
    XSetForeground(D, Pen, Shadow.pixel);
    int ButtonX = (Width - ButtonWidth) / 2, ButtonY = LineHeight + 2 * Margin;

    int Done = 0;
    while (!Done) {
        XEvent E;
        XNextEvent(D, &E);
        if (E.type == Expose && E.xexpose.count == 0) {
            XftDrawStringUtf8(Draw, &Ink, Font, Margin, Margin + Font->ascent, (const FcChar8*)Text,
                              (int)strlen(Text));
            XDrawRectangle(D, Box, Pen, ButtonX, ButtonY, ButtonWidth - 1, ButtonHeight - 1);
            XftTextExtentsUtf8(D, Font, (const FcChar8*)Ok, 2, &Extent);
            XftDrawStringUtf8(Draw, &Ink, Font, ButtonX + (ButtonWidth - Extent.xOff) / 2,
                              ButtonY + (ButtonHeight + Font->ascent - Font->descent) / 2,
                              (const FcChar8*)Ok, 2);
        } else if (E.type == KeyPress) {
            KeySym Key = XLookupKeysym(&E.xkey, 0);
            Done = Key == XK_Return || Key == XK_KP_Enter;
        } else if (E.type == ClientMessage) {
            Done = (Atom)E.xclient.data.l[0] == DeleteWindow;
        }
    }
    XFreeGC(D, Pen);
    XftColorFree(D, View, Colours, &Ink);
    XftDrawDestroy(Draw);
    XftFontClose(D, Font);
    XDestroyWindow(D, Box);
    XCloseDisplay(D);
    return 0;
}
