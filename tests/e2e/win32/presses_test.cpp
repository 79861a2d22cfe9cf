// Setup.exe after a failed start, its folder then made, given many presses of Enter at once: the
// first runs the step, which asks the application to end. Each one after it, whether it reaches
// the window while the completion box is up or after the box was answered, must not run the step
// again: one completion box, the marker created once, the end with exit code 0.
#include "driver.h"
#include "prefix.h"
#include "real_folders.h"
#include "win32/accessible.h"
#include "win32/boxreader.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <atomic>

namespace {

class Presses : public TRealFoldersTest
{
};

// The window's focused button, which Enter presses.
HWND FocusedButtonOf(HWND Window)
{
    for (const TChild& Child : ChildrenOf(Window, L"Button"))
        if (Child.Text == L"Setup")
            return Child.Handle;
    return nullptr;
}

// The main window and its button Setup once Program, started without the marker's folder, has
// shown the error box of its failed start and that box was answered; no button where any of it
// did not come.
struct TWindowAndButton
{
    HWND Window = nullptr, Button = nullptr;
};
TWindowAndButton WindowAfterAFailedStart(TProgram& Program)
{
    if (!Program.Started())
        return {};
    HWND Error = Program.WaitForWindow(WindowIs(L"#32770", L"Setup"));
    if (!Error || !PressOk(Error))
        return {};
    HWND Window = Program.WaitForWindow(MainWindow);
    if (!Window || !Program.WaitUntilGone(Error))
        return {};
    return {Window, FocusedButtonOf(Window)};
}

// Posts Enter, pressed and released, to a button 1 ms apart, until told to stop or 400 were sent.
struct TKeys
{
    HWND Button;
    std::atomic<bool> Stop = false;

    static DWORD WINAPI Send(void* Parameter)
    {
        auto& Keys = *static_cast<TKeys*>(Parameter);
        for (int Key = 0; Key < 400 && !Keys.Stop && IsWindow(Keys.Button); ++Key) {
            PostMessageW(Keys.Button, WM_KEYDOWN, VK_RETURN, 0x001C0001);
            PostMessageW(Keys.Button, WM_KEYUP, VK_RETURN, 0xC01C0001);
            Sleep(1);
        }
        return 0;
    }
};

} // namespace

// The keys come through the window's queue (posted, as automation tools and remote input send
// them), 1 ms apart, until the program has ended or 400 were sent.
TEST_F(Presses, KeysQueuedAfterTheStepAskedToEndRunNothing)
{
    for (int Round = 0; Round < 3; ++Round) {
        SCOPED_TRACE("round " + std::to_string(Round));
        RemoveTree(Folder);
        TProgram Program(SetupExe());
        const auto [Window, Button] = WindowAfterAFailedStart(Program);
        ASSERT_NE(Button, nullptr) << "no window with its button after the failed start";
        ASSERT_TRUE(MakeMarkerFolder(false));

        TKeys Keys{Button};
        HANDLE Sender = CreateThread(nullptr, 0, TKeys::Send, &Keys, 0, nullptr);
        ASSERT_NE(Sender, nullptr);
        // Every completion box that comes is answered, until the program ends.
        int Boxes = 0;
        long ExitCode = -1;
        for (int Wait = 0; Wait < 20 && ExitCode < 0; ++Wait) {
            HWND Box = Program.WaitForWindow([](HWND W) { return ShowsText(W, Completed); }, 1000);
            if (Box && PressOk(Box)) {
                ++Boxes;
                Program.WaitUntilGone(Box);
            }
            if (!Program.Running())
                ExitCode = Program.WaitForExit();
        }
        Keys.Stop = true;
        WaitForSingleObject(Sender, INFINITE);
        CloseHandle(Sender);
        EXPECT_EQ(Boxes, 1) << "the step ran once";
        EXPECT_EQ(ExitCode, 0);
        EXPECT_TRUE(Exists(Marker)) << "created once, never deleted";
    }
}

// Behind the completion box that a press of Setup brought, the button is unavailable, to the
// window manager and to accessibility; a BM_CLICK posted to it then (what Windows' button proxy
// sends for its default action, and automation tools send) runs nothing: one completion box,
// the marker created once, the end with exit code 0.
TEST_F(Presses, AButtonPressedBehindTheBoxRunsNothing)
{
    TProgram Program(SetupExe());
    const auto [Window, Button] = WindowAfterAFailedStart(Program);
    ASSERT_NE(Button, nullptr) << "no window with its button after the failed start";
    ASSERT_TRUE(MakeMarkerFolder(false));
    ASSERT_TRUE(PressButton(Window, L"Setup"));
    auto IsCompletion = [](HWND W) { return ShowsText(W, Completed); };
    HWND Box = Program.WaitForWindow(IsCompletion);
    ASSERT_NE(Box, nullptr);
    ASSERT_TRUE(Exists(Marker));

    EXPECT_FALSE(IsWindowEnabled(Button)) << "the button is enabled behind the box";
    long State = -1;
    for (const TAccessible& Element : AccessibleElements(Window))
        if (Element.Role == ROLE_SYSTEM_PUSHBUTTON && Element.Name == L"Setup")
            State = Element.State;
    ASSERT_NE(State, -1) << "no button Setup through accessibility";
    EXPECT_TRUE(State & STATE_SYSTEM_UNAVAILABLE) << "accessibility says it is available";

    ASSERT_TRUE(PostMessageW(Button, BM_CLICK, 0, 0));
    Sleep(2000); // a step run by it would have deleted the marker and shown a second box
    int Boxes = 0;
    for (HWND Shown : Program.Windows())
        Boxes += IsCompletion(Shown) ? 1 : 0;
    EXPECT_EQ(Boxes, 1) << "the step ran again";
    EXPECT_TRUE(Exists(Marker)) << "the step ran again: the marker is gone";

    while (HWND Next = Program.WaitForWindow(IsCompletion, 1000)) {
        ASSERT_TRUE(PressOk(Next));
        Program.WaitUntilGone(Next);
    }
    EXPECT_EQ(Program.WaitForExit(), 0);
    EXPECT_TRUE(Exists(Marker));
}
