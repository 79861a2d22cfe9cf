#include "../stdctrls.h"

#include "native.h"

void TButton::CreateHandle()
{
    HWND Form = Parent->Handle();
    HWND Window = CreateWindowExW(
        0, L"Button", W(Caption), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
        Form, reinterpret_cast<HMENU>(INT_PTR(100 + TabOrder)), Instance(), nullptr);
    if (!Window)
        throw Exception(u"Cannot create the button " + Name);
    FHandle = Window; // placed and given its font by the form, at the form's resolution
}

void TButton::DestroyHandle()
{
    // Forgotten first: the form, which takes the focus as its focused button goes, must not
    // hand it back to the window on its way out.
    HWND Window = FHandle;
    FHandle = nullptr;
    if (Window)
        DestroyWindow(Window);
}
