// Both boxes that the completion message can come in, whichever one this system picks.
#include "boxes.h"
#include "framework/dialogs.h"
#include "framework/forms.h"
#include "framework/win32/dialogs.h"
#include "win32/boxes_win32.h"
#include "win32/facts.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

class WindowsBoxes : public ::testing::Test
{
protected:
    void SetUp() override { Application->Initialize(); }
    void TearDown() override
    {
        UseLatestCommonDialogs = true;
        TaskDialogsAsWindowsDrawsThem = false;
    }

    static RECT WorkArea()
    {
        RECT Work;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
        return Work;
    }
};

} // namespace

TEST_F(WindowsBoxes, TheSwitchTurnsTheTaskDialogOff)
{
    UseLatestCommonDialogs = false;
    EXPECT_FALSE(TaskDialogsAvailable());
}

TEST_F(WindowsBoxes, TheTaskDialogSaysTheTextWithOneOkAndNoIcon)
{
    TBoxAnswerer Answerer;
    ShowTaskDialog(u"Upgrade dokončeno.", -1, -1);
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

// Windows draws the task dialog's texts and buttons in one window of its own: the answerer reads
// them through accessibility and presses OK with the task dialog's message. Wine draws them as
// child windows, so the answerer is told to take that way here.
TEST_F(WindowsBoxes, TheTaskDialogIsAnsweredAsWindowsDrawsIt)
{
    TaskDialogsAsWindowsDrawsThem = true;
    TBoxAnswerer Answerer;
    ShowTaskDialog(u"Upgrade dokončeno.", -1, -1);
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
        TBoxFacts Facts = ReadBoxFacts();
        Facts.Switch = Switch;
        SCOPED_TRACE(Describe(Facts));
        UseLatestCommonDialogs = Switch;
        EXPECT_EQ(TaskDialogsAvailable(), CallsForTaskDialog(Facts));
        TBoxAnswerer Answerer;
        ShowMessagePos(u"Upgrade dokončeno.", -1, -1);
        std::vector<TBox> Boxes = Answerer.Boxes();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Class,
                  String(reinterpret_cast<const char16_t*>(BoxClassFor(Facts).c_str())));
        EXPECT_EQ(Boxes[0].Text, u"Upgrade dokončeno.");
    }
}
