// The completion box of the reference programs: the same kind of box as the framework's own (a
// window of its own class with the text in a Static and one OK button, in the system's message
// font, centred in the work area), shown modally until OK. Setup.exe shows that box, not
// MessageBoxW, where the common controls are older than 6, as in Wine 8; the references take
// the same path so that they are compared on the same work. C and C++ alike: the floor under
// Wine is a C program without a C runtime.
#pragma once

#include <windows.h>

static BOOL BoxDone = FALSE;

static LRESULT CALLBACK BoxProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    if ((Message == WM_COMMAND && (LOWORD(W) == IDOK || LOWORD(W) == IDCANCEL)) ||
        Message == WM_CLOSE) {
        BoxDone = TRUE;
        return 0;
    }
    return DefWindowProcW(Window, Message, W, L);
}

// Shows Text under Caption, owned by Owner (or by no window), until OK is pressed; false when the
// box cannot be made.
static inline BOOL ShowBox(HINSTANCE Instance, HWND Owner, const wchar_t* Caption,
                           const wchar_t* Text)
{
    WNDCLASSEXW Class = {sizeof(Class)};
    Class.lpfnWndProc = BoxProc;
    Class.hInstance = Instance;
    Class.hCursor = LoadCursorW(NULL, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    Class.lpszClassName = L"ReferenceBox";
    RegisterClassExW(&Class);

    NONCLIENTMETRICSW Metrics = {sizeof(Metrics)};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
    HFONT Font = CreateFontIndirectW(&Metrics.lfMessageFont);

    RECT TextRect = {0, 0, 400, 0};
    HDC Screen = GetDC(NULL);
    HGDIOBJ Old = SelectObject(Screen, Font);
    DrawTextW(Screen, Text, -1, &TextRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(Screen, Old);
    ReleaseDC(NULL, Screen);
    enum { ButtonWidth = 75, ButtonHeight = 25, Margin = 12 };
    int ClientWidth = (TextRect.right > ButtonWidth ? TextRect.right : ButtonWidth) + 2 * Margin;
    int ClientHeight = TextRect.bottom + ButtonHeight + 3 * Margin;

    DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    RECT Outer = {0, 0, ClientWidth, ClientHeight};
    AdjustWindowRectEx(&Outer, Style, FALSE, WS_EX_DLGMODALFRAME);
    int Width = Outer.right - Outer.left, Height = Outer.bottom - Outer.top;
    RECT Work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    HWND Box = CreateWindowExW(
        WS_EX_DLGMODALFRAME, L"ReferenceBox", Caption, Style, (Work.left + Work.right - Width) / 2,
        (Work.top + Work.bottom - Height) / 2, Width, Height, Owner, NULL, Instance, NULL);
    if (!Box) {
        DeleteObject(Font);
        return FALSE;
    }
    HWND Label =
        CreateWindowExW(0, L"Static", Text, WS_CHILD | WS_VISIBLE | SS_NOPREFIX, Margin, Margin,
                        TextRect.right, TextRect.bottom, Box, NULL, Instance, NULL);
    HWND Ok =
        CreateWindowExW(0, L"Button", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                        (ClientWidth - ButtonWidth) / 2, TextRect.bottom + 2 * Margin, ButtonWidth,
                        ButtonHeight, Box, (HMENU)(INT_PTR)IDOK, Instance, NULL);
    SendMessageW(Label, WM_SETFONT, (WPARAM)Font, FALSE);
    SendMessageW(Ok, WM_SETFONT, (WPARAM)Font, FALSE);
    ShowWindow(Box, SW_SHOWNORMAL);
    SetFocus(Ok);

    MSG Message;
    while (!BoxDone && GetMessageW(&Message, NULL, 0, 0) > 0) {
        if (!IsDialogMessageW(Box, &Message)) {
            TranslateMessage(&Message);
            DispatchMessageW(&Message);
        }
    }
    DestroyWindow(Box);
    DeleteObject(Font);
    return TRUE;
}
