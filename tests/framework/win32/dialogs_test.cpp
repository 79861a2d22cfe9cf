// Both boxes that the completion message can come in, the facts that choose between them, and
// what each shows; under Wine each is shown whatever the common controls say.
#include "boxes.h"
#include "boxvisitor.h"
#include "framework/dialogs.h"
#include "framework/forms.h"
#include "framework/win32/showmessage.h"
#include "framework/win32/systemfunctions.h"
#include "win32/boxes_win32.h"
#include "win32/facts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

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
        TaskDialogsAsWindowsDrawsThem = false;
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

TEST_F(WindowsBoxes, TheFourFactsChooseTheBox)
{
    for (const TChoice& Choice : Choices)
        EXPECT_EQ(TaskDialogChosen(Choice.Facts), Choice.TaskDialog) << Describe(Choice.Facts);
}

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

TEST_F(WindowsBoxes, TheTaskDialogSaysTheTextWithOneOkAndNoIcon)
{
    TBoxAnswerer Answerer;
    EXPECT_EQ(ShowTaskDialog(TaskDialogFunction(), u"Upgrade dokončeno.", -1, -1), S_OK);
    std::vector<TBox> Boxes = Answerer.Boxes();
    ASSERT_EQ(Boxes.size(), 1u);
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

// The version the system reports decides the first fact. Run under each version Wine can
// report (SETUP_WINDOWS_VERSION names it), it is that version's.
TEST(WindowsVersion, DecidesTheFirstFact)
{
    OSVERSIONINFOW Version = {sizeof(Version)};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExW(&Version));
#pragma GCC diagnostic pop
    EXPECT_EQ(BoxFacts().Windows6, Version.dwMajorVersion >= 6);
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

// Windows draws the task dialog's texts and buttons in one window of its own: the answerer reads
// them through accessibility and presses OK with the task dialog's message. Wine draws them as
// child windows, so the answerer is told to take that way here.
TEST_F(WindowsBoxes, TheTaskDialogIsAnsweredAsWindowsDrawsIt)
{
    TaskDialogsAsWindowsDrawsThem = true;
    TBoxAnswerer Answerer;
    EXPECT_EQ(ShowTaskDialog(TaskDialogFunction(), u"Upgrade dokončeno.", -1, -1), S_OK);
    std::vector<TBox> Boxes = Answerer.Boxes();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].ThroughAccessibility);
    EXPECT_EQ(Boxes[0].Class, u"#32770");
    EXPECT_EQ(Boxes[0].Title, Application->Title());
    EXPECT_EQ(Boxes[0].Text, u"Upgrade dokončeno.");
}

// The box ShowMessagePos shows is the one that the four facts of this system call for: the
// Windows version, the common controls' version, the visual style and the switch.
TEST_F(WindowsBoxes, ShowMessagePosShowsTheBoxTheFactsCallFor)
{
    for (bool Switch : {true, false}) {
        UseLatestCommonDialogs = Switch;
        TBoxFacts Facts = BoxFacts();
        SCOPED_TRACE(FactsText(Facts));
        EXPECT_EQ(Facts.Latest, Switch);
        TBoxAnswerer Answerer;
        ShowMessagePos(u"Upgrade dokončeno.", -1, -1);
        std::vector<TBox> Boxes = Answerer.Boxes();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Class,
                  String(reinterpret_cast<const char16_t*>(BoxClassFor(Facts).c_str())));
        EXPECT_EQ(Boxes[0].Text, u"Upgrade dokončeno.");
    }
}
