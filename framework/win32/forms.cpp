#include "../forms.h"

#include "winapi.h"

#include <commctrl.h>

namespace {

// What the backend keeps for each form window.
struct TFormWindow
{
    TForm* Form;
    HFONT Font = nullptr;
    HICON BigIcon = nullptr, SmallIcon = nullptr;
    UINT IconDpi = 0; // the resolution of the icons; 0 before the first showing
    HWND Focus = nullptr;
};

TForm* ActiveForm = nullptr;

TFormWindow* StateOf(HWND Window)
{
    return reinterpret_cast<TFormWindow*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
}

HBRUSH ColorBrush(TColor Color)
{
    if (uint32_t(Color) >> 24 == 0xFF)
        return GetSysColorBrush(int(Color & 0xFF));
    return CreateSolidBrush(COLORREF(Color));
}

DWORD FormStyle()
{
    return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
}

// The window's icons at the resolution it is at now. Loaded when it is first shown: a window
// that a run never shows needs none.
void LoadIcons(TFormWindow& State, HWND Window)
{
    const TForm& Form = *State.Form;
    UINT Dpi = WindowDpi(Window);
    State.IconDpi = Dpi;
    if (Form.Icon.empty())
        return;
    HICON OldBig = State.BigIcon, OldSmall = State.SmallIcon;
    std::wstring Name(Form.Icon.begin(), Form.Icon.end());
    State.BigIcon = static_cast<HICON>(LoadImageW(Instance(), Name.c_str(), IMAGE_ICON,
                                                  SystemMetricForDpi(SM_CXICON, Dpi),
                                                  SystemMetricForDpi(SM_CYICON, Dpi), 0));
    State.SmallIcon = static_cast<HICON>(LoadImageW(Instance(), Name.c_str(), IMAGE_ICON,
                                                    SystemMetricForDpi(SM_CXSMICON, Dpi),
                                                    SystemMetricForDpi(SM_CYSMICON, Dpi), 0));
    SendMessageW(Window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(State.BigIcon));
    SendMessageW(Window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(State.SmallIcon));
    if (OldBig)
        DestroyIcon(OldBig);
    if (OldSmall)
        DestroyIcon(OldSmall);
}

// Font, icons, size and controls, for the resolution the window is at now.
void ApplyDpi(TFormWindow& State, HWND Window, const RECT* Suggested)
{
    TForm& Form = *State.Form;
    UINT Dpi = WindowDpi(Window);

    HFONT OldFont = State.Font;
    const TFont& F = Form.Font;
    State.Font = CreateFontW(ScaleToDpi(F.Height, Dpi, Form.PixelsPerInch), 0, 0, 0,
                             F.Bold ? FW_BOLD : FW_NORMAL, F.Italic, F.Underline, F.StrikeOut,
                             BYTE(F.Charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, W(F.Name));

    if (State.IconDpi) // icons come with the first showing; a new resolution wants new ones
        LoadIcons(State, Window);

    if (Suggested) {
        SetWindowPos(Window, nullptr, Suggested->left, Suggested->top,
                     Suggested->right - Suggested->left, Suggested->bottom - Suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        RECT Outer = {0, 0, ScaleToDpi(Form.ClientWidth, Dpi, Form.PixelsPerInch),
                      ScaleToDpi(Form.ClientHeight, Dpi, Form.PixelsPerInch)};
        AdjustWindowRectForDpi(&Outer, DWORD(GetWindowLongPtrW(Window, GWL_STYLE)),
                               DWORD(GetWindowLongPtrW(Window, GWL_EXSTYLE)), Dpi);
        SetWindowPos(Window, nullptr, 0, 0, Outer.right - Outer.left, Outer.bottom - Outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (TControl* Control : Form.Controls())
        PlaceControl(*Control);
    if (OldFont)
        DeleteObject(OldFont);
}

void OnCommand(HWND Control, WORD Notification)
{
    if (Notification != BN_CLICKED || !Control)
        return;
    auto* Button = dynamic_cast<TButton*>(
        reinterpret_cast<TControl*>(GetWindowLongPtrW(Control, GWLP_USERDATA)));
    if (Button)
        GuardedCall(Button, [Button] { Button->Click(); });
}

// The focused push button is its window's default, so Enter (and the keypad's) presses it as
// Space does; the dialog manager asks for it when Enter comes.
LRESULT DefaultButtonId(HWND Window)
{
    HWND Focus = GetFocus();
    if (!Focus || !IsChild(Window, Focus) ||
        !dynamic_cast<TButton*>(
            reinterpret_cast<TControl*>(GetWindowLongPtrW(Focus, GWLP_USERDATA))))
        return 0;
    return MAKELRESULT(GetDlgCtrlID(Focus), DC_HASDEFID);
}

void OnActivate(TFormWindow& State, HWND Window, WORD How)
{
    if (How == WA_INACTIVE) {
        State.Focus = GetFocus();
        if (ActiveForm == State.Form)
            ActiveForm = nullptr;
        return;
    }
    ActiveForm = State.Form;
    HWND Focus = State.Focus && IsChild(Window, State.Focus) ? State.Focus : nullptr;
    if (!Focus && !State.Form->Controls().empty())
        Focus = static_cast<HWND>(State.Form->Controls().front()->Handle());
    if (Focus)
        SetFocus(Focus);
}

void OnClose(TFormWindow& State, HWND Window)
{
    if (Application->MainForm == State.Form)
        Application->Terminate();
    ShowWindow(Window, SW_HIDE);
}

void OnNcDestroy(TFormWindow* State, HWND Window)
{
    SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
    if (ActiveForm == State->Form)
        ActiveForm = nullptr;
    if (State->Font)
        DeleteObject(State->Font);
    if (State->BigIcon)
        DestroyIcon(State->BigIcon);
    if (State->SmallIcon)
        DestroyIcon(State->SmallIcon);
    delete State;
}

LRESULT CALLBACK FormWindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    if (Message == WM_NCCREATE) {
        auto* Create = reinterpret_cast<CREATESTRUCTW*>(L);
        SetWindowLongPtrW(Window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(Create->lpCreateParams));
    }
    TFormWindow* State = StateOf(Window);
    if (!State)
        return DefWindowProcW(Window, Message, W, L);
    try {
        switch (Message) {
        case WM_COMMAND: OnCommand(reinterpret_cast<HWND>(L), HIWORD(W)); return 0;
        case WM_ACTIVATE: OnActivate(*State, Window, LOWORD(W)); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(State->Font);
        case WM_DPICHANGED: ApplyDpi(*State, Window, reinterpret_cast<const RECT*>(L)); return 0;
        case WM_CLOSE: OnClose(*State, Window); return 0;
        case DM_GETDEFID: return DefaultButtonId(Window);
        case WM_NCDESTROY: OnNcDestroy(State, Window); break;
        }
    } catch (...) {
        Application->HandleException(State->Form);
        return 0;
    }
    return DefWindowProcW(Window, Message, W, L);
}

LRESULT CALLBACK ApplicationWindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    // The session ends (the user logs off) while the program is up: it ends there and then, as
    // a run that did not get through, and leaves its windows, in use by the loops on the stack,
    // to the system.
    if (Message == WM_ENDSESSION && W)
        ExitProcess(1);
    return DefWindowProcW(Window, Message, W, L);
}

void RegisterFormClass(const std::wstring& ClassName, TColor Color)
{
    WNDCLASSEXW Existing = {sizeof(Existing)};
    if (GetClassInfoExW(Instance(), ClassName.c_str(), &Existing))
        return;
    WNDCLASSEXW Class = {sizeof(Class)};
    Class.style = CS_DBLCLKS;
    Class.lpfnWndProc = FormWindowProc;
    Class.hInstance = Instance();
    Class.hIcon = LoadIconW(Instance(), L"MAINICON");
    Class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    Class.hbrBackground = ColorBrush(Color);
    Class.lpszClassName = ClassName.c_str();
    if (!RegisterClassExW(&Class))
        throw Exception(u"Cannot register the window class");
}

// The show command the process was started with, as the main form takes it.
int StartupShowCommand()
{
    STARTUPINFOW Startup = {sizeof(Startup)};
    GetStartupInfoW(&Startup);
    if (Startup.dwFlags & STARTF_USESHOWWINDOW) {
        if (Startup.wShowWindow == SW_SHOWMAXIMIZED)
            return SW_SHOWMAXIMIZED;
        if (Startup.wShowWindow == SW_SHOWMINNOACTIVE)
            return SW_SHOWMINNOACTIVE;
    }
    return SW_SHOWNORMAL;
}

bool IsFormWindow(HWND Window)
{
    return Window &&
           GetWindowLongPtrW(Window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(FormWindowProc);
}

void Dispatch(MSG& Message)
{
    HWND Root = Message.hwnd ? GetAncestor(Message.hwnd, GA_ROOT) : nullptr;
    if (IsFormWindow(Root) && IsDialogMessageW(Root, &Message))
        return;
    TranslateMessage(&Message);
    DispatchMessageW(&Message);
}

} // namespace

HWND DialogOwner()
{
    if (ActiveForm && ActiveForm->Handle())
        return static_cast<HWND>(ActiveForm->Handle());
    if (HWND Active = GetActiveWindow())
        return Active;
    return static_cast<HWND>(Application->Handle());
}

void TForm::CreateHandle()
{
    std::wstring ClassName(WindowClass.begin(), WindowClass.end());
    RegisterFormClass(ClassName, Color);
    // The main form owns the taskbar button itself, when the application wants it to.
    bool OnTaskBar =
        Application->MainFormOnTaskBar && (!Application->MainForm || Application->MainForm == this);
    HWND Owner = OnTaskBar ? nullptr : static_cast<HWND>(Application->Handle());
    auto* State = new TFormWindow{this};
    HWND Window = CreateWindowExW(OnTaskBar ? WS_EX_APPWINDOW : 0, ClassName.c_str(), W(Caption),
                                  FormStyle(), CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, Owner, nullptr, Instance(), State);
    if (!Window) {
        delete State;
        throw Exception(u"Cannot create the window " + Name);
    }
    FHandle = Window;
    for (TControl* Control : Controls())
        if (auto* Button = dynamic_cast<TButton*>(Control))
            Button->CreateHandle();
    ApplyDpi(*State, Window, nullptr);
}

void TForm::DestroyHandle()
{
    if (FHandle)
        DestroyWindow(static_cast<HWND>(FHandle));
    FHandle = nullptr;
}

void TForm::Show()
{
    HWND Window = static_cast<HWND>(FHandle);
    if (TFormWindow* State = StateOf(Window); State && !State->IconDpi)
        LoadIcons(*State, Window);
    ShowWindow(Window, Application->MainForm == this ? StartupShowCommand() : SW_SHOWNORMAL);
    UpdateWindow(Window);
}

void TApplication::Initialize()
{
    // Themed controls and the newer dialogs, from the system's common controls (with the theme
    // library before them, both from the system folder).
    using TInit = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    if (auto Init = LibraryFunction<TInit>(CommonControls(), "InitCommonControlsEx")) {
        INITCOMMONCONTROLSEX Classes = {sizeof(Classes), ICC_STANDARD_CLASSES};
        Init(&Classes);
    }
    if (FHandle)
        return;
    WNDCLASSEXW Class = {sizeof(Class)};
    Class.lpfnWndProc = ApplicationWindowProc;
    Class.hInstance = Instance();
    Class.hIcon = LoadIconW(Instance(), L"MAINICON");
    Class.lpszClassName = L"TApplication";
    RegisterClassExW(&Class);
    // Hidden, at the centre of the primary monitor's work area, so that what it owns is
    // centred there.
    RECT Work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    String Caption = Title();
    FHandle = CreateWindowExW(0, L"TApplication", W(Caption),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              (Work.left + Work.right) / 2, (Work.top + Work.bottom) / 2, 0, 0,
                              nullptr, nullptr, Instance(), nullptr);
}

void TApplication::DestroyHandle()
{
    if (FHandle)
        DestroyWindow(static_cast<HWND>(FHandle));
    FHandle = nullptr;
}

void TApplication::Run()
{
    if (MainForm)
        MainForm->Show();
    MSG Message;
    while (!FTerminated) {
        BOOL Got = GetMessageW(&Message, nullptr, 0, 0);
        if (Got == 0 || Got == -1)
            FTerminated = true;
        else
            Dispatch(Message);
    }
}

void TApplication::Terminate()
{
    PostQuitMessage(0);
}

void TApplication::ProcessMessages()
{
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
        if (Message.message == WM_QUIT) {
            FTerminated = true;
            return;
        }
        Dispatch(Message);
    }
}

void TApplication::ShowException(const Exception& E)
{
    String Text = ExceptionText(E);
    String Caption = Title();
    MessageBoxW(DialogOwner(), W(Text), W(Caption), MB_OK | MB_ICONSTOP);
}
