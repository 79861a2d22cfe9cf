// What the backend's other files need of the form windows (forms.cpp): their resolution, the
// placing of controls on them, and the window a dialog belongs to.
#pragma once

#include "native.h"

class TControl;

// The resolution a form's window is laid out for: the last one Windows announced to it. For a
// window that is no form's, the resolution it is drawn at.
UINT FormDpi(HWND Form);
// Places a control on its form at the form's resolution, in the form's font.
void PlaceControl(TControl& Control);

// The window a dialog of the application belongs to: the active form's, else the thread's
// active window, else the application's hidden window.
HWND DialogOwner();
