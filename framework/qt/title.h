// How wide a window must be for the window manager to show its whole title.
#pragma once

class QFontMetrics;
class QString;

// How wide a top-level window of the title Title must be for a window manager to show the whole
// title in its title bar. The window manager draws the title in a face of its own, which the
// program cannot know (a bold one, often larger than a dialog's text), between its buttons
// (about as wide as the title bar is high each: an icon, minimise, maximise, close) and a
// margin: the title is measured in the face Metrics (the window's own, already loaded: loading
// another face only to measure the title would cost a tenth of the whole start) and given half
// as much again. A window manager draws in the X server's resolution when the desktop sets none
// for its programs (no Xft.dpi), where Qt keeps 96 dpi: the measure is then scaled by the
// server's resolution against Qt's. On Wayland the title bar is Qt's own (its decorations), whose
// title is centred across the whole bar.
int TitleWidth(const QString& Title, const QFontMetrics& Metrics);
