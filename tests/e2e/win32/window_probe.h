// What the window probe (window_probe.cpp) reads inside the process that owns a window: what
// that process alone can read of it. Filled in place, in the owner's memory, by
// ReadWindowFacts.
#pragma once

#include <windows.h>

struct TWindowFacts
{
    HWND Window;  // a top-level window of the process
    HWND Control; // one of its controls
    // The font Control draws its text in (WM_GETFONT), when it has one.
    BOOL HasFont;
    LOGFONTW Font;
    // Whether Window's class paints its background with the system's button-face colour: the
    // system's own brush of that colour, or the colour's number as a brush.
    BOOL ButtonFaceBackground;
};
