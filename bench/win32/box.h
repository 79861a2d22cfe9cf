// The completion box of the reference programs: the same kind of box as the framework's own (a
// window of its own class with the text in a Static and one OK button, in the system's message
// font, centred in the work area), shown modally until OK. Setup.exe shows that box, not
// MessageBoxW, where the common controls are older than 6, as in Wine 8; the references take
// the same path so that they are compared on the same work.
#pragma once

#include <windows.h>

#include <algorithm>

namespace box {

inline bool Done = false;

inline LRESULT CALLBACK BoxProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    if ((Message == WM_COMMAND && (LOWORD(W) == IDOK || LOWORD(W) == IDCANCEL)) ||
        Message == WM_CLOSE) {
        Done = true;
        return 0;
    }
    return DefWindowProcW(Window, Message, W, L);
}

} // namespace box

// Shows Text under Caption, owned by Owner (or by no window), until OK is pressed; false when the
// box cannot be made.
inline bool ShowBox(HINSTANCE Instance, HWND Owner, const wchar_t* Caption, const wchar_t* Text)
{
    WNDCLASSEXW Class = {sizeof(Class)};
    Class.lpfnWndProc = box::BoxProc;
    Class.hInstance = Instance;
    Class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    Class.lpszClassName = L"BareBox";
    RegisterClassExW(&Class);

    NONCLIENTMETRICSW Metrics = {sizeof(Metrics)};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
    HFONT Font = CreateFontIndirectW(&Metrics.lfMessageFont);

    RECT TextRect = {0, 0, 400, 0};
    HDC Screen = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(Screen, Font);
    DrawTextW(Screen, Text, -1, &TextRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(Screen, Old);
    ReleaseDC(nullptr, Screen);
    const int ButtonWidth = 75, ButtonHeight = 25, Margin = 12;
    int ClientWidth = std::max<int>(TextRect.right, ButtonWidth) + 2 * Margin;
    int ClientHeight = TextRect.bottom + ButtonHeight + 3 * Margin;

    DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    RECT Outer = {0, 0, ClientWidth, ClientHeight};
    AdjustWindowRectEx(&Outer, Style, FALSE, WS_EX_DLGMODALFRAME);
    int Width = Outer.right - Outer.left, Height = Outer.bottom - Outer.top;
    RECT Work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    HWND Box = CreateWindowExW(
        WS_EX_DLGMODALFRAME, L"BareBox", Caption, Style, (Work.left + Work.right - Width) / 2,
        (Work.top + Work.bottom - Height) / 2, Width, Height, Owner, nullptr, Instance, nullptr);
    if (!Box) {
        DeleteObject(Font);
        return false;
    }
    HWND Label =
        CreateWindowExW(0, L"Static", Text, WS_CHILD | WS_VISIBLE | SS_NOPREFIX, Margin, Margin,
                        TextRect.right, TextRect.bottom, Box, nullptr, Instance, nullptr);
    HWND Ok = CreateWindowExW(
        0, L"Button", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
        (ClientWidth - ButtonWidth) / 2, TextRect.bottom + 2 * Margin, ButtonWidth, ButtonHeight,
        Box, reinterpret_cast<HMENU>(INT_PTR(IDOK)), Instance, nullptr);
    SendMessageW(Label, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    SendMessageW(Ok, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    ShowWindow(Box, SW_SHOWNORMAL);
    SetFocus(Ok);

    MSG Message;
    while (!box::Done && GetMessageW(&Message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(Box, &Message)) {
            TranslateMessage(&Message);
            DispatchMessageW(&Message);
        }
    }
    DestroyWindow(Box);
    DeleteObject(Font);
    return true;
}
