// Both boxes that the completion message can come in, the facts that choose between them, and
// what each shows; under Wine each is shown whatever the common controls say.
#include "boxes.h"
#include "boxvisitor.h"
#include "framework/dialogs.h"
#include "framework/forms.h"
#include "framework/win32/showmessage.h"
#include "framework/win32/systemfunctions.h"
#include "win32/kit.h"
#include "win32/windows_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

class WindowsBoxes : public ::testing::Test
{
protected:
    TSystemFunctions Saved = SystemFunctions();
    void SetUp() override { Application->Initialize(); }
    void TearDown() override
    {
        UseLatestCommonDialogs = true;
        SystemFunctions() = Saved;
    }

    static RECT WorkArea()
    {
        RECT Work;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
        return Work;
    }
};

// Every combination of the four facts, and the box it must bring.
struct TChoice
{
    TBoxFacts Facts;
    bool TaskDialog;
};

const TChoice Choices[] = {
    // Windows 6, common controls 6, visual style, the switch
    {{false, false, false, false}, false}, {{false, false, false, true}, false},
    {{false, false, true, false}, false},  {{false, false, true, true}, false},
    {{false, true, false, false}, false},  {{false, true, false, true}, false},
    {{false, true, true, false}, false},   {{false, true, true, true}, false},
    {{true, false, false, false}, false},  {{true, false, false, true}, false},
    {{true, false, true, false}, false},   {{true, false, true, true}, false},
    {{true, true, false, false}, false},   {{true, true, false, true}, false},
    {{true, true, true, false}, false},    {{true, true, true, true}, true},
};

std::string Describe(const TBoxFacts& F)
{
    return std::string("Windows 6 ") + (F.Windows6 ? "yes" : "no") + ", common controls 6 " +
           (F.CommonControls6 ? "yes" : "no") + ", visual style " + (F.VisualStyle ? "yes" : "no") +
           ", switch " + (F.Latest ? "on" : "off");
}

const TBoxFacts AllForTheTaskDialog = {true, true, true, true};

HRESULT WINAPI OutOfMemory(const TASKDIALOGCONFIG*, int*, int*, BOOL*)
{
    return E_OUTOFMEMORY;
}

// The message font of a system at 96 dpi whose font is not the usual one.
BOOL WINAPI LargeMessageFont(UINT Action, UINT Size, void* Data, UINT, UINT Dpi)
{
    if (Action != SPI_GETNONCLIENTMETRICS || !SystemParametersInfoW(Action, Size, Data, 0))
        return FALSE;
    auto* Metrics = static_cast<NONCLIENTMETRICSW*>(Data);
    Metrics->lfMessageFont.lfHeight = -MulDiv(17, int(Dpi), 96);
    lstrcpyW(Metrics->lfMessageFont.lfFaceName, L"Tahoma");
    return TRUE;
}

LOGFONTW FontOf(HWND Window)
{
    LOGFONTW Font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Window, WM_GETFONT, 0, 0)), sizeof(Font),
               &Font);
    return Font;
}

HWND TextOf(HWND Box)
{
    return FindWindowExW(Box, nullptr, L"Static", nullptr);
}

} // namespace

TEST_F(WindowsBoxes, TheSwitchTurnsTheTaskDialogOff)
{
    UseLatestCommonDialogs = false;
    EXPECT_FALSE(BoxFacts().Latest);
    EXPECT_FALSE(TaskDialogChosen(BoxFacts()));
}

// The choice itself is the table's: each combination of the four facts shows the box that the
// table gives it.
TEST_F(WindowsBoxes, EachCombinationShowsTheBoxItChooses)
{
    for (const TChoice& Choice : Choices) {
        SCOPED_TRACE(Describe(Choice.Facts));
        TBoxAnswerer Answerer;
        ShowBox(Choice.Facts, TaskDialogFunction(), u"Upgrade dokončeno.", -1, -1);
        std::vector<TBox> Boxes = Answerer.Boxes();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Class, Choice.TaskDialog ? u"#32770" : u"TMessageForm");
        EXPECT_EQ(Boxes[0].Title, Application->Title());
        EXPECT_EQ(Boxes[0].Text, u"Upgrade dokončeno.");
        EXPECT_FALSE(Boxes[0].StopIcon);
    }
}

TEST_F(WindowsBoxes, ATaskDialogThatCannotBeShownGivesWayToTheOwnBox)
{
    for (TTaskDialogIndirect Failing : {&OutOfMemory, TTaskDialogIndirect(nullptr)}) {
        TBoxAnswerer Answerer;
        ShowBox(AllForTheTaskDialog, Failing, u"Upgrade dokončeno.", -1, -1);
        std::vector<TBox> Boxes = Answerer.Boxes();
        ASSERT_EQ(Boxes.size(), 1u) << "the message is not lost";
        EXPECT_EQ(Boxes[0].Class, u"TMessageForm");
        EXPECT_EQ(Boxes[0].Text, u"Upgrade dokončeno.");
    }
}

// The system's own task dialog, as the framework calls it: Wine builds it of child windows, which
// the answerer reads, Windows of a DirectUIHWND, which it reads through accessibility.
TEST_F(WindowsBoxes, TheTaskDialogSaysTheTextWithOneOkAndNoIcon)
{
    TBoxAnswerer Answerer;
    EXPECT_EQ(ShowTaskDialog(TaskDialogFunction(), u"Upgrade dokončeno.", -1, -1), S_OK);
    std::vector<TBox> Boxes = Answerer.Boxes();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].ThroughAccessibility, !UnderWine());
    EXPECT_EQ(Boxes[0].Class, u"#32770");
    EXPECT_EQ(Boxes[0].Title, Application->Title());
    EXPECT_EQ(Boxes[0].Text, u"Upgrade dokončeno.");
    EXPECT_FALSE(Boxes[0].StopIcon);
}

TEST_F(WindowsBoxes, TheOwnBoxIsCentredAndDisablesTheThreadsOtherWindows)
{
    HWND Other = CreateWindowExW(0, L"Static", L"another window", WS_POPUP | WS_VISIBLE, 10, 10,
                                 100, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(Other, nullptr);
    TBoxAnswerer Answerer;
    UseLatestCommonDialogs = false;
    ShowMessagePos(u"Upgrade dokončeno.", -1, -1);
    std::vector<TBox> Boxes = Answerer.Boxes();
    ASSERT_EQ(Boxes.size(), 1u);
    const TBox& Box = Boxes[0];
    EXPECT_EQ(Box.Class, u"TMessageForm");
    EXPECT_EQ(Box.Title, Application->Title());
    EXPECT_EQ(Box.Text, u"Upgrade dokončeno.");
    EXPECT_FALSE(Box.StopIcon);
    EXPECT_EQ(Box.EnabledOthers, 0) << "the other window took no input while the box was up";
    EXPECT_TRUE(IsWindowEnabled(Other)) << "and takes it again afterwards";
    RECT Work = WorkArea();
    EXPECT_NEAR(Box.Left + Box.Width / 2, (Work.left + Work.right) / 2, 2);
    EXPECT_NEAR(Box.Top + Box.Height / 2, (Work.top + Work.bottom) / 2, 2);
    DestroyWindow(Other);
}

TEST_F(WindowsBoxes, TheOwnBoxGoesWhereItIsAskedTo)
{
    TBoxAnswerer Answerer;
    ShowMessageForm(u"here", 40, 30);
    std::vector<TBox> Boxes = Answerer.Boxes();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Left, 40);
    EXPECT_EQ(Boxes[0].Top, 30);
}

// The task dialog at the place asked for, moved there once it is made.
TEST_F(WindowsBoxes, TheTaskDialogGoesWhereItIsAskedTo)
{
    TBoxAnswerer Answerer;
    EXPECT_EQ(ShowTaskDialog(TaskDialogFunction(), u"here", 40, 30), S_OK);
    std::vector<TBox> Boxes = Answerer.Boxes();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Class, u"#32770");
    EXPECT_EQ(Boxes[0].Left, 40);
    EXPECT_EQ(Boxes[0].Top, 30);
}

// The text in the font the system gives message boxes, whatever that is, at the box's
// resolution; from the system's metrics scaled where it cannot say one for a resolution.
TEST_F(WindowsBoxes, TheOwnBoxSpeaksInTheSystemsMessageFont)
{
    NONCLIENTMETRICSW System = {sizeof(System)};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(System), &System, 0));
    struct
    {
        decltype(TSystemFunctions::SystemParametersInfoForDpi) ForDpi;
        LONG Height;
        const wchar_t* Face;
    } Cases[] = {{LargeMessageFont, -17, L"Tahoma"},
                 {nullptr, System.lfMessageFont.lfHeight, System.lfMessageFont.lfFaceName}};
    for (const auto& Case : Cases) {
        SystemFunctions().SystemParametersInfoForDpi = Case.ForDpi;
        LOGFONTW Font = {};
        TBoxVisitor Visitor([&Font](HWND Box) { Font = FontOf(TextOf(Box)); });
        ShowMessageForm(u"Upgrade dokončeno.", -1, -1);
        ASSERT_EQ(Visitor.Visited(), 1);
        EXPECT_EQ(Font.lfHeight, Case.Height);
        EXPECT_STREQ(Font.lfFaceName, Case.Face);
    }
}

// A window of its own class: dialog-template styles would be bits of that class.
TEST_F(WindowsBoxes, TheOwnBoxHasOnlyWindowStyles)
{
    LONG Style = 0;
    TBoxVisitor Visitor([&Style](HWND Box) { Style = GetWindowLongW(Box, GWL_STYLE); });
    ShowMessageForm(u"Upgrade dokončeno.", -1, -1);
    ASSERT_EQ(Visitor.Visited(), 1);
    EXPECT_EQ(Style & 0xFFFF, 0) << std::hex << Style;
    EXPECT_TRUE(Style & WS_CAPTION);
}

namespace {

RECT ChildRect(HWND Child)
{
    RECT Rect;
    GetWindowRect(Child, &Rect);
    MapWindowPoints(nullptr, GetParent(Child), reinterpret_cast<POINT*>(&Rect), 2);
    return Rect;
}

// The resolution Window is drawn at, as the system says: its own where the system has
// GetDpiForWindow (Windows 10 1607), else the screen's.
UINT SystemDpiOf(HWND Window)
{
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    auto ForWindow = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (UINT Dpi = ForWindow ? ForWindow(Window) : 0)
        return Dpi;
    HDC Screen = GetDC(nullptr);
    UINT Dpi = UINT(GetDeviceCaps(Screen, LOGPIXELSY));
    ReleaseDC(nullptr, Screen);
    return Dpi;
}

// The extent of Text in the message font of a system whose font is LargeMessageFont's, at Dpi.
SIZE ExtentAt(const wchar_t* Text, UINT Dpi)
{
    HFONT Font = CreateFontW(-MulDiv(17, int(Dpi), 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    HDC Screen = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(Screen, Font);
    SIZE Extent = {};
    GetTextExtentPoint32W(Screen, Text, lstrlenW(Text), &Extent);
    SelectObject(Screen, Old);
    ReleaseDC(nullptr, Screen);
    DeleteObject(Font);
    return Extent;
}

// Whether Icon, drawn on white and on black, leaves both as they were.
bool DrawsNothing(HICON Icon)
{
    int Size = GetSystemMetrics(SM_CXSMICON);
    HDC Screen = GetDC(nullptr);
    HDC Memory = CreateCompatibleDC(Screen);
    HBITMAP Bitmap = CreateCompatibleBitmap(Screen, Size, Size);
    HGDIOBJ Old = SelectObject(Memory, Bitmap);
    bool Nothing = true;
    for (COLORREF Ground : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
        RECT All = {0, 0, Size, Size};
        HBRUSH Brush = CreateSolidBrush(Ground);
        FillRect(Memory, &All, Brush);
        DeleteObject(Brush);
        DrawIconEx(Memory, 0, 0, Icon, Size, Size, 0, nullptr, DI_NORMAL);
        for (int Y = 0; Y < Size; ++Y)
            for (int X = 0; X < Size; ++X)
                Nothing = Nothing && GetPixel(Memory, X, Y) == Ground;
    }
    SelectObject(Memory, Old);
    DeleteObject(Bitmap);
    DeleteDC(Memory);
    ReleaseDC(nullptr, Screen);
    return Nothing;
}

// Whether the Windows this program was told it runs on is Vista or later, as the system reports
// it to this program through RtlGetVersion (which no manifest changes), whatever set it: Wine's
// value for the program or the prefix, winecfg, a compatibility mode on Windows.
bool SetWindows6()
{
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto Get = reinterpret_cast<TRtlGetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW Version = {sizeof(Version)};
    return Get && Get(&Version) == 0 && Version.dwMajorVersion >= 6;
}

} // namespace

// A window manager draws a window's small icon in its caption: the box's draws nothing.
TEST_F(WindowsBoxes, TheOwnBoxShowsNoIconInItsCaption)
{
    HICON Small = nullptr;
    bool Blank = false;
    TBoxVisitor Visitor([&](HWND Box) {
        Small = reinterpret_cast<HICON>(SendMessageW(Box, WM_GETICON, ICON_SMALL, 0));
        Blank = Small && DrawsNothing(Small);
    });
    ShowMessageForm(u"Upgrade dokončeno.", -1, -1);
    ASSERT_EQ(Visitor.Visited(), 1);
    EXPECT_NE(Small, nullptr) << "none given: Wine gives the window its default icon";
    EXPECT_TRUE(Blank);
}

// WM_DPICHANGED as Windows sends it when the box moves to a monitor of another resolution:
// the new resolution, and the box's rectangle scaled to it. The box takes the place it is
// given, its text the message font at the new resolution, and it grows to hold text and button.
TEST_F(WindowsBoxes, TheOwnBoxFollowsAChangeOfResolution)
{
    SystemFunctions().SystemParametersInfoForDpi = LargeMessageFont;
    const wchar_t* Text = L"Upgrade dokončeno.";
    int Visited = 0;
    TBoxVisitor Visitor([&](HWND Box) {
        ++Visited;
        HWND Label = TextOf(Box), Ok = FindWindowExW(Box, nullptr, L"Button", nullptr);
        ASSERT_NE(Label, nullptr);
        ASSERT_NE(Ok, nullptr);
        RECT First, Button = ChildRect(Ok);
        GetWindowRect(Box, &First);
        // Where the system runs at another resolution (a kit's run on Windows), the box starts
        // at that one, and the round ends there.
        UINT Start = SystemDpiOf(Box), Old = Start;
        std::vector<UINT> Dpis = {120, 144, 192, 96};
        if (Start != 96)
            Dpis.push_back(Start);
        for (UINT Dpi : Dpis) {
            SCOPED_TRACE(std::to_string(Dpi) + " dpi");
            RECT Bounds;
            GetWindowRect(Box, &Bounds);
            RECT Suggested = {
                Bounds.left + 7, Bounds.top + 5,
                Bounds.left + 7 + MulDiv(Bounds.right - Bounds.left, int(Dpi), int(Old)),
                Bounds.top + 5 + MulDiv(Bounds.bottom - Bounds.top, int(Dpi), int(Old))};
            SendMessageW(Box, WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi),
                         reinterpret_cast<LPARAM>(&Suggested));
            Old = Dpi;

            RECT Now, Client;
            GetWindowRect(Box, &Now);
            GetClientRect(Box, &Client);
            EXPECT_EQ(Now.left, Suggested.left);
            EXPECT_EQ(Now.top, Suggested.top);
            EXPECT_EQ(FontOf(Label).lfHeight, -MulDiv(17, int(Dpi), 96));
            EXPECT_EQ(FontOf(Ok).lfHeight, -MulDiv(17, int(Dpi), 96));
            SIZE Extent = ExtentAt(Text, Dpi);
            RECT Said = ChildRect(Label), Pressed = ChildRect(Ok);
            EXPECT_GE(Said.right - Said.left, Extent.cx);
            EXPECT_GE(Said.bottom - Said.top, Extent.cy);
            EXPECT_NEAR(Pressed.right - Pressed.left,
                        MulDiv(Button.right - Button.left, int(Dpi), int(Start)), 1);
            EXPECT_NEAR(Pressed.bottom - Pressed.top,
                        MulDiv(Button.bottom - Button.top, int(Dpi), int(Start)), 1);
            // Text above the button, both inside the box.
            EXPECT_LE(Said.bottom, Pressed.top);
            EXPECT_GE(Said.left, 0);
            EXPECT_GE(Pressed.left, 0);
            EXPECT_LE(std::max(Said.right, Pressed.right), Client.right);
            EXPECT_LE(Pressed.bottom, Client.bottom);
        }
        RECT Last;
        GetWindowRect(Box, &Last);
        EXPECT_EQ(Last.right - Last.left, First.right - First.left) << "back where it started";
        EXPECT_EQ(Last.bottom - Last.top, First.bottom - First.top) << "back where it started";
    });
    ShowMessageForm(u"Upgrade dokončeno.", -1, -1);
    EXPECT_EQ(Visited, 1);
}

namespace {

// The rectangle each window of the box was asked for as it was made (the box's on the screen,
// its children's in the box).
std::vector<std::pair<HWND, RECT>> BoxWindowsMade;

LRESULT CALLBACK WatchBoxCreation(int Code, WPARAM W, LPARAM L)
{
    if (Code == HCBT_CREATEWND) {
        const CREATESTRUCTW& Asked = *reinterpret_cast<CBT_CREATEWNDW*>(L)->lpcs;
        HWND Window = reinterpret_cast<HWND>(W);
        if (ClassOf(Window) == L"TMessageForm" ||
            (Asked.hwndParent && ClassOf(Asked.hwndParent) == L"TMessageForm"))
            BoxWindowsMade.push_back(
                {Window, {Asked.x, Asked.y, Asked.x + Asked.cx, Asked.y + Asked.cy}});
    }
    return CallNextHookEx(nullptr, Code, W, L);
}

} // namespace

// The box is made where it is shown, at its size, with its text and OK in place: nothing of it
// moves before it is up.
TEST_F(WindowsBoxes, TheOwnBoxIsMadeWhereItIsShown)
{
    BoxWindowsMade.clear();
    HHOOK Hook = SetWindowsHookExW(WH_CBT, WatchBoxCreation, nullptr, GetCurrentThreadId());
    ASSERT_NE(Hook, nullptr);
    std::vector<std::pair<HWND, RECT>> Shown;
    TBoxVisitor Visitor([&](HWND Box) {
        for (const auto& [Window, Asked] : BoxWindowsMade) {
            RECT Now;
            if (Window == Box)
                GetWindowRect(Box, &Now);
            else
                Now = ChildRect(Window);
            Shown.push_back({Window, Now});
        }
    });
    ShowMessageForm(u"Upgrade dokončeno.", -1, -1);
    UnhookWindowsHookEx(Hook);
    ASSERT_EQ(Visitor.Visited(), 1);
    ASSERT_EQ(BoxWindowsMade.size(), 3u) << "the box, its text and its OK";
    ASSERT_EQ(Shown.size(), 3u);
    for (size_t i = 0; i < Shown.size(); ++i) {
        SCOPED_TRACE(ClassOf(Shown[i].first) == L"TMessageForm" ? "the box"
                                                                : "a window in the box");
        const RECT &Asked = BoxWindowsMade[i].second, &Now = Shown[i].second;
        EXPECT_EQ((std::vector<LONG>{Asked.left, Asked.top, Asked.right, Asked.bottom}),
                  (std::vector<LONG>{Now.left, Now.top, Now.right, Now.bottom}));
    }
}

// The version the system reports decides the first fact. Run under each version Wine can
// report (SETUP_WINDOWS_VERSION names it), it is that version's.
TEST(WindowsVersion, DecidesTheFirstFact)
{
    EXPECT_EQ(BoxFacts().Windows6, SetWindows6());
    OSVERSIONINFOW Version = {sizeof(Version)};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExW(&Version));
#pragma GCC diagnostic pop
    const char* Declared = std::getenv("SETUP_WINDOWS_VERSION");
    if (!Declared)
        return;
    const std::pair<std::string, std::pair<DWORD, DWORD>> Versions[] = {{"winxp", {5, 1}},
                                                                        {"vista", {6, 0}},
                                                                        {"win7", {6, 1}},
                                                                        {"win81", {6, 3}},
                                                                        {"win10", {10, 0}}};
    bool Known = false;
    for (const auto& [Name, Number] : Versions)
        if (Name == Declared) {
            Known = true;
            EXPECT_EQ(Version.dwMajorVersion, Number.first) << Name;
            EXPECT_EQ(Version.dwMinorVersion, Number.second) << Name;
        }
    EXPECT_TRUE(Known) << Declared;
}

// The answerer reads a box built as Windows builds its task dialog (its text through
// accessibility only) and answers it with TDM_CLICK_BUTTON and IDOK, the only way that box
// ends with ClickButtonOk.
TEST_F(WindowsBoxes, TheAnswererReadsATaskDialogBuiltAsWindowsBuildsIt)
{
    TBoxAnswerer Answerer;
    EXPECT_EQ(ShowWindowsDialog(nullptr, L"Setup", L"Upgrade dokon\u010Deno."),
              TWindowsDialogEnd::ClickButtonOk);
    std::vector<TBox> Boxes = Answerer.Boxes();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].ThroughAccessibility);
    EXPECT_EQ(Boxes[0].Class, u"#32770");
    EXPECT_EQ(Boxes[0].Title, u"Setup");
    EXPECT_EQ(Boxes[0].Text, u"Upgrade dokončeno.");
    EXPECT_FALSE(Boxes[0].StopIcon);
}
