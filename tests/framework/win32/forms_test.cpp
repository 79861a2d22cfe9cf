// A form's window on Windows: who owns its state, which clicks it takes, a change of
// resolution, and the owner of the boxes shown from it.
#include "boxvisitor.h"
#include "framework/dialogs.h"
#include "framework/forms.h"
#include "framework/win32/showmessage.h"
#include "framework/win32/systemfunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Deletions while watched: one of what was deleted already is counted, and not done again.
namespace {
bool Watching = false;
std::vector<void*>* Deleted = nullptr;
int DoubleDeletes = 0;
} // namespace

void* operator new(size_t Size)
{
    void* P = std::malloc(Size ? Size : 1);
    if (!P)
        throw std::bad_alloc();
    if (Watching && Deleted)
        std::erase(*Deleted, P); // that memory is in use again
    return P;
}

void operator delete(void* P) noexcept
{
    if (P && Watching && Deleted) {
        for (void* Gone : *Deleted)
            if (Gone == P) {
                ++DoubleDeletes;
                return;
            }
        Watching = false; // the list's own memory is not watched
        Deleted->push_back(P);
        Watching = true;
    }
    std::free(P);
}

void operator delete(void* P, size_t) noexcept
{
    operator delete(P);
}

namespace {

class TWatchDeletes
{
public:
    TWatchDeletes()
    {
        Deleted = new std::vector<void*>;
        Deleted->reserve(1024);
        DoubleDeletes = 0;
        Watching = true;
    }
    ~TWatchDeletes()
    {
        Watching = false;
        delete Deleted;
        Deleted = nullptr;
    }
};

std::vector<std::string> Log;

// The tests' design: a form of 120 by 50 with the button Go at 8, 9, 60 by 21.
class TWinForm : public TForm
{
public:
    TButton* Go = nullptr;
    using TForm::TForm;
    void FormCreate(TObject*)
    {
        if (OnCreating)
            OnCreating(*this);
    }
    void GoClick(TObject* Sender)
    {
        Log.push_back(Sender == Go ? "click by Go" : "click by ?");
        if (OnGo)
            OnGo(*this);
    }
    static std::function<void(TWinForm&)> OnCreating, OnGo;
    static TPublished<TWinForm> Published;
};

std::function<void(TWinForm&)> TWinForm::OnCreating, TWinForm::OnGo;
TPublished<TWinForm> TWinForm::Published = {
    "TTESTFORM",
    {{"Go", Field(&TWinForm::Go)}},
    {{"FormCreate", &TWinForm::FormCreate}, {"GoClick", &TWinForm::GoClick}},
};

HWND WindowOf(const TControl* Control)
{
    return static_cast<HWND>(Control->Handle());
}

BOOL CALLBACK HideWindow(HWND Window, LPARAM)
{
    ShowWindow(Window, SW_HIDE);
    return TRUE;
}

class WindowsForms : public ::testing::Test
{
protected:
    TWinForm* Form = nullptr;
    void SetUp() override
    {
        Application->Initialize();
        // As the program starts: no window of the thread is up (earlier tests may leave some).
        EnumThreadWindows(GetCurrentThreadId(), HideWindow, 0);
        Log.clear();
        TWinForm::OnCreating = TWinForm::OnGo = nullptr;
    }
    void TearDown() override
    {
        delete Form;
        TWinForm::OnCreating = TWinForm::OnGo = nullptr;
        UseLatestCommonDialogs = true;
        Application->ProcessMessages();
    }
    void Make() { Application->CreateForm<TWinForm>(Form); }
};

// The window that CreateWindowExW makes for a form is refused after WM_NCCREATE: WM_CREATE
// says -1.
WNDPROC FormProc = nullptr;
LRESULT CALLBACK RefusingCreate(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    if (Message == WM_CREATE)
        return -1;
    return CallWindowProcW(FormProc, Window, Message, W, L);
}
LRESULT CALLBACK RefuseFormWindows(int Code, WPARAM W, LPARAM L)
{
    if (Code == HCBT_CREATEWND) {
        HWND Window = reinterpret_cast<HWND>(W);
        if (ClassOf(Window) == L"TTestForm")
            FormProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefusingCreate)));
    }
    return CallNextHookEx(nullptr, Code, W, L);
}

} // namespace

TEST_F(WindowsForms, AWindowRefusedAfterItsCreationBeganFreesItsStateOnce)
{
    HHOOK Hook = SetWindowsHookExW(WH_CBT, RefuseFormWindows, nullptr, GetCurrentThreadId());
    ASSERT_NE(Hook, nullptr);
    {
        TWatchDeletes Watch;
        EXPECT_THROW(Make(), Exception);
        EXPECT_EQ(DoubleDeletes, 0);
    }
    UnhookWindowsHookEx(Hook);
    EXPECT_EQ(Form, nullptr);
    EXPECT_NE(FormProc, nullptr) << "the window was not made";
}

TEST_F(WindowsForms, ClicksComeFromTheFormsOwnControlsOnly)
{
    Make();
    // A child that is no control of the form, whose data points at one.
    HWND Stranger = CreateWindowExW(0, L"Button", L"stranger", WS_CHILD, 0, 0, 10, 10,
                                    WindowOf(Form), nullptr, nullptr, nullptr);
    ASSERT_NE(Stranger, nullptr);
    SetWindowLongPtrW(Stranger, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(static_cast<TControl*>(Form->Go)));
    SendMessageW(WindowOf(Form), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Stranger));
    EXPECT_TRUE(Log.empty());
    SendMessageW(WindowOf(Form->Go), BM_CLICK, 0, 0);
    EXPECT_EQ(Log, std::vector<std::string>{"click by Go"});
}

// While a press runs (its box would be up), the form's button is unavailable and a press that
// reaches the form then, however it comes, runs nothing; afterwards the button is available
// again and has the focus back.
TEST_F(WindowsForms, APressWhileAPressRunsRunsNothing)
{
    struct TWay
    {
        const char* Name;
        std::function<void(HWND Form, HWND Button)> Press;
    } Ways[] = {
        {"BM_CLICK sent to the button",
         [](HWND, HWND Button) { SendMessageW(Button, BM_CLICK, 0, 0); }},
        {"BN_CLICKED sent to the form",
         [](HWND Window, HWND Button) {
             SendMessageW(Window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Button), BN_CLICKED),
                          reinterpret_cast<LPARAM>(Button));
         }},
        {"BM_CLICK posted to the button, the queue then handled",
         [](HWND, HWND Button) {
             PostMessageW(Button, BM_CLICK, 0, 0);
             Application->ProcessMessages();
         }},
    };
    for (const TWay& Way : Ways) {
        SCOPED_TRACE(Way.Name);
        delete Form;
        Form = nullptr;
        Log.clear();
        Make();
        HWND Window = WindowOf(Form), Button = WindowOf(Form->Go);
        ShowWindow(Window, SW_SHOWNORMAL);
        SetForegroundWindow(Window);
        SetActiveWindow(Window);
        SetFocus(Button);
        Application->ProcessMessages();
        ASSERT_EQ(GetFocus(), Button);
        bool EnabledMeanwhile = true;
        bool First = true;
        TWinForm::OnGo = [&](TWinForm&) {
            if (!std::exchange(First, false))
                return;
            EnabledMeanwhile = IsWindowEnabled(Button);
            Way.Press(Window, Button);
        };
        SendMessageW(Button, BM_CLICK, 0, 0);
        Application->ProcessMessages();
        EXPECT_EQ(Log, std::vector<std::string>{"click by Go"}) << "the step ran once";
        EXPECT_FALSE(EnabledMeanwhile) << "the button was available while the press ran";
        EXPECT_TRUE(IsWindowEnabled(Button)) << "and is available again afterwards";
        EXPECT_EQ(GetFocus(), Button) << "with the focus back";
        SendMessageW(Button, BM_CLICK, 0, 0);
        EXPECT_EQ(Log.size(), 2u) << "a press afterwards runs it again";
    }
}

// WM_DPICHANGED as Windows sends it when the window moves to a monitor of another resolution:
// the new resolution, and the window's rectangle for it.
TEST_F(WindowsForms, ADpiChangeScalesTheDesign)
{
    Make();
    HWND Window = WindowOf(Form);
    ShowWindow(Window, SW_SHOWNOACTIVATE);
    for (UINT Dpi : {120u, 144u, 192u, 96u}) {
        SCOPED_TRACE(std::to_string(Dpi) + " dpi");
        auto S = [Dpi](int Length) { return MulDiv(Length, int(Dpi), 96); };
        // Windows suggests a rectangle of its own making: here one a few pixels off the
        // design's size, 30 pixels right of and 20 below where the window is.
        RECT Bounds, Frame = {0, 0, 0, 0};
        GetWindowRect(Window, &Bounds);
        // Wine draws the frame at one size whatever the resolution.
        AdjustWindowRectEx(&Frame, DWORD(GetWindowLongW(Window, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongW(Window, GWL_EXSTYLE)));
        const int FrameWidth = Frame.right - Frame.left, FrameHeight = Frame.bottom - Frame.top;
        RECT Suggested = {Bounds.left + 30, Bounds.top + 20, 0, 0};
        Suggested.right = Suggested.left + S(120) + 7 + FrameWidth;
        Suggested.bottom = Suggested.top + S(50) + 5 + FrameHeight;
        SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi),
                     reinterpret_cast<LPARAM>(&Suggested));

        RECT Client, Now, Button;
        GetWindowRect(Window, &Now);
        EXPECT_EQ(
            (std::vector<LONG>{Now.left, Now.top, Now.right, Now.bottom}),
            (std::vector<LONG>{Suggested.left, Suggested.top, Suggested.right, Suggested.bottom}))
            << "the window takes the rectangle Windows suggests";
        GetClientRect(Window, &Client);
        EXPECT_EQ(Client.right, S(120) + 7);
        EXPECT_EQ(Client.bottom, S(50) + 5);
        GetWindowRect(WindowOf(Form->Go), &Button);
        MapWindowPoints(nullptr, Window, reinterpret_cast<POINT*>(&Button), 2);
        EXPECT_EQ((std::vector<LONG>{Button.left, Button.top, Button.right - Button.left,
                                     Button.bottom - Button.top}),
                  (std::vector<LONG>{S(8), S(9), S(60), S(21)}));
        LOGFONTW Font = {};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Window, WM_GETFONT, 0, 0)), sizeof(Font),
                   &Font);
        EXPECT_EQ(Font.lfHeight, S(Form->Font.Height));
        EXPECT_EQ(SendMessageW(WindowOf(Form->Go), WM_GETFONT, 0, 0),
                  SendMessageW(Window, WM_GETFONT, 0, 0))
            << "the button takes the form's font";
    }
}

namespace {

// What a box saw of its owner and of the other windows.
std::string Describe(HWND Window)
{
    wchar_t Title[128] = {};
    GetWindowTextW(Window, Title, 128);
    std::wstring Text = ClassOf(Window) + L" \"" + Title + L"\"" +
                        (IsWindowVisible(Window) ? L" visible" : L" hidden");
    return std::string(Text.begin(), Text.end());
}

std::string Describe(const std::vector<HWND>& Windows)
{
    std::string Text;
    for (HWND Window : Windows)
        Text += Describe(Window) + "; ";
    return Text;
}

struct TSeen
{
    HWND Owner = nullptr;
    bool OwnerEnabled = true;
    std::vector<HWND> Enabled;
    bool AppWindow = false;
};

struct TBoxKind
{
    const char* Name;
    bool TaskDialog;
};

void PrintTo(const TBoxKind& Kind, std::ostream* Out)
{
    *Out << Kind.Name;
}

class BoxOwner : public WindowsForms, public ::testing::WithParamInterface<TBoxKind>
{
protected:
    // The box of this kind, as the program shows it.
    static void ShowTheBox()
    {
        bool Task = GetParam().TaskDialog;
        ShowBox({Task, Task, Task, Task}, TaskDialogFunction(), u"Upgrade dokončeno.", -1, -1);
    }
    static TBoxVisitor Visitor(TSeen& Seen)
    {
        return TBoxVisitor([&Seen](HWND Box) {
            Seen.Owner = GetWindow(Box, GW_OWNER);
            Seen.OwnerEnabled = Seen.Owner && IsWindowEnabled(Seen.Owner);
            Seen.Enabled = EnabledWindows(Box);
            Seen.AppWindow = GetWindowLongW(Box, GWL_EXSTYLE) & WS_EX_APPWINDOW;
        });
    }
};

} // namespace

// At start-up the form's window is made but not shown: the box belongs to the application's
// hidden window, and no window of the program takes input meanwhile.
TEST_P(BoxOwner, AtStartUp)
{
    TSeen Seen;
    HWND Hidden = nullptr;
    TWinForm::OnCreating = [&](TWinForm& Made) {
        Hidden = IsWindowVisible(WindowOf(&Made)) ? nullptr : WindowOf(&Made);
        TBoxVisitor Looking(Visitor(Seen));
        ShowTheBox();
        EXPECT_EQ(Looking.Visited(), 1);
    };
    Make();
    EXPECT_NE(Hidden, nullptr) << "the form's window was shown before its creation handler ran";
    EXPECT_EQ(Seen.Owner, static_cast<HWND>(Application->Handle())) << Describe(Seen.Owner);
    EXPECT_TRUE(Seen.Enabled.empty()) << Describe(Seen.Enabled);
    // The program's only window has a taskbar button, as an owned window has one only with
    // WS_EX_APPWINDOW.
    EXPECT_TRUE(Seen.AppWindow);
    // Where the task dialog goes, the system hands the activation back to its owner itself.
    if (!GetParam().TaskDialog) {
        EXPECT_NE(GetActiveWindow(), static_cast<HWND>(Application->Handle()))
            << "the own box made the hidden window the active one";
    }
}

// The window left up by a failed start, its Setup pressed: the box belongs to it, and it is
// disabled while the box is up, enabled and active again afterwards.
TEST_P(BoxOwner, AfterAPressOfTheFormsButton)
{
    Make();
    HWND Window = WindowOf(Form);
    ShowWindow(Window, SW_SHOWNORMAL);
    SetForegroundWindow(Window);
    SetActiveWindow(Window);
    Application->ProcessMessages();
    ASSERT_EQ(GetActiveWindow(), Window);
    TSeen Seen;
    TWinForm::OnGo = [&](TWinForm&) {
        TBoxVisitor Looking(Visitor(Seen));
        ShowTheBox();
        EXPECT_EQ(Looking.Visited(), 1);
    };
    SendMessageW(WindowOf(Form->Go), BM_CLICK, 0, 0);
    ASSERT_EQ(Log, std::vector<std::string>{"click by Go"});
    EXPECT_EQ(Seen.Owner, Window);
    EXPECT_FALSE(Seen.OwnerEnabled);
    EXPECT_FALSE(Seen.AppWindow) << "the window's taskbar button is the program's";
    EXPECT_TRUE(Seen.Enabled.empty()) << Describe(Seen.Enabled);
    EXPECT_TRUE(IsWindowEnabled(Window));
    // The system may hand the activation back only once the messages of the box's end come.
    for (int i = 0; i < 50 && GetActiveWindow() != Window; ++i) {
        Application->ProcessMessages();
        Sleep(20);
    }
    EXPECT_EQ(GetActiveWindow(), Window);
}

INSTANTIATE_TEST_SUITE_P(Win32, BoxOwner,
                         ::testing::Values(TBoxKind{"OwnBox", false}, TBoxKind{"TaskDialog", true}),
                         [](const ::testing::TestParamInfo<TBoxKind>& Info) {
                             return std::string(Info.param.Name);
                         });

// The focus given to the form's window itself (as Windows gives it to a window restored from
// its icon) goes on to the control that had it.
TEST_F(WindowsForms, TheFocusGivenToTheFormGoesToItsControl)
{
    Make();
    HWND Window = WindowOf(Form);
    ShowWindow(Window, SW_SHOWNORMAL);
    SetForegroundWindow(Window);
    Application->ProcessMessages();
    ASSERT_EQ(GetActiveWindow(), Window);
    ASSERT_EQ(GetFocus(), WindowOf(Form->Go));
    ShowWindow(Window, SW_MINIMIZE);
    ShowWindow(Window, SW_RESTORE);
    SetFocus(Window);
    Application->ProcessMessages();
    EXPECT_EQ(GetFocus(), WindowOf(Form->Go));
}

namespace {

// The rectangle each window of a class was asked for as it was made, and the messages each
// window got while DestroyWindow ran on it.
std::wstring Watched;
std::vector<std::pair<HWND, RECT>> MadeAt;
std::vector<HWND> Destroying;
int FocusedWhileDestroyed = 0;

LRESULT CALLBACK WatchCreation(int Code, WPARAM W, LPARAM L)
{
    if (Code == HCBT_CREATEWND && ClassOf(reinterpret_cast<HWND>(W)) == Watched) {
        const CREATESTRUCTW& Asked = *reinterpret_cast<CBT_CREATEWNDW*>(L)->lpcs;
        MadeAt.push_back({reinterpret_cast<HWND>(W),
                          {Asked.x, Asked.y, Asked.x + Asked.cx, Asked.y + Asked.cy}});
    }
    if (Code == HCBT_DESTROYWND)
        Destroying.push_back(reinterpret_cast<HWND>(W));
    return CallNextHookEx(nullptr, Code, W, L);
}

LRESULT CALLBACK WatchFocus(int Code, WPARAM W, LPARAM L)
{
    const auto& Message = *reinterpret_cast<CWPSTRUCT*>(L);
    if (Code == HC_ACTION && Message.message == WM_SETFOCUS &&
        std::find(Destroying.begin(), Destroying.end(), Message.hwnd) != Destroying.end())
        ++FocusedWhileDestroyed;
    return CallNextHookEx(nullptr, Code, W, L);
}

// The design's resolution says nothing of the window's: the system answers 120 for it.
UINT WINAPI WindowAt120(HWND)
{
    return 120;
}

class TWatch
{
public:
    TWatch()
    {
        MadeAt.clear();
        Destroying.clear();
        FocusedWhileDestroyed = 0;
        Creation = SetWindowsHookExW(WH_CBT, WatchCreation, nullptr, GetCurrentThreadId());
        Focus = SetWindowsHookExW(WH_CALLWNDPROC, WatchFocus, nullptr, GetCurrentThreadId());
    }
    ~TWatch()
    {
        UnhookWindowsHookEx(Creation);
        UnhookWindowsHookEx(Focus);
    }

private:
    HHOOK Creation, Focus;
};

} // namespace

// A form's window is made at the design's size for the resolution a new window has; where the
// window then says it has another (a monitor of its own), it takes the design's size for that
// one. Its buttons are where the design puts them, at the same resolution.
TEST_F(WindowsForms, IsMadeAtTheDesignsSizeForItsResolution)
{
    const TSystemFunctions Saved = SystemFunctions();
    const struct
    {
        const char* Name;
        decltype(TSystemFunctions::GetDpiForWindow) ForWindow;
        UINT Dpi;
    } Cases[] = {{"the system's resolution", nullptr, 0},
                 {"a window at 120 dpi", WindowAt120, 120}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        delete Form;
        Form = nullptr;
        SystemFunctions() = Saved;
        if (Case.ForWindow)
            SystemFunctions().GetDpiForWindow = Case.ForWindow;
        Watched = L"TTestForm";
        {
            TWatch Watch;
            Make();
        }
        SystemFunctions() = Saved;
        HWND Window = WindowOf(Form);
        UINT Dpi = Case.Dpi ? Case.Dpi : WindowDpi(Window);
        auto S = [Dpi](int Length) { return MulDiv(Length, int(Dpi), 96); };
        RECT Client, Outer, Button;
        GetClientRect(Window, &Client);
        GetWindowRect(Window, &Outer);
        // The frame the system gives a window of its styles at that resolution. (Wine draws
        // the frame at one size whatever the resolution: there the client area itself is the
        // design's only at the system's.)
        RECT Frame = {0, 0, S(120), S(50)};
        using TForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
        auto ForDpi = reinterpret_cast<TForDpi>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
        DWORD Style = DWORD(GetWindowLongW(Window, GWL_STYLE)),
              ExStyle = DWORD(GetWindowLongW(Window, GWL_EXSTYLE));
        if (!ForDpi || !ForDpi(&Frame, Style, FALSE, ExStyle, Dpi))
            AdjustWindowRectEx(&Frame, Style, FALSE, ExStyle);
        EXPECT_EQ(Outer.right - Outer.left, Frame.right - Frame.left);
        EXPECT_EQ(Outer.bottom - Outer.top, Frame.bottom - Frame.top);
        if (!Case.ForWindow) {
            EXPECT_EQ(Client.right, S(120));
            EXPECT_EQ(Client.bottom, S(50));
        }
        GetWindowRect(WindowOf(Form->Go), &Button);
        MapWindowPoints(nullptr, Window, reinterpret_cast<POINT*>(&Button), 2);
        EXPECT_EQ((std::vector<LONG>{Button.left, Button.top, Button.right - Button.left,
                                     Button.bottom - Button.top}),
                  (std::vector<LONG>{S(8), S(9), S(60), S(21)}));
        ASSERT_EQ(MadeAt.size(), 1u);
        if (!Case.ForWindow) {
            const RECT& Asked = MadeAt[0].second;
            EXPECT_EQ(Asked.right - Asked.left, Outer.right - Outer.left)
                << "made at another width than it has";
            EXPECT_EQ(Asked.bottom - Asked.top, Outer.bottom - Outer.top)
                << "made at another height than it has";
        }
    }
}

// The focused button goes first as the form is destroyed, and the focus goes to the form: the
// form does not hand it back to the button on its way out.
TEST_F(WindowsForms, TheFocusIsNotHandedToAButtonOnItsWayOut)
{
    Make();
    HWND Window = WindowOf(Form);
    ShowWindow(Window, SW_SHOWNORMAL);
    SetForegroundWindow(Window);
    Application->ProcessMessages();
    ASSERT_EQ(GetFocus(), WindowOf(Form->Go));
    HWND Go = WindowOf(Form->Go);
    Watched = L"";
    {
        TWatch Watch;
        delete Form;
        Form = nullptr;
        EXPECT_NE(std::find(Destroying.begin(), Destroying.end(), Go), Destroying.end());
    }
    EXPECT_EQ(FocusedWhileDestroyed, 0);
}
