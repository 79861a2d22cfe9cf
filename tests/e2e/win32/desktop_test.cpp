// Setup.exe as a desktop user meets it, beyond its ordinary runs: real key presses sent to its
// window from this process (SendInput to the foreground window), the session ended while each of
// its windows is up (wineboot --end-session), and a start whose design cannot be read.
#include "driver.h"
#include "prefix.h"
#include "real_folders.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

BOOL CALLBACK TakeLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD Found, LONG_PTR Into)
{
    *reinterpret_cast<WORD*>(Into) = Found ? Found : 0xFFFF;
    return FALSE;
}

// The language of the design's resource in the executable at Path (0xFFFF for the neutral
// language); 0 when it has none.
WORD DesignLanguage(const std::wstring& Path)
{
    HMODULE Image = LoadLibraryExW(Path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!Image)
        return 0;
    WORD Language = 0;
    EnumResourceLanguagesW(Image, MAKEINTRESOURCEW(10) /* RT_RCDATA */, L"TFORM1", TakeLanguage,
                           reinterpret_cast<LONG_PTR>(&Language));
    FreeLibrary(Image);
    return Language;
}

// Setup.exe whose design cannot be read: a copy of it, named NoDesign.exe, in a folder of the
// test's own, whose design's resource is renamed in its resource directory (the one resource of
// its type, so the directory stays sorted); empty when it cannot be made. (Made by the test, so
// that no program of the kit shows a box when an administrator starts it.)
std::wstring NoDesignExe(const TTempDir& Dir)
{
    const fs::path Copy = Dir.Path() / L"NoDesign.exe";
    if (!DesignLanguage(SetupExe()))
        return L"";
    std::string Image = ReadFile(fs::path(SetupExe()));
    // The name as the directory holds it: its length, then its letters in UTF-16.
    const std::string Name("\x06\0T\0F\0O\0R\0M\0\x31\0", 14);
    size_t At = Image.find(Name);
    if (At == std::string::npos || Image.find(Name, At + 1) != std::string::npos)
        return L"";
    Image[At + 2] = 'X';
    WriteFile(Copy, Image);
    return DesignLanguage(Copy.wstring()) ? L"" : Copy.wstring();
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

class DesktopE2e : public TRealFoldersTest
{
protected:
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

// Clicks the close box of Window's caption with the mouse, where the window itself says it is.
bool ClickCloseBox(HWND Window)
{
    RECT Bounds;
    GetWindowRect(Window, &Bounds);
    for (int Y = Bounds.top; Y < Bounds.top + 40 && Y < Bounds.bottom; Y += 2)
        for (int X = Bounds.right - 1; X > Bounds.left && X > Bounds.right - 80; X -= 2) {
            if (SendMessageW(Window, WM_NCHITTEST, 0, MAKELPARAM(X, Y)) != HTCLOSE)
                continue;
            SetCursorPos(X, Y);
            INPUT Clicks[2] = {};
            for (INPUT& Input : Clicks)
                Input.type = INPUT_MOUSE;
            Clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
            Clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
            return SendInput(2, Clicks, sizeof(INPUT)) == 2;
        }
    return false;
}

// Each way a user ends a box without its OK: Escape, Enter, the close box, and WM_CLOSE (as the
// taskbar's Close sends it). The program's own box ends each way as the system's message box
// (here its error box at a failed start) does, and the program goes on as after OK.
TEST_F(DesktopE2e, TheOwnBoxEndsEveryWayTheSystemsBoxEnds)
{
    if (ExpectedBox(SetupExe()).TaskDialog)
        GTEST_SKIP() << "the completion comes in the task dialog here, not in the own box";
    enum TWay { Escape, Enter, CloseBox, CloseMessage };
    const std::pair<TWay, const char*> Ways[] = {{Escape, "Escape"},
                                                 {Enter, "Enter"},
                                                 {CloseBox, "the close box"},
                                                 {CloseMessage, "WM_CLOSE"}};
    for (bool Own : {false, true})
        for (const auto& [Way, Name] : Ways) {
            SCOPED_TRACE(std::string(Own ? "the own box, " : "the system's box, ") + Name);
            RemoveTree(Folder);
            if (Own) {
                ASSERT_TRUE(MakeMarkerFolder(false));
            }
            TProgram Program(SetupExe());
            ASSERT_TRUE(Program.Started());
            HWND Box = Program.WaitForWindow(WindowIs(Own ? L"TMessageForm" : L"#32770", L"Setup"));
            ASSERT_NE(Box, nullptr) << "no box came";
            EXPECT_TRUE(ShowsText(Box, Own ? Completed : InvalidFileName));
            if (Way == CloseMessage) {
                PostMessageW(Box, WM_CLOSE, 0, 0);
            } else {
                ASSERT_TRUE(BringForward(Box));
                if (Way == CloseBox) {
                    ASSERT_TRUE(ClickCloseBox(Box)) << "no close box";
                } else {
                    PressKey(Way == Escape ? VK_ESCAPE : VK_RETURN, false);
                }
            }
            EXPECT_TRUE(Program.WaitUntilGone(Box, 5000)) << "the box stayed";
            if (Own) {
                EXPECT_EQ(Program.WaitForExit(5000), 0);
                EXPECT_TRUE(Exists(Marker));
            } else {
                HWND Window = Program.WaitForWindow(MainWindow, 5000);
                ASSERT_NE(Window, nullptr) << "the window did not come after the box";
                AskToClose(Window);
                EXPECT_EQ(Program.WaitForExit(), 3);
            }
        }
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
    TTempDir Dir;
    const std::wstring NoDesign = NoDesignExe(Dir);
    ASSERT_NE(NoDesign, L"") << "Setup.exe without its design cannot be made";
    TProgram Program(NoDesign);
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
