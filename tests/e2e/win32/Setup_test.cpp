// Setup.exe as the user meets it: run in this test's own Wine prefix or, from the test kit, on
// the machine itself; its windows read and its buttons pressed from outside.
#include "driver.h"
#include "prefix.h"
#include "win32/boxes_win32.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::wstring Copies = L"C:\\setup-e2e";

bool IsFolder(const std::wstring& Path)
{
    DWORD Attributes = GetFileAttributesW(Path.c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The size of the file at Path; -1 when there is no file.
long long SizeOf(const std::wstring& Path)
{
    WIN32_FILE_ATTRIBUTE_DATA Data;
    if (!GetFileAttributesExW(Path.c_str(), GetFileExInfoStandard, &Data) ||
        (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    return (static_cast<long long>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
}

std::string ContentOf(const std::wstring& Path)
{
    HANDLE File = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return "(none)";
    char Buffer[256];
    DWORD Read = 0;
    ReadFile(File, Buffer, sizeof(Buffer), &Read, nullptr);
    CloseHandle(File);
    return std::string(Buffer, Read);
}

// What a window shows, for the messages of failed checks.
std::string Describe(HWND Window)
{
    if (!Window)
        return "(no window)";
    std::string Text = Narrow(ClassOf(Window) + L" \"" + TitleOf(Window) + L"\":");
    for (const TChild& Child : ChildrenOf(Window))
        if (Child.Visible)
            Text += Narrow(L" " + Child.Class + L" \"" + Child.Text + L"\"");
    return Text;
}

std::string Describe(const std::vector<HWND>& Windows)
{
    std::string Text;
    for (HWND Window : Windows)
        Text += Describe(Window) + "\n";
    return Text;
}

HWND WindowShowing(const TProgram& Program, const std::wstring& Text)
{
    for (HWND Window : Program.Windows())
        if (ShowsText(Window, Text))
            return Window;
    return nullptr;
}

// The box the system calls for: the framework's own box under Wine 8, whose common controls
// report version 5.81 (the side-by-side ones the manifest asks for too), the task dialog on
// Windows 7 to 11 with the visual style on.
void ExpectCompletionBox(HWND Box, const std::wstring& Title, const TBoxFacts& Facts)
{
    EXPECT_EQ(ClassOf(Box), BoxClassFor(Facts)) << FactsText(Facts);
    EXPECT_EQ(TitleOf(Box), Title);
    EXPECT_TRUE(ShowsText(Box, Completed)) << Describe(Box);
    EXPECT_EQ(ButtonsOf(Box), std::vector<std::wstring>{L"OK"}) << Describe(Box);
    EXPECT_FALSE(ShowsIcon(Box)) << Describe(Box);
    RECT Work, Bounds;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    GetWindowRect(Box, &Bounds);
    EXPECT_NEAR((Bounds.left + Bounds.right) / 2, (Work.left + Work.right) / 2, 3);
    EXPECT_NEAR((Bounds.top + Bounds.bottom) / 2, (Work.top + Work.bottom) / 2, 3);
}

class SetupE2e : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string Refused = WhyNotTheRealFolders();
        if (!Refused.empty())
            GTEST_FAIL() << Refused;
        RemoveTree(Folder);
        RemoveTree(Copies);
        ASSERT_FALSE(Exists(Folder));
    }

    void TearDown() override
    {
        for (auto& Program : Programs)
            Program->Kill();
        Programs.clear();
        RemoveTree(Folder);
        RemoveTree(Copies);
    }

    TProgram& Start(const std::wstring& Executable, int ShowCommand = -1)
    {
        Started = Executable;
        Programs.push_back(std::make_unique<TProgram>(Executable, ShowCommand));
        TProgram& Program = *Programs.back();
        EXPECT_TRUE(Program.Started()) << "CreateProcessW: " << GetLastError();
        return Program;
    }

    TProgram& Start() { return Start(SetupExe()); }

    // A copy of Setup.exe named Name, in a folder of the prefix.
    std::wstring CopyNamed(const std::wstring& Name)
    {
        CreateDirectoryW(Copies.c_str(), nullptr);
        std::wstring Copy = Copies + L"\\" + Name;
        EXPECT_TRUE(CopyFileW(SetupExe().c_str(), Copy.c_str(), FALSE)) << GetLastError();
        return Copy;
    }

    // The completion box as the only window: the layer's own box, its title, text, one OK, no
    // icon, centred in the work area. Pressing OK must end the process with 0 and leave no
    // window.
    void ExpectCompletion(TProgram& Program, const std::wstring& Title)
    {
        HWND Box = Program.WaitForWindow(AnyWindow);
        ASSERT_NE(Box, nullptr) << "no window came";
        // A second window would show up along with the box.
        std::vector<HWND> Windows = Program.Windows();
        ASSERT_EQ(Windows.size(), 1u) << Describe(Windows);
        ExpectCompletionBox(Box, Title, FactsOfProgramNamed(Started, Copies));
        // Shown at start-up, before the window: it belongs to the application's hidden window.
        HWND Owner = GetWindow(Box, GW_OWNER);
        EXPECT_EQ(ClassOf(Owner), L"TApplication");
        EXPECT_FALSE(IsWindowVisible(Owner));
        ASSERT_TRUE(PressButton(Box, L"OK"));
        EXPECT_EQ(Program.WaitForExit(), 0);
        EXPECT_TRUE(Program.Windows().empty());
    }

    // The error box first, with its text, a stop icon and one OK, and no completion message;
    // after OK the main window stays with its one button. Returns the main window.
    HWND ExpectFailure(TProgram& Program, const std::wstring& Text,
                       const std::wstring& Title = L"Setup")
    {
        HWND Box = Program.WaitForWindow(AnyWindow);
        EXPECT_NE(Box, nullptr) << "no window came";
        if (!Box)
            return nullptr;
        EXPECT_EQ(ClassOf(Box), L"#32770");
        EXPECT_EQ(TitleOf(Box), Title);
        EXPECT_EQ(ClassOf(GetWindow(Box, GW_OWNER)), L"TApplication");
        EXPECT_TRUE(ShowsText(Box, Text)) << Describe(Box);
        EXPECT_TRUE(ShowsIcon(Box)) << Describe(Box);
        EXPECT_EQ(ButtonsOf(Box), std::vector<std::wstring>{L"OK"}) << Describe(Box);
        EXPECT_EQ(WindowShowing(Program, Completed), nullptr);
        EXPECT_TRUE(PressButton(Box, L"OK"));
        HWND Window = Program.WaitForWindow(MainWindow);
        EXPECT_NE(Window, nullptr) << Describe(Program.Windows());
        if (!Window)
            return nullptr;
        EXPECT_TRUE(Program.WaitUntilGone(Box));
        EXPECT_EQ(ButtonsOf(Window), std::vector<std::wstring>{L"Setup"}) << Describe(Window);
        EXPECT_EQ(WindowShowing(Program, Completed), nullptr);
        // The window itself owns the taskbar button: no owner, and an application window.
        EXPECT_EQ(GetWindow(Window, GW_OWNER), nullptr);
        EXPECT_TRUE(GetWindowLongW(Window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
        return Window;
    }

    std::vector<std::unique_ptr<TProgram>> Programs;
    std::wstring Started; // the executable last started
};

} // namespace

TEST_F(SetupE2e, CreatesAbsentMarker)
{
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    ExpectCompletion(Start(), L"Setup");
    EXPECT_EQ(SizeOf(Marker), 0);
}

TEST_F(SetupE2e, DeletesPresentMarkerAndKeepsFolder)
{
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    ASSERT_TRUE(MakeFile(Marker));
    ExpectCompletion(Start(), L"Setup");
    EXPECT_FALSE(Exists(Marker));
    EXPECT_TRUE(IsFolder(Folder));
}

TEST_F(SetupE2e, TwoRunsLeaveMarkerAsBefore)
{
    for (bool Present : {false, true}) {
        SCOPED_TRACE(Present ? "marker present" : "marker absent");
        ASSERT_TRUE(MakeMarkerFolder(Present));
        ExpectCompletion(Start(), L"Setup");
        ExpectCompletion(Start(), L"Setup");
        EXPECT_EQ(Exists(Marker), Present);
    }
}

// A step that fails: its error box, then the window, again on each press of Setup, until the
// window is closed; what was at the marker's path stays as it was, and the process ends with the
// failure's own code (the README's exit codes), never with the 0 of a completed step.
struct TFailure
{
    const char* Name;
    std::function<void()> Prepare;
    std::wstring Text;
    std::function<void()> CheckAfter;
    long ExitCode;
};

void PrintTo(const TFailure& Failure, std::ostream* Out)
{
    *Out << Failure.Name;
}

class FailedStep : public SetupE2e, public ::testing::WithParamInterface<TFailure>
{
protected:
    static HANDLE Held;

    void TearDown() override
    {
        Release();
        SetupE2e::TearDown();
    }

public:
    static void Release()
    {
        if (Held != INVALID_HANDLE_VALUE)
            CloseHandle(Held);
        Held = INVALID_HANDLE_VALUE;
    }
    static void Hold(const std::wstring& Path)
    {
        Held = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(Held, INVALID_HANDLE_VALUE);
    }
};

HANDLE FailedStep::Held = INVALID_HANDLE_VALUE;

TEST_P(FailedStep, ReportsKeepsWindowAndChangesNothing)
{
    const TFailure& Failure = GetParam();
    Failure.Prepare();
    if (HasFatalFailure())
        return;
    TProgram& Program = Start();
    HWND Window = ExpectFailure(Program, Failure.Text);
    ASSERT_NE(Window, nullptr);
    Failure.CheckAfter();

    // Once more: the same box, and the window stays.
    ASSERT_TRUE(PressButton(Window, L"Setup"));
    HWND Box = Program.WaitForWindow(WindowIs(L"#32770", L"Setup"));
    ASSERT_NE(Box, nullptr) << Describe(Program.Windows());
    EXPECT_EQ(GetWindow(Box, GW_OWNER), Window) << "the box belongs to the window pressed";
    EXPECT_FALSE(IsWindowEnabled(Window));
    EXPECT_TRUE(ShowsText(Box, Failure.Text)) << Describe(Box);
    EXPECT_TRUE(ShowsIcon(Box));
    EXPECT_EQ(ButtonsOf(Box), std::vector<std::wstring>{L"OK"});
    ASSERT_TRUE(PressButton(Box, L"OK"));
    ASSERT_TRUE(Program.WaitUntilGone(Box));
    EXPECT_EQ(Program.Windows(), std::vector<HWND>{Window}) << Describe(Program.Windows());
    EXPECT_EQ(WindowShowing(Program, Completed), nullptr);
    Failure.CheckAfter();

    AskToClose(Window);
    EXPECT_EQ(Program.WaitForExit(), Failure.ExitCode);
    Release();
    Failure.CheckAfter();
}

const std::wstring Inside = Marker + L"\\inside.txt";

INSTANTIATE_TEST_SUITE_P(
    SetupE2e, FailedStep,
    ::testing::Values(TFailure{"FolderMissing", [] {}, L"Invalid filename.",
                               [] { EXPECT_FALSE(Exists(Folder)); }, 3},
                      TFailure{"DirectoryAtMarker",
                               [] {
                                   ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
                                   ASSERT_TRUE(CreateDirectoryW(Marker.c_str(), nullptr));
                                   ASSERT_TRUE(MakeFile(Inside, "kept"));
                               },
                               L"File access denied.",
                               [] {
                                   EXPECT_TRUE(IsFolder(Marker));
                                   EXPECT_EQ(ContentOf(Inside), "kept");
                               },
                               5},
                      TFailure{"ReadOnlyMarker",
                               [] {
                                   ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
                                   ASSERT_TRUE(MakeFile(Marker));
                                   ASSERT_TRUE(
                                       SetFileAttributesW(Marker.c_str(), FILE_ATTRIBUTE_READONLY));
                               },
                               L"File access denied.", [] { EXPECT_EQ(SizeOf(Marker), 0); }, 5},
                      TFailure{"MarkerInUse",
                               [] {
                                   ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
                                   ASSERT_TRUE(MakeFile(Marker));
                                   FailedStep::Hold(Marker);
                               },
                               L"I/O error 32.", [] { EXPECT_EQ(SizeOf(Marker), 0); }, 32}),
    [](const ::testing::TestParamInfo<TFailure>& Info) { return std::string(Info.param.Name); });

// The exit code is the last failure's: a press that fails otherwise than the start did ends the
// process with the new failure's code; one that completes ends it with 0.
TEST_F(SetupE2e, TheExitCodeIsTheLastFailuresUntilAPressCompletes)
{
    for (bool Completes : {false, true}) {
        SCOPED_TRACE(Completes ? "completed at last" : "failed otherwise");
        RemoveTree(Folder);
        TProgram& Program = Start();
        HWND Window = ExpectFailure(Program, L"Invalid filename.");
        ASSERT_NE(Window, nullptr);
        ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(Marker.c_str(), nullptr));
        ASSERT_TRUE(PressButton(Window, L"Setup"));
        HWND Box = Program.WaitForWindow(WindowIs(L"#32770", L"Setup"));
        ASSERT_NE(Box, nullptr) << Describe(Program.Windows());
        EXPECT_TRUE(ShowsText(Box, L"File access denied.")) << Describe(Box);
        ASSERT_TRUE(PressButton(Box, L"OK"));
        ASSERT_TRUE(Program.WaitUntilGone(Box));
        if (!Completes) {
            AskToClose(Window);
            EXPECT_EQ(Program.WaitForExit(), 5);
            continue;
        }
        ASSERT_TRUE(RemoveDirectoryW(Marker.c_str()));
        ASSERT_TRUE(PressButton(Window, L"Setup"));
        Box = Program.WaitForWindow([](HWND W) { return ShowsText(W, Completed); });
        ASSERT_NE(Box, nullptr) << Describe(Program.Windows());
        ASSERT_TRUE(PressButton(Box, L"OK"));
        EXPECT_EQ(Program.WaitForExit(), 0);
        EXPECT_EQ(SizeOf(Marker), 0);
    }
}

// The box's title is the executable's name up to its first full stop, capitalised.
struct TRenamed
{
    const char* Case;
    std::wstring FileName, Title;
};

void PrintTo(const TRenamed& Renamed, std::ostream* Out)
{
    *Out << Narrow(Renamed.FileName);
}

class RenamedSetup : public SetupE2e, public ::testing::WithParamInterface<TRenamed>
{
};

TEST_P(RenamedSetup, TitlesTheBoxAfterItsName)
{
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    ExpectCompletion(Start(CopyNamed(GetParam().FileName)), GetParam().Title);
    EXPECT_EQ(SizeOf(Marker), 0);
}

INSTANTIATE_TEST_SUITE_P(SetupE2e, RenamedSetup,
                         ::testing::Values(TRenamed{"UpperCase", L"SETUP.EXE", L"Setup"},
                                           TRenamed{"TwoStops", L"tool.new.exe", L"tool"}),
                         [](const ::testing::TestParamInfo<TRenamed>& Info) {
                             return std::string(Info.param.Case);
                         });

// A registry value set for a test and put back as it was afterwards.
class TRegistryValue
{
public:
    TRegistryValue(const std::wstring& Key, const std::wstring& Name) : FKey(Key), FName(Name)
    {
        HKEY Handle;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_READ, &Handle) == ERROR_SUCCESS) {
            DWORD Size = sizeof(FOld);
            FHadKey = true;
            FHadValue = RegQueryValueExW(Handle, Name.c_str(), nullptr, &FOldType, FOld, &Size) ==
                        ERROR_SUCCESS;
            FOldSize = Size;
            RegCloseKey(Handle);
        }
    }
    ~TRegistryValue()
    {
        if (!FHadKey) {
            RegDeleteTreeW(HKEY_CURRENT_USER, FKey.c_str());
            RegDeleteKeyW(HKEY_CURRENT_USER, FKey.c_str());
        } else if (FHadValue) {
            RegSetKeyValueW(HKEY_CURRENT_USER, FKey.c_str(), FName.c_str(), FOldType, FOld,
                            FOldSize);
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, FKey.c_str(), FName.c_str());
        }
    }
    bool Set(DWORD Type, const void* Data, DWORD Size)
    {
        HKEY Handle;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, FKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &Handle, nullptr) != ERROR_SUCCESS)
            return false;
        bool Done = RegSetValueExW(Handle, FName.c_str(), 0, Type, static_cast<const BYTE*>(Data),
                                   Size) == ERROR_SUCCESS;
        RegCloseKey(Handle);
        return Done;
    }
    bool Set(const std::wstring& Text)
    {
        return Set(REG_SZ, Text.c_str(), DWORD((Text.size() + 1) * sizeof(wchar_t)));
    }
    bool Set(DWORD Number) { return Set(REG_DWORD, &Number, sizeof(Number)); }

private:
    std::wstring FKey, FName;
    bool FHadKey = false, FHadValue = false;
    DWORD FOldType = 0, FOldSize = 0;
    BYTE FOld[1024];
};

// Setup pressed once the folder is there, after a failed start: the completion box, with the
// window behind it disabled while it is up; the same whatever the system reports about its
// version and visual style.
struct TSystem
{
    const char* Name;
    std::wstring FileName, Title, Key, Value, Data;
    // On Windows itself: a key that only Wine reads is not written, and the case runs without
    // it; a setting of the user's own is left alone, and the case is skipped.
    enum { NotWrittenOnWindows, SkippedOnWindows } OnWindows = NotWrittenOnWindows;
};

void PrintTo(const TSystem& System, std::ostream* Out)
{
    *Out << System.Name;
}

class SetupAfterFailure : public SetupE2e, public ::testing::WithParamInterface<TSystem>
{
};

TEST_P(SetupAfterFailure, CompletesOnceFolderExists)
{
    const TSystem& System = GetParam();
    if (System.OnWindows == TSystem::SkippedOnWindows && !UnderWine())
        GTEST_SKIP() << "changes " << Narrow(System.Key + L"\\" + System.Value)
                     << ", which is the user's own setting on Windows and is left alone there";
    std::unique_ptr<TRegistryValue> Setting;
    if (!System.Key.empty() && UnderWine()) {
        Setting = std::make_unique<TRegistryValue>(System.Key, System.Value);
        ASSERT_TRUE(Setting->Set(System.Data));
    }
    TProgram& Program = Start(CopyNamed(System.FileName));
    HWND Window = ExpectFailure(Program, L"Invalid filename.", System.Title);
    ASSERT_NE(Window, nullptr);
    EXPECT_FALSE(Exists(Folder));
    EXPECT_TRUE(IsWindowEnabled(Window));

    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    ASSERT_TRUE(PressButton(Window, L"Setup"));
    HWND Box = Program.WaitForWindow([](HWND W) { return ShowsText(W, Completed); });
    ASSERT_NE(Box, nullptr) << Describe(Program.Windows());
    ExpectCompletionBox(Box, System.Title, FactsOfProgramNamed(System.FileName, Copies));
    EXPECT_EQ(GetWindow(Box, GW_OWNER), Window) << "the box belongs to the window pressed";
    EXPECT_FALSE(IsWindowEnabled(Window));
    ASSERT_TRUE(PressButton(Box, L"OK"));
    EXPECT_EQ(Program.WaitForExit(), 0);
    EXPECT_EQ(SizeOf(Marker), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SetupE2e, SetupAfterFailure,
    ::testing::Values(TSystem{"AsInstalled", L"Setup.exe", L"Setup", L"", L"", L""},
                      TSystem{"WindowsXp", L"XpSetup.exe", L"Xpsetup",
                              L"Software\\Wine\\AppDefaults\\XpSetup.exe", L"Version", L"winxp"},
                      TSystem{"NoVisualStyle", L"Setup.exe", L"Setup",
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager",
                              L"ThemeActive", L"0", TSystem::SkippedOnWindows}),
    [](const ::testing::TestParamInfo<TSystem>& Info) { return std::string(Info.param.Name); });

// The show command the program is started with, taken by its window.
struct TShow
{
    const char* Name;
    int Command;
    BOOL(WINAPI* Is)(HWND);
};

void PrintTo(const TShow& Show, std::ostream* Out)
{
    *Out << Show.Name;
}

class ShownAs : public SetupE2e, public ::testing::WithParamInterface<TShow>
{
};

TEST_P(ShownAs, StartupShowCommand)
{
    TProgram& Program = Start(SetupExe(), GetParam().Command);
    HWND Window = ExpectFailure(Program, L"Invalid filename.");
    ASSERT_NE(Window, nullptr);
    EXPECT_TRUE(GetParam().Is(Window));
    AskToClose(Window);
    EXPECT_EQ(Program.WaitForExit(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    SetupE2e, ShownAs,
    ::testing::Values(TShow{"Maximized", SW_SHOWMAXIMIZED, IsZoomed},
                      TShow{"MinimizedNotActive", SW_SHOWMINNOACTIVE, IsIconic}),
    [](const ::testing::TestParamInfo<TShow>& Info) { return std::string(Info.param.Name); });

// The window's design at the resolution the system reports.
struct TBounds
{
    int X, Y, Width, Height;
};

struct TDesign
{
    const char* Name;
    DWORD Dpi;
    SIZE Client;
    TBounds Button;
};

void PrintTo(const TDesign& Design, std::ostream* Out)
{
    *Out << Design.Dpi << " dpi";
}

class Design : public SetupE2e, public ::testing::WithParamInterface<TDesign>
{
};

TEST_P(Design, ClientAreaAndButton)
{
    const TDesign& Expected = GetParam();
    // Under Wine the resolution is set for the test; Windows takes a new one only at the next
    // sign-in, so there the row of the resolution the system has is checked, and the user's
    // setting is left alone.
    std::unique_ptr<TRegistryValue> LogPixels;
    if (UnderWine()) {
        LogPixels = std::make_unique<TRegistryValue>(L"Control Panel\\Desktop", L"LogPixels");
        ASSERT_TRUE(LogPixels->Set(Expected.Dpi));
    } else {
        HDC Screen = GetDC(nullptr);
        int SystemDpi = GetDeviceCaps(Screen, LOGPIXELSY);
        ReleaseDC(nullptr, Screen);
        if (DWORD(SystemDpi) != Expected.Dpi)
            GTEST_SKIP() << "the system runs at " << SystemDpi << " dpi, not " << Expected.Dpi
                         << "; Windows changes its resolution only at sign-in";
    }
    TProgram& Program = Start();
    HWND Window = ExpectFailure(Program, L"Invalid filename.");
    ASSERT_NE(Window, nullptr);
    SIZE Client = ClientSize(Window);
    EXPECT_EQ(Client.cx, Expected.Client.cx);
    EXPECT_EQ(Client.cy, Expected.Client.cy);
    std::vector<TChild> Buttons = ChildrenOf(Window, L"Button");
    ASSERT_EQ(Buttons.size(), 1u);
    const RECT& R = Buttons[0].Rect;
    EXPECT_EQ(R.left, Expected.Button.X);
    EXPECT_EQ(R.top, Expected.Button.Y);
    EXPECT_EQ(R.right - R.left, Expected.Button.Width);
    EXPECT_EQ(R.bottom - R.top, Expected.Button.Height);
    AskToClose(Window);
    EXPECT_EQ(Program.WaitForExit(), 3);
}

INSTANTIATE_TEST_SUITE_P(SetupE2e, Design,
                         ::testing::Values(TDesign{"At96", 96, {248, 99}, {18, 24, 75, 25}},
                                           TDesign{"At144", 144, {372, 149}, {27, 36, 113, 38}}),
                         [](const ::testing::TestParamInfo<TDesign>& Info) {
                             return std::string(Info.param.Name);
                         });

// The task dialog as Windows draws it, driven from outside: its texts read through
// accessibility, OK pressed with the task dialog's message. Wine draws it with child windows and
// Setup.exe shows the other box here, so the framework's task dialog is shown by a program of
// its own and the driver is told to take it for one drawn as Windows does.
TEST(Driver, AnswersATaskDialogAsWindowsDrawsIt)
{
    struct TAsWindows
    {
        TAsWindows() { TaskDialogsAsWindowsDrawsThem = true; }
        ~TAsWindows() { TaskDialogsAsWindowsDrawsThem = false; }
    } AsWindows;
    TProgram Program(TestFile(TASK_DIALOG, L"tests\\taskdialog.exe"));
    ASSERT_TRUE(Program.Started());
    HWND Box = Program.WaitForWindow(WindowIs(L"#32770"));
    ASSERT_NE(Box, nullptr);
    EXPECT_TRUE(DrawnWithoutChildWindows(Box));
    EXPECT_EQ(TitleOf(Box), L"taskdialog");
    EXPECT_TRUE(ShowsText(Box, Completed));
    EXPECT_EQ(ButtonsOf(Box), std::vector<std::wstring>{L"OK"});
    EXPECT_TRUE(PressButton(Box, L"OK"));
    EXPECT_EQ(Program.WaitForExit(), 0);
}
