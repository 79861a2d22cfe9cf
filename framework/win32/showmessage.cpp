#include "showmessage.h"

#include "../dialogs.h"
#include "../forms.h"
#include "boxaccessible.h"
#include "boxstyle.h"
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
    TBoxStyle Style(Config.hwndParent);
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
// other window of the thread disabled while it is up. Laid out for its resolution, again at
// each WM_DPICHANGED.
struct TMessageForm
{
    String Text, Caption;
    HWND Window = nullptr, Label = nullptr, Ok = nullptr;
    HFONT Font = nullptr;
    bool Done = false;
};

constexpr DWORD MessageFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The size Text takes in Font, on the screen's device context Screen.
SIZE TextExtent(HDC Screen, HFONT Font, const String& Text, UINT Format, LONG WrapAt)
{
    RECT Bounds = {0, 0, WrapAt, 0};
    HGDIOBJ Old = SelectObject(Screen, Font);
    DrawTextW(Screen, W(Text), -1, &Bounds, DT_CALCRECT | DT_NOPREFIX | Format);
    SelectObject(Screen, Old);
    return {Bounds.right, Bounds.bottom};
}

// A window's place: its left and top corner and its size.
struct TPlace
{
    int X, Y, Width, Height;
};

// Where the box's text and its OK go in the box's client area, and the box's outer size.
struct TBoxLayout
{
    TPlace Label, Ok;
    SIZE Outer;
};

// Lays the box out at Dpi, in its font for that resolution, which it makes (Form.Font): the
// text above its OK, both centred, the box wide enough for its whole title, but no wider than
// Work, with the frame of a window of ExStyle.
TBoxLayout LayOut(TMessageForm& Form, UINT Dpi, DWORD ExStyle, const RECT& Work)
{
    auto S = [Dpi](int Length) { return ScaleToDpi(Length, Dpi, 96); };
    NONCLIENTMETRICSW Metrics = NonClientMetrics(Dpi);
    Form.Font = CreateFontIndirectW(&Metrics.lfMessageFont);

    // The text wrapped at a width that keeps the box readable.
    HDC Screen = GetDC(nullptr);
    SIZE Text = TextExtent(Screen, Form.Font, Form.Text, DT_WORDBREAK, S(400));
    int ButtonWidth = S(75), ButtonHeight = S(25), Margin = S(12);
    RECT Frame = {0, 0, 0, 0};
    AdjustWindowRectForDpi(&Frame, MessageFormStyle, ExStyle, Dpi);
    int FrameWidth = Frame.right - Frame.left, FrameHeight = Frame.bottom - Frame.top;

    // The title beside the close button, with as much again for the space around them (the
    // close buttons of newer systems are wider than the metric says).
    HFONT Caption = CreateFontIndirectW(&Metrics.lfCaptionFont);
    int Title = TextExtent(Screen, Caption, Form.Caption, DT_SINGLELINE, 0).cx +
                2 * SystemMetricForDpi(SM_CXSIZE, Dpi);
    DeleteObject(Caption);
    ReleaseDC(nullptr, Screen);

    int ClientWidth = std::max<int>({Text.cx + 2 * Margin, ButtonWidth + 2 * Margin, Title});
    ClientWidth = std::min<int>(ClientWidth, Work.right - Work.left - FrameWidth);
    int ClientHeight = Text.cy + ButtonHeight + 3 * Margin;
    return {{(ClientWidth - Text.cx) / 2, Margin, Text.cx, Text.cy},
            {(ClientWidth - ButtonWidth) / 2, Text.cy + 2 * Margin, ButtonWidth, ButtonHeight},
            {ClientWidth + FrameWidth, ClientHeight + FrameHeight}};
}

// Moved to a monitor of another resolution: laid out anew, where Windows suggests.
void OnDpiChanged(TMessageForm& Form, UINT Dpi, const RECT& Suggested)
{
    MONITORINFO Info = {sizeof(Info)};
    GetMonitorInfoW(MonitorFromRect(&Suggested, MONITOR_DEFAULTTONEAREST), &Info);
    HFONT Old = Form.Font; // the children's until they have the new one
    TBoxLayout Layout =
        LayOut(Form, Dpi, DWORD(GetWindowLongW(Form.Window, GWL_EXSTYLE)), Info.rcWork);
    for (HWND Child : {Form.Label, Form.Ok}) {
        const TPlace& Place = Child == Form.Ok ? Layout.Ok : Layout.Label;
        SetWindowPos(Child, nullptr, Place.X, Place.Y, Place.Width, Place.Height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(Child, WM_SETFONT, reinterpret_cast<WPARAM>(Form.Font), TRUE);
    }
    DeleteObject(Old);
    SetWindowPos(Form.Window, nullptr, Suggested.left, Suggested.top, Layout.Outer.cx,
                 Layout.Outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A box has no icon in its caption, wherever it is drawn: Windows draws none for its frame,
// and a window manager that draws the caption of a window shows its small icon, which is a
// blank one. Its big icon, for the taskbar and the window switcher, is the program's. Asked
// for from the window's creation on.
LRESULT OnGetIcon(HWND Window, WPARAM Kind, LPARAM L)
{
    if (Kind == ICON_SMALL) {
        static const HICON Blank = [] {
            // In colour, transparent all over: Wine hands no monochrome icon on to the window
            // manager, which then shows the default one.
            int Size = GetSystemMetrics(SM_CXSMICON);
            // A monochrome bitmap's rows are whole 16-bit words; every bit set is transparent.
            // The colours black, with no alpha, in 32 bits a pixel.
            String Mask(size_t((Size + 15) / 16 * Size), u'\xFFFF');
            String Black(size_t(Size) * size_t(Size) * 2, u'\0');
            ICONINFO Info = {TRUE, 0, 0, CreateBitmap(Size, Size, 1, 1, Mask.data()),
                             CreateBitmap(Size, Size, 1, 32, Black.data())};
            HICON Icon = CreateIconIndirect(&Info);
            DeleteObject(Info.hbmMask);
            DeleteObject(Info.hbmColor);
            return Icon;
        }();
        return reinterpret_cast<LRESULT>(Blank);
    }
    if (Kind == ICON_BIG)
        if (HICON Program = ProgramIcon())
            return reinterpret_cast<LRESULT>(Program);
    return DefWindowProcW(Window, WM_GETICON, Kind, L);
}

LRESULT CALLBACK MessageFormProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    if (Message == WM_NCCREATE)
        SetWindowLongPtrW(
            Window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams));
    if (Message == WM_GETICON)
        return OnGetIcon(Window, W, L);
    auto* Form = reinterpret_cast<TMessageForm*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (!Form)
        return DefWindowProcW(Window, Message, W, L);
    switch (Message) {
    case WM_COMMAND:
        if (LOWORD(W) == IDOK || LOWORD(W) == IDCANCEL)
            Form->Done = true;
        return 0;
    case WM_CLOSE: Form->Done = true; return 0;
    case WM_DPICHANGED: OnDpiChanged(*Form, LOWORD(W), *reinterpret_cast<const RECT*>(L)); return 0;
    case WM_GETOBJECT: return BoxAccessibility(Window, W, L, Form->Text);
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
    WNDCLASSEXW Class = {sizeof(Class)};
    if (!GetClassInfoExW(Instance(), L"TMessageForm", &Class)) {
        Class.lpfnWndProc = MessageFormProc;
        Class.hInstance = Instance();
        Class.hCursor = ArrowCursor();
        Class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        Class.lpszClassName = L"TMessageForm";
        RegisterClassExW(&Class);
    }

    HWND Owner = DialogOwner();
    MONITORINFO Info = {sizeof(Info)};
    GetMonitorInfoW(MonitorFromWindow(Owner, MONITOR_DEFAULTTONEAREST), &Info);
    UINT Dpi = WindowDpi(Owner);

    TMessageForm Form;
    Form.Text = Msg;
    Form.Caption = Application->Title();
    // Made where it is shown, at its size, its text and OK in place: nothing moves before it is
    // up. The frame: WS_EX_DLGMODALFRAME.
    DWORD ExStyle = WS_EX_DLGMODALFRAME | BoxExStyle(Owner);
    const RECT& Work = Info.rcWork;
    TBoxLayout Layout = LayOut(Form, Dpi, ExStyle, Work);
    SIZE Size = Layout.Outer;
    int Left = X >= 0 ? X : (Work.left + Work.right - Size.cx) / 2;
    int Top = Y >= 0 ? Y : (Work.top + Work.bottom - Size.cy) / 2;
    Form.Window = CreateWindowExW(ExStyle, L"TMessageForm", W(Form.Caption), MessageFormStyle, Left,
                                  Top, Size.cx, Size.cy, Owner, nullptr, Instance(), &Form);
    if (!Form.Window) {
        DeleteObject(Form.Font);
        throw Exception(u"Cannot create the message box");
    }
    const TPlace &Said = Layout.Label, &Ok = Layout.Ok;
    Form.Label =
        CreateWindowExW(0, L"Static", W(Msg), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, Said.X, Said.Y,
                        Said.Width, Said.Height, Form.Window, nullptr, Instance(), nullptr);
    Form.Ok =
        CreateWindowExW(0, L"Button", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                        Ok.X, Ok.Y, Ok.Width, Ok.Height, Form.Window,
                        reinterpret_cast<HMENU>(INT_PTR(IDOK)), Instance(), nullptr);
    for (HWND Child : {Form.Label, Form.Ok})
        SendMessageW(Child, WM_SETFONT, reinterpret_cast<WPARAM>(Form.Font), FALSE);

    std::vector<HWND> Disabled;
    EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(&Disabled));
    ShowWindow(Form.Window, SW_SHOWNORMAL);
    SetFocus(Form.Ok);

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
