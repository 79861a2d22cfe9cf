// The Windows backend. Its list (framework/backend.h):
//   [x] handle.h    HWND for windows and the application (handle.h)
//   [x] sysutils.h  sysutils.cpp
//   [x] textfile.h  textfile.cpp
//   [x] design.h    design.cpp: the program's RCDATA resources
//   [x] stdctrls.h  stdctrls.cpp
//   [x] forms.h     this file
//   [x] dialogs.h   dialogs.cpp, showmessage.cpp
// What it implements:
// - forms as top-level windows of a class of their own, buttons as the system's Button controls
//   (stdctrls.cpp), the message loop with the dialog keys (Tab, Enter) and the focus kept
//   across deactivation;
// - the main form shown as the process was asked to (maximised, minimised without activation);
//   the taskbar button owned by the main form when MainFormOnTaskBar is set, else by the
//   application's hidden window, which owns the application's dialogs when no form does;
// - per-monitor resolution: the design's sizes and font scaled at creation and on each
//   WM_DPICHANGED, icons loaded for the resolution (systemfunctions.cpp finds it on every
//   Windows);
// - two boxes for ShowMessagePos, the task dialog or the framework's own (showmessage.cpp), and
//   the system's message box with a stop icon for errors;
// - the libraries it loads only from the system folder (systemfunctions.cpp).
// What it leaves out: controls other than TButton, the design's Left and Top (the system
// places the window), Font.Color and TextHeight (read, not used), modal forms, a box's text's
// language (MessageLanguage: Active Accessibility has none to tell).
#include "../forms.h"

#include "../instancelock.h"
#include "boxstyle.h"
#include "systemfunctions.h"

#include <memory>

namespace {

// What the backend keeps for each form window.
struct TFormWindow
{
    TForm* Form;
    UINT Dpi = 96; // the resolution the window is laid out for
    HFONT Font = nullptr;
    HICON BigIcon = nullptr, SmallIcon = nullptr;
    bool Shown = false; // icons are loaded from the first showing on
    HWND Focus = nullptr;
};

TForm* ActiveForm = nullptr;
HWND FrontAtStart = nullptr; // the window in front when the application was initialised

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
    UINT Dpi = State.Dpi;
    State.Shown = true;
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

// Places one of the form's controls at the form's resolution, in the form's font; redrawn when
// the form is up.
void PlaceControl(const TFormWindow& State, TControl& Control, bool Redraw)
{
    HWND Window = Control.Handle(); // made before the form places it
    UINT Dpi = State.Dpi;
    int Ppi = State.Form->PixelsPerInch;
    SetWindowPos(Window, nullptr, ScaleToDpi(Control.Left, Dpi, Ppi),
                 ScaleToDpi(Control.Top, Dpi, Ppi), ScaleToDpi(Control.Width, Dpi, Ppi),
                 ScaleToDpi(Control.Height, Dpi, Ppi), SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(Window, WM_SETFONT, reinterpret_cast<WPARAM>(State.Font), Redraw);
}

// The outer size of a window of Style and ExStyle whose client area is the form's design size
// at Dpi.
SIZE OuterSize(const TForm& Form, DWORD Style, DWORD ExStyle, UINT Dpi)
{
    RECT Outer = {0, 0, ScaleToDpi(Form.ClientWidth, Dpi, Form.PixelsPerInch),
                  ScaleToDpi(Form.ClientHeight, Dpi, Form.PixelsPerInch)};
    AdjustWindowRectForDpi(&Outer, Style, ExStyle, Dpi);
    return {Outer.right - Outer.left, Outer.bottom - Outer.top};
}

// Font, icons and controls for the resolution Dpi, and the rectangle Windows suggests for it
// when it has one (a window that is up: its controls are drawn anew). Without one the window is
// new, not shown yet, and of its size already.
void ApplyDpi(TFormWindow& State, HWND Window, UINT Dpi, const RECT* Suggested)
{
    TForm& Form = *State.Form;
    State.Dpi = Dpi;

    HFONT OldFont = State.Font;
    const TFont& F = Form.Font;
    State.Font = CreateFontW(ScaleToDpi(F.Height, Dpi, Form.PixelsPerInch), 0, 0, 0,
                             F.Bold ? FW_BOLD : FW_NORMAL, F.Italic, F.Underline, F.StrikeOut,
                             BYTE(F.Charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, W(F.Name));

    if (State.Shown) // icons come with the first showing; a new resolution wants new ones
        LoadIcons(State, Window);

    if (Suggested)
        SetWindowPos(Window, nullptr, Suggested->left, Suggested->top,
                     Suggested->right - Suggested->left, Suggested->bottom - Suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    for (TControl* Control : Form.Controls())
        PlaceControl(State, *Control, Suggested != nullptr);
    if (OldFont)
        DeleteObject(OldFont);
}

// A click of one of the form's own buttons; any other window's is not the form's to take.
void OnCommand(const TFormWindow& State, HWND Control, WORD Notification)
{
    if (Notification != BN_CLICKED || !Control)
        return;
    for (TControl* Child : State.Form->Controls())
        if (Child->Handle() == Control) {
            if (auto* Button = dynamic_cast<TButton*>(Child))
                State.Form->Press(*Button);
            return;
        }
}

// The focused push button is its window's default, so Enter (and the keypad's) presses it as
// Space does; the dialog manager asks for it when Enter comes.
LRESULT DefaultButtonId(const TFormWindow& State)
{
    HWND Focus = GetFocus();
    for (TControl* Control : State.Form->Controls())
        if (Focus && Control->Handle() == Focus && dynamic_cast<TButton*>(Control))
            return MAKELRESULT(GetDlgCtrlID(Focus), DC_HASDEFID);
    return 0;
}

// The focus to the control that last had it, else to the first one; among the controls that
// still have their window (one on its way out has forgotten it).
void FocusControl(const TFormWindow& State)
{
    HWND Focus = nullptr;
    for (TControl* Control : State.Form->Controls())
        if (HWND Handle = Control->Handle(); Handle && (!Focus || Handle == State.Focus))
            Focus = Handle;
    if (Focus)
        SetFocus(Focus);
}

void OnActivate(TFormWindow& State, WORD How, bool Minimized)
{
    if (How == WA_INACTIVE) {
        State.Focus = GetFocus();
        if (ActiveForm == State.Form)
            ActiveForm = nullptr;
        return;
    }
    ActiveForm = State.Form;
    if (!Minimized) // restored, the window takes the focus itself and hands it on
        FocusControl(State);
}

void OnClose(TFormWindow& State, HWND Window)
{
    if (Application->MainForm == State.Form)
        Application->Terminate();
    ShowWindow(Window, SW_HIDE);
}

// The window's last message: what it holds goes with it.
void OnNcDestroy(TFormWindow* State)
{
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
        // From here on the window owns its state, and WM_NCDESTROY frees it, whether or not
        // the creation completes.
        auto* Pending = static_cast<std::unique_ptr<TFormWindow>*>(
            reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams);
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Pending->release()));
    }
    TFormWindow* State = StateOf(Window);
    if (!State)
        return DefWindowProcW(Window, Message, W, L);
    try {
        switch (Message) {
        case WM_COMMAND: OnCommand(*State, reinterpret_cast<HWND>(L), HIWORD(W)); return 0;
        case WM_ACTIVATE: OnActivate(*State, LOWORD(W), HIWORD(W) != 0); return 0;
        case WM_SETFOCUS:
            if (!IsIconic(Window))
                FocusControl(*State);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(State->Font);
        case WM_DPICHANGED:
            ApplyDpi(*State, Window, LOWORD(W), reinterpret_cast<const RECT*>(L));
            return 0;
        case WM_CLOSE: OnClose(*State, Window); return 0;
        case DM_GETDEFID: return DefaultButtonId(*State);
        case WM_NCDESTROY: OnNcDestroy(State); break;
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
    // a run that did not get through or, once its message is up, as one whose work was done
    // (OutsideEndCode), and leaves its windows, in use by the loops on the stack, to the system.
    if (Message == WM_ENDSESSION && W)
        ExitProcess(UINT(OutsideEndCode()));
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
    Class.hIcon = ProgramIcon();
    Class.hCursor = ArrowCursor();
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

// The application's own window: hidden, at the centre of the primary monitor's work area, so
// that what it owns is centred there.
HWND MakeApplicationWindow(const String& Caption)
{
    WNDCLASSEXW Class = {sizeof(Class)};
    Class.lpfnWndProc = ApplicationWindowProc;
    Class.hInstance = Instance();
    Class.hIcon = ProgramIcon();
    Class.lpszClassName = L"TApplication";
    RegisterClassExW(&Class);
    RECT Work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    return CreateWindowExW(0, L"TApplication", W(Caption),
                           WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                           (Work.left + Work.right) / 2, (Work.top + Work.bottom) / 2, 0, 0,
                           nullptr, nullptr, Instance(), nullptr);
}

} // namespace

TWindowHandle DialogOwner()
{
    if (ActiveForm && ActiveForm->Handle())
        return ActiveForm->Handle();
    if (HWND Active = GetActiveWindow())
        return Active;
    return Application->Handle();
}

void TForm::CreateHandle()
{
    std::wstring ClassName(WindowClass.begin(), WindowClass.end());
    RegisterFormClass(ClassName, Color);
    // The main form owns the taskbar button itself, when the application wants it to.
    bool OnTaskBar =
        Application->MainFormOnTaskBar && (!Application->MainForm || Application->MainForm == this);
    HWND Owner = OnTaskBar ? nullptr : Application->Handle();
    DWORD Style = FormStyle(), ExStyle = OnTaskBar ? WS_EX_APPWINDOW : 0;
    // Made at its size for the resolution a new window most likely has; once it is made, it
    // says which one it has (that of the monitor it is on), and is sized again only where that
    // is another.
    UINT Likely = WindowDpi(nullptr);
    SIZE Size = OuterSize(*this, Style, ExStyle, Likely);
    // Freed here unless the window took it in WM_NCCREATE.
    auto State = std::make_unique<TFormWindow>(TFormWindow{this});
    TFormWindow& Taken = *State;
    HWND Window =
        CreateWindowExW(ExStyle, ClassName.c_str(), W(Caption), Style, CW_USEDEFAULT, CW_USEDEFAULT,
                        Size.cx, Size.cy, Owner, nullptr, Instance(), &State);
    if (!Window)
        throw Exception(u"Cannot create the window " + Name);
    FHandle = Window;
    Taken.Dpi = WindowDpi(Window);
    if (Taken.Dpi != Likely) {
        Size = OuterSize(*this, Style, ExStyle, Taken.Dpi);
        SetWindowPos(Window, nullptr, 0, 0, Size.cx, Size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (TControl* Control : Controls())
        if (auto* Button = dynamic_cast<TButton*>(Control))
            Button->CreateHandle();
    ApplyDpi(Taken, Window, Taken.Dpi, nullptr);
}

void TForm::DestroyHandle()
{
    if (FHandle)
        DestroyWindow(FHandle);
    FHandle = nullptr;
}

void TForm::EnableControls(bool Enable)
{
    for (TControl* Control : Controls())
        EnableWindow(Control->Handle(), Enable);
    // A disabled control loses the focus, and the window, activated again as its box ended,
    // could not give it back then. (A press comes from the window: it is there.)
    if (Enable && GetActiveWindow() == FHandle)
        FocusControl(*StateOf(FHandle));
}

void TForm::Show()
{
    HWND Window = FHandle;
    if (TFormWindow* State = StateOf(Window); State && !State->Shown)
        LoadIcons(*State, Window);
    const int Command = Application->MainForm == this ? StartupShowCommand() : SW_SHOWNORMAL;
    ShowWindow(Window, Command);
    // Shown without activation: the window that was in front when the program started stays
    // there, also after a box of the start's (which the application's hidden window owned) took
    // the front and, as it ended, handed it to its hidden owner or to no window.
    if (Command == SW_SHOWMINNOACTIVE) {
        HWND Front = GetForegroundWindow();
        if ((!Front || Front == Application->Handle()) && FrontAtStart &&
            IsWindowVisible(FrontAtStart))
            SetForegroundWindow(FrontAtStart);
    }
    UpdateWindow(Window);
}

void TApplication::Initialize()
{
    bool Alone = TakeInstanceLock(Title());
    // Themed controls and the newer dialogs, from the system's common controls (with the theme
    // library before them, both from the system folder).
    using TInit = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    if (auto Init = LibraryFunction<TInit>(CommonControls(), "InitCommonControlsEx")) {
        INITCOMMONCONTROLSEX Classes = {sizeof(Classes), ICC_STANDARD_CLASSES};
        Init(&Classes);
    }
    if (!FHandle) {
        // Only a main form shown minimised without activation gives the front back to it.
        if (StartupShowCommand() == SW_SHOWMINNOACTIVE)
            FrontAtStart = GetForegroundWindow();
        FHandle = MakeApplicationWindow(Title());
    }
    EndUnlessAlone(Alone);
}

void TApplication::DestroyHandle()
{
    if (FHandle)
        DestroyWindow(FHandle);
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
            Dispatch(Message); // what was posted before the quit request comes first
    }
    FEnding = false; // the loop is over: nothing it queued is handled any more
}

void TApplication::Terminate()
{
    FEnding = true;
    PostQuitMessage(0);
}

void TApplication::ProcessMessages()
{
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
        if (Message.message == WM_QUIT) {
            FTerminated = true;
            FEnding = false;
            return;
        }
        Dispatch(Message);
    }
}

void TApplication::ShowException(const Exception& E)
{
    String Text = ExceptionText(E);
    String Caption = Title();
    HWND Owner = DialogOwner();
    TBoxStyle Style(Owner);
    MessageBoxW(Owner, W(Text), W(Caption), MB_OK | MB_ICONSTOP);
}
