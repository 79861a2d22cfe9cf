// The framework's own box as Active Accessibility presents it: a dialog, whose description is
// the box's text, as a screen reader announces the system's boxes.
#pragma once

#include "native.h"

// The answer to WM_GETOBJECT (W, L) for the box Window, which shows Text: for its client area an
// object that is the system's own for the window but for its role, the dialog's, and its
// description, Text; for anything else, or where the system lacks Active Accessibility, the
// default answer.
LRESULT BoxAccessibility(HWND Window, WPARAM W, LPARAM L, const String& Text);
