// Setup.exe as a desktop user meets it, beyond its ordinary runs: real key presses sent to its
// window from this process (SendInput to the foreground window), the session ended while each of
// its windows is up (wineboot --end-session), and a start whose design cannot be read.
#include "driver.h"
#include "prefix.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

namespace {

// Setup.cpp around the program's unit without its resources: the design cannot be read.
std::wstring NoDesignExe()
{
    return TestFile(NODESIGN_EXE, L"tests\\NoDesign.exe");
}

// Presses and releases a key on the keyboard; Extended: the keypad's Enter.
void PressKey(WORD Key, bool Extended)
{
    INPUT Keys[2] = {};
    for (INPUT& Input : Keys) {
        Input.type = INPUT_KEYBOARD;
        Input.ki.wVk = Key;
        Input.ki.wScan = WORD(MapVirtualKeyW(Key, MAPVK_VK_TO_VSC));
        Input.ki.dwFlags = Extended ? KEYEVENTF_EXTENDEDKEY : 0;
    }
    Keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, Keys, sizeof(INPUT));
}

// Makes Window the one that takes the keyboard, as the user's click on it would.
bool BringForward(HWND Window)
{
    for (int Try = 0; Try < 50; ++Try) {
        SetForegroundWindow(Window);
        if (GetForegroundWindow() == Window)
            return true;
        Sleep(100);
    }
    return false;
}

// Whether a process of that executable name runs in the prefix.
bool ProcessRuns(const std::wstring& Name)
{
    HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W Entry = {sizeof(Entry)};
    bool Found = false;
    for (BOOL More = Process32FirstW(Snapshot, &Entry); More && !Found;
         More = Process32NextW(Snapshot, &Entry))
        Found = _wcsicmp(Entry.szExeFile, Name.c_str()) == 0;
    CloseHandle(Snapshot);
    return Found;
}

// The session's end, as the user's logging off sends it to every window of the prefix.
void EndSession()
{
    STARTUPINFOW Startup = {sizeof(Startup)};
    PROCESS_INFORMATION Boot = {};
    std::wstring CommandLine = L"wineboot.exe --end-session";
    ASSERT_TRUE(CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &Startup, &Boot))
        << GetLastError();
    EXPECT_EQ(WaitForSingleObject(Boot.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(Boot.hThread);
    CloseHandle(Boot.hProcess);
}

class DesktopE2e : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string Refused = WhyNotTheRealFolders();
        if (!Refused.empty())
            GTEST_FAIL() << Refused;
        RemoveTree(Folder);
    }
    void TearDown() override { RemoveTree(Folder); }

    // The main window after a failed start, its error box answered.
    HWND MainWindowAfterFailure(TProgram& Program)
    {
        HWND Box = Program.WaitForWindow(WindowIs(L"#32770", L"Setup"));
        EXPECT_NE(Box, nullptr);
        if (!Box)
            return nullptr;
        EXPECT_TRUE(ShowsText(Box, InvalidFileName));
        EXPECT_TRUE(PressOk(Box));
        HWND Window = Program.WaitForWindow(MainWindow);
        EXPECT_TRUE(Program.WaitUntilGone(Box));
        return Window;
    }
};

} // namespace

// After a failed start the focused Setup is pressed by Enter, the keypad's Enter and Space.
TEST_F(DesktopE2e, EnterAndSpacePressTheFocusedButton)
{
    const struct
    {
        const char* Name;
        WORD Key;
        bool Extended;
    } Table[] = {
        {"Enter", VK_RETURN, false}, {"keypad Enter", VK_RETURN, true}, {"Space", VK_SPACE, false}};
    for (const auto& Case : Table) {
        SCOPED_TRACE(Case.Name);
        RemoveTree(Folder);
        TProgram Program(SetupExe());
        ASSERT_TRUE(Program.Started());
        HWND Window = MainWindowAfterFailure(Program);
        ASSERT_NE(Window, nullptr);
        ASSERT_TRUE(MakeMarkerFolder(false));
        ASSERT_TRUE(BringForward(Window));
        PressKey(Case.Key, Case.Extended);
        HWND Box = Program.WaitForWindow([](HWND W) { return ShowsText(W, Completed); }, 10000);
        ASSERT_NE(Box, nullptr) << "the key did not press Setup";
        const TExpectedBox Expected = ExpectedBox(SetupExe());
        EXPECT_EQ(ClassOf(Box), ClassOfBox(Expected)) << Expected.Why;
        EXPECT_TRUE(PressOk(Box));
        EXPECT_EQ(Program.WaitForExit(), 0);
        EXPECT_TRUE(Exists(Marker));
    }
}

// The focused Setup stays the window's default after a press: a failed press, then Enter again.
TEST_F(DesktopE2e, EnterPressesSetupAgainAfterAPress)
{
    TProgram Program(SetupExe());
    ASSERT_TRUE(Program.Started());
    HWND Window = MainWindowAfterFailure(Program);
    ASSERT_NE(Window, nullptr);
    ASSERT_TRUE(BringForward(Window));
    PressKey(VK_RETURN, false);
    HWND Error = Program.WaitForWindow(WindowIs(L"#32770", L"Setup"), 10000);
    ASSERT_NE(Error, nullptr) << "Enter did not press Setup";
    EXPECT_TRUE(ShowsText(Error, InvalidFileName));
    EXPECT_TRUE(PressOk(Error));
    EXPECT_TRUE(Program.WaitUntilGone(Error));

    ASSERT_TRUE(MakeMarkerFolder(false));
    ASSERT_TRUE(BringForward(Window));
    PressKey(VK_RETURN, false);
    HWND Box = Program.WaitForWindow([](HWND W) { return ShowsText(W, Completed); }, 10000);
    ASSERT_NE(Box, nullptr) << "Enter did not press Setup after its first press";
    const TExpectedBox Expected = ExpectedBox(SetupExe());
    EXPECT_EQ(ClassOf(Box), ClassOfBox(Expected)) << Expected.Why;
    EXPECT_TRUE(PressOk(Box));
    EXPECT_EQ(Program.WaitForExit(), 0);
    EXPECT_TRUE(Exists(Marker));
}

// The session ends while each of the program's windows is up: the program ends by itself, with
// no crash and nothing of it left: with 1, as a run that did not get through, before the step
// was done (the error box, the window after it), and with 76 once it was and only its message
// was still up.
TEST_F(DesktopE2e, TheSessionsEndEndsTheProgramWhateverIsUp)
{
    if (!UnderWine())
        GTEST_SKIP() << "only Wine's wineboot ends a session from a test";
    enum TWhile { CompletionBox, ErrorBox, MainWindowOnly };
    for (TWhile While : {CompletionBox, ErrorBox, MainWindowOnly}) {
        SCOPED_TRACE(While == CompletionBox ? "completion box"
                     : While == ErrorBox    ? "error box"
                                            : "main window only");
        RemoveTree(Folder);
        if (While == CompletionBox) {
            ASSERT_TRUE(MakeMarkerFolder(false));
        }
        TProgram Program(SetupExe());
        ASSERT_TRUE(Program.Started());
        HWND Up = nullptr;
        if (While == CompletionBox)
            Up = Program.WaitForWindow([](HWND W) { return ShowsText(W, Completed); });
        else if (While == ErrorBox)
            Up = Program.WaitForWindow(WindowIs(L"#32770", L"Setup"));
        else
            Up = MainWindowAfterFailure(Program);
        ASSERT_NE(Up, nullptr);

        EndSession();
        EXPECT_EQ(Program.WaitForExit(), While == CompletionBox ? 76 : 1) << "ended by itself";
        EXPECT_FALSE(Program.Running());
        EXPECT_FALSE(ProcessRuns(L"winedbg.exe")) << "a crash dialog came up";
        EXPECT_EQ(Exists(Marker), While == CompletionBox) << "the marker as the step left it";
    }
}

// A start that fails outside the creation handler (here: the design is not in the program) is
// reported in the error box under the application's title, and the process ends with a failure.
TEST_F(DesktopE2e, AFailedStartIsReportedAndEndsWithAFailure)
{
    TProgram Program(NoDesignExe());
    ASSERT_TRUE(Program.Started());
    HWND Box = Program.WaitForWindow(WindowIs(L"#32770"));
    ASSERT_NE(Box, nullptr) << "no report came";
    EXPECT_EQ(TitleOf(Box), L"Nodesign");
    EXPECT_TRUE(ShowsText(Box, L"Resource TFORM1 not found.")) << Narrow(TitleOf(Box));
    EXPECT_TRUE(ShowsIcon(Box));
    EXPECT_TRUE(PressOk(Box));
    EXPECT_EQ(Program.WaitForExit(), 1);
    EXPECT_FALSE(Exists(Folder));
}
