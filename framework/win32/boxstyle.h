// The taskbar button of the program's boxes: a box whose owner is not seen is the program's only
// window, and has a button of its own.
#pragma once

#include "native.h"

// The extended style a box of Owner's takes: WS_EX_APPWINDOW while Owner is not seen (the
// application's hidden window at start-up), so that the box, then the program's only window,
// has a taskbar button of its own.
DWORD BoxExStyle(HWND Owner);
// While it lives, the dialogs that the thread makes for Owner, the boxes the system builds (its
// message box, the task dialog), take BoxExStyle(Owner).
class TBoxStyle
{
public:
    explicit TBoxStyle(HWND Owner);
    ~TBoxStyle();
    TBoxStyle(const TBoxStyle&) = delete;
    TBoxStyle& operator=(const TBoxStyle&) = delete;

private:
    HWND FOuter;
    HHOOK FHook = nullptr;
};
