// A box built the way Windows 7 to 11 build a task dialog, to prove a box reader against: a
// #32770 whose client area is one DirectUIHWND window, inside it a CtrlNotifySink window holding
// the real Button of OK (id IDOK). The content text has no window of its own: the DirectUIHWND
// draws it and gives it only through Active Accessibility (its answer to WM_GETOBJECT). It ends
// on TDM_CLICK_BUTTON, the task dialog's own way to press a button, and says how it ended.
#pragma once

#include <windows.h>

// How the box ended.
enum class TWindowsDialogEnd {
    ClickButtonOk,    // TDM_CLICK_BUTTON with IDOK
    ClickButtonOther, // TDM_CLICK_BUTTON with another id
    ButtonWindow, // its Button window was clicked (BM_CLICK, WM_COMMAND): not the documented way
    Closed,       // WM_CLOSE, Escape
    Failed,       // it could not be shown
};

// Shows the box modally, owned by Owner, and returns when it ends.
TWindowsDialogEnd ShowWindowsDialog(HWND Owner, const wchar_t* Title, const wchar_t* Content);
