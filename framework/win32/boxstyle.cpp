#include "boxstyle.h"

DWORD BoxExStyle(HWND Owner)
{
    return Owner && IsWindowVisible(Owner) ? 0 : WS_EX_APPWINDOW;
}

namespace {

HWND StyledOwner = nullptr; // the owner whose boxes TBoxStyle styles now

// A dialog of the owner's, initialised and not shown yet: its style is its own by then.
LRESULT CALLBACK StyleBox(int Code, WPARAM W, LPARAM L)
{
    const auto& Message = *reinterpret_cast<CWPRETSTRUCT*>(L);
    if (Code == HC_ACTION && Message.message == WM_INITDIALOG &&
        GetWindow(Message.hwnd, GW_OWNER) == StyledOwner)
        SetWindowLongW(Message.hwnd, GWL_EXSTYLE,
                       GetWindowLongW(Message.hwnd, GWL_EXSTYLE) | LONG(BoxExStyle(StyledOwner)));
    return CallNextHookEx(nullptr, Code, W, L);
}

} // namespace

TBoxStyle::TBoxStyle(HWND Owner) : FOuter(StyledOwner)
{
    if (!BoxExStyle(Owner))
        return;
    StyledOwner = Owner;
    FHook = SetWindowsHookExW(WH_CALLWNDPROCRET, StyleBox, nullptr, GetCurrentThreadId());
}

TBoxStyle::~TBoxStyle()
{
    if (FHook)
        UnhookWindowsHookEx(FHook);
    StyledOwner = FOuter;
}
