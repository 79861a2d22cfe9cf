// The colormap of the application's windows on X.
#pragma once

class QWidget;

// Gives the X window of the top-level widget Window the screen's own colormap, where the window
// has the screen's own visual. Qt makes a colormap of its own for every visual, the screen's
// own too: a screen read window by window, as xwd reads one where windows have colormaps of
// their own, then leaves out a window of the program over another of the program's (drawn
// black, or the window under it shown through). The colors are the same either way.
// Nothing on another platform than X, or for a widget without a native window yet.
void UseScreenColormap(QWidget& Window);
