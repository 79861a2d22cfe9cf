#include "showmessage.h"

#include "../dialogs.h"
#include "../forms.h"
#include "formwindow.h"
#include "systemfunctions.h"

#include <algorithm>
#include <shlwapi.h>
#include <vector>

namespace {

// The major version of the common controls in use, read once.
DWORD CommonControlsVersion()
{
    static const DWORD Major = [] {
        using TDllGetVersion = HRESULT(CALLBACK*)(DLLVERSIONINFO*);
        auto GetVersion = LibraryFunction<TDllGetVersion>(CommonControls(), "DllGetVersion");
        DLLVERSIONINFO Version = {sizeof(Version)};
        return GetVersion && SUCCEEDED(GetVersion(&Version)) ? Version.dwMajorVersion : 0;
    }();
    return Major;
}

bool VisualStyleInUse()
{
    auto IsThemeActive = LibraryFunction<BOOL(WINAPI*)()>(ThemeLibrary(), "IsThemeActive");
    auto IsAppThemed = LibraryFunction<BOOL(WINAPI*)()>(ThemeLibrary(), "IsAppThemed");
    return IsThemeActive && IsAppThemed && IsThemeActive() && IsAppThemed();
}

bool WindowsVersion6()
{
    OSVERSIONINFOW Version = {sizeof(Version)};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return GetVersionExW(&Version) && Version.dwMajorVersion >= 6;
#pragma GCC diagnostic pop
}

struct TPosition
{
    int X, Y;
};

HRESULT CALLBACK TaskDialogEvent(HWND Window, UINT Notification, WPARAM, LPARAM, LONG_PTR Data)
{
    auto* Position = reinterpret_cast<const TPosition*>(Data);
    if (Notification == TDN_CREATED && (Position->X >= 0 || Position->Y >= 0)) {
        RECT Bounds;
        GetWindowRect(Window, &Bounds);
        SetWindowPos(Window, nullptr, Position->X >= 0 ? Position->X : Bounds.left,
                     Position->Y >= 0 ? Position->Y : Bounds.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return S_OK;
}

} // namespace

TTaskDialogIndirect TaskDialogFunction()
{
    return LibraryFunction<TTaskDialogIndirect>(CommonControls(), "TaskDialogIndirect");
}

HRESULT ShowTaskDialog(TTaskDialogIndirect TaskDialog, const String& Msg, int X, int Y)
{
    if (!TaskDialog)
        return E_NOTIMPL;
    TPosition Position = {X, Y};
    String Caption = Application->Title();
    TASKDIALOGCONFIG Config = {sizeof(Config)};
    Config.hwndParent = DialogOwner();
    Config.hInstance = Instance();
    Config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    Config.dwCommonButtons = TDCBF_OK_BUTTON;
    Config.pszWindowTitle = W(Caption);
    Config.pszContent = W(Msg);
    Config.pfCallback = TaskDialogEvent;
    Config.lpCallbackData = reinterpret_cast<LONG_PTR>(&Position);
    return TaskDialog(&Config, nullptr, nullptr, nullptr);
}

namespace {

// The framework's own box: the text, one OK button, centred in its monitor's work area, every
// other window of the thread disabled while it is up.
struct TMessageForm
{
    HWND Window = nullptr;
    HFONT Font = nullptr;
    bool Done = false;
};

LRESULT CALLBACK MessageFormProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    if (Message == WM_NCCREATE)
        SetWindowLongPtrW(
            Window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams));
    auto* Form = reinterpret_cast<TMessageForm*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    switch (Message) {
    case WM_COMMAND:
        if (LOWORD(W) == IDOK || LOWORD(W) == IDCANCEL)
            Form->Done = true;
        return 0;
    case WM_CLOSE: Form->Done = true; return 0;
    }
    return DefWindowProcW(Window, Message, W, L);
}

BOOL CALLBACK DisableWindow(HWND Window, LPARAM List)
{
    if (IsWindowVisible(Window) && IsWindowEnabled(Window)) {
        reinterpret_cast<std::vector<HWND>*>(List)->push_back(Window);
        EnableWindow(Window, FALSE);
    }
    return TRUE;
}

} // namespace

void ShowMessageForm(const String& Msg, int X, int Y)
{
    TPosition Position = {X, Y};
    WNDCLASSEXW Class = {sizeof(Class)};
    if (!GetClassInfoExW(Instance(), L"TMessageForm", &Class)) {
        Class.lpfnWndProc = MessageFormProc;
        Class.hInstance = Instance();
        Class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
        Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        Class.lpszClassName = L"TMessageForm";
        RegisterClassExW(&Class);
    }

    HWND Owner = DialogOwner();
    HMONITOR Monitor = MonitorFromWindow(Owner, MONITOR_DEFAULTTONEAREST);
    MONITORINFO Info = {sizeof(Info)};
    GetMonitorInfoW(Monitor, &Info);
    UINT Dpi = WindowDpi(Owner);
    auto S = [Dpi](int Length) { return ScaleToDpi(Length, Dpi, 96); };

    TMessageForm Form;
    LOGFONTW Face = MessageFont(Dpi);
    Form.Font = CreateFontIndirectW(&Face);

    // The text's size, wrapped at a width that keeps the box readable.
    RECT Text = {0, 0, S(400), 0};
    HDC Screen = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(Screen, Form.Font);
    DrawTextW(Screen, W(Msg), -1, &Text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(Screen, Old);
    ReleaseDC(nullptr, Screen);
    int ButtonWidth = S(75), ButtonHeight = S(25), Margin = S(12);
    int ClientWidth = std::max<int>(Text.right, ButtonWidth) + 2 * Margin;
    int ClientHeight = Text.bottom + ButtonHeight + 3 * Margin;

    DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU; // the frame: WS_EX_DLGMODALFRAME
    RECT Outer = {0, 0, ClientWidth, ClientHeight};
    AdjustWindowRectForDpi(&Outer, Style, WS_EX_DLGMODALFRAME, Dpi);
    int Width = Outer.right - Outer.left, Height = Outer.bottom - Outer.top;
    const RECT& Work = Info.rcWork;
    int Left = Position.X >= 0 ? Position.X : (Work.left + Work.right - Width) / 2;
    int Top = Position.Y >= 0 ? Position.Y : (Work.top + Work.bottom - Height) / 2;

    String Caption = Application->Title();
    Form.Window = CreateWindowExW(WS_EX_DLGMODALFRAME, L"TMessageForm", W(Caption), Style, Left,
                                  Top, Width, Height, Owner, nullptr, Instance(), &Form);
    if (!Form.Window) {
        DeleteObject(Form.Font);
        throw Exception(u"Cannot create the message box");
    }
    HWND Label =
        CreateWindowExW(0, L"Static", W(Msg), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, Margin, Margin,
                        Text.right, Text.bottom, Form.Window, nullptr, Instance(), nullptr);
    HWND Ok = CreateWindowExW(
        0, L"Button", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
        (ClientWidth - ButtonWidth) / 2, Text.bottom + 2 * Margin, ButtonWidth, ButtonHeight,
        Form.Window, reinterpret_cast<HMENU>(INT_PTR(IDOK)), Instance(), nullptr);
    SendMessageW(Label, WM_SETFONT, reinterpret_cast<WPARAM>(Form.Font), FALSE);
    SendMessageW(Ok, WM_SETFONT, reinterpret_cast<WPARAM>(Form.Font), FALSE);

    std::vector<HWND> Disabled;
    EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(&Disabled));
    ShowWindow(Form.Window, SW_SHOWNORMAL);
    SetFocus(Ok);

    MSG Message;
    bool Quit = false;
    while (!Form.Done) {
        BOOL Got = GetMessageW(&Message, nullptr, 0, 0);
        if (Got == 0 || Got == -1) {
            Quit = Got == 0;
            break;
        }
        if (!IsDialogMessageW(Form.Window, &Message)) {
            TranslateMessage(&Message);
            DispatchMessageW(&Message);
        }
    }

    for (HWND Window : Disabled)
        EnableWindow(Window, TRUE);
    DestroyWindow(Form.Window);
    DeleteObject(Form.Font);
    // Back to the owner, when it is a window the user sees: the application's hidden window
    // must not become the active one.
    if (Owner && IsWindowVisible(Owner))
        SetActiveWindow(Owner);
    if (Quit)
        PostQuitMessage(int(Message.wParam)); // the loop around the box still has to end
}

TBoxFacts BoxFacts()
{
    return {WindowsVersion6(), CommonControlsVersion() >= 6, VisualStyleInUse(),
            UseLatestCommonDialogs};
}

bool TaskDialogChosen(const TBoxFacts& Facts)
{
    return Facts.Windows6 && Facts.CommonControls6 && Facts.VisualStyle && Facts.Latest;
}

void ShowBox(const TBoxFacts& Facts, TTaskDialogIndirect TaskDialog, const String& Msg, int X,
             int Y)
{
    // A task dialog that fails has shown nothing: the message still has to be seen.
    if (TaskDialogChosen(Facts) && SUCCEEDED(ShowTaskDialog(TaskDialog, Msg, X, Y)))
        return;
    ShowMessageForm(Msg, X, Y);
}
