// Setup.exe as the user meets it: run in this test's own Wine prefix or, from the test kit, on
// the machine itself; its windows read and its buttons pressed from outside. The runs that end in
// the completion box (Completes*, TwoRunsLeaveMarkerAsBefore, SetupAfterFailure) and the design
// at 144 dpi run again under each other Windows version Wine reports (CMakeLists.txt): the box's
// choice and the resolution's functions depend on the version, the rest does not.
#include "driver.h"
#include "older.h"
#include "prefix.h"
#include "real_folders.h"
#include "titles.h"
#include "win32/accessible.h"
#include "win32/boxreader.h"
#include "win32/helper_program.h"
#include "win32/utf8.h"
#include "window_probe.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <algorithm>
#include <cctype>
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
    return DescribeWindow(Window);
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

// The box the system calls for (ExpectedBox): in a Wine prefix with one image of the common
// controls (5.81) the program's own box; the task dialog in one with common controls 6 side by
// side, and on Windows 7 to 11 with the visual style on.
void ExpectCompletionBox(HWND Box, const std::wstring& Title, const TExpectedBox& Expected)
{
    EXPECT_EQ(ClassOf(Box), ClassOfBox(Expected)) << Expected.Why;
    EXPECT_EQ(TitleOf(Box), Title);
    EXPECT_TRUE(ShowsText(Box, Completed)) << Describe(Box);
    EXPECT_EQ(ButtonsOf(Box), std::vector<std::wstring>{L"OK"}) << Describe(Box);
    EXPECT_FALSE(ShowsIcon(Box)) << Describe(Box);
    if (!Expected.TaskDialog) {
        // As a screen reader meets it: a dialog, announced with its text, as the system's boxes.
        const TAccessibleClient Client = AccessibleClientOf(Box);
        EXPECT_TRUE(Client.Read) << "no accessible object for the box";
        EXPECT_EQ(Client.Role, ROLE_SYSTEM_DIALOG);
        EXPECT_EQ(Narrow(Client.Description), Narrow(Completed));
        EXPECT_EQ(Narrow(Client.Name), Narrow(Title));
    }
    RECT Work, Bounds;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    GetWindowRect(Box, &Bounds);
    EXPECT_NEAR((Bounds.left + Bounds.right) / 2, (Work.left + Work.right) / 2, 3);
    EXPECT_NEAR((Bounds.top + Bounds.bottom) / 2, (Work.top + Work.bottom) / 2, 3);
}

class SetupE2e : public TRealFoldersTest
{
protected:
    void SetUp() override
    {
        TRealFoldersTest::SetUp();
        RemoveTree(Copies);
    }

    void TearDown() override
    {
        for (auto& Program : Programs)
            Program->Kill();
        Programs.clear();
        TRealFoldersTest::TearDown();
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

    // The completion box as the only window: the box the system calls for, its title, text, one
    // OK, no icon, centred in the work area. Pressing OK must end the process with 0 and leave no
    // window.
    void ExpectCompletion(TProgram& Program, const std::wstring& Title)
    {
        HWND Box = Program.WaitForWindow(AnyWindow);
        ASSERT_NE(Box, nullptr) << "no window came";
        // A second window would show up along with the box.
        std::vector<HWND> Windows = Program.Windows();
        ASSERT_EQ(Windows.size(), 1u) << Describe(Windows);
        ExpectCompletionBox(Box, Title, ExpectedBox(Started));
        EXPECT_EQ(Program.ModulesFromElsewhere(), "") << "libraries not the system's, at the box";
        // Shown at start-up, before the window: it belongs to the application's hidden window.
        HWND Owner = GetWindow(Box, GW_OWNER);
        EXPECT_EQ(ClassOf(Owner), L"TApplication");
        EXPECT_FALSE(IsWindowVisible(Owner));
        // The program's only window has a taskbar button: an owned window has one only with
        // WS_EX_APPWINDOW.
        EXPECT_TRUE(GetWindowLongW(Box, GWL_EXSTYLE) & WS_EX_APPWINDOW);
        ASSERT_TRUE(PressOk(Box));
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
        EXPECT_EQ(Program.ModulesFromElsewhere(), "") << "libraries not the system's, at the box";
        EXPECT_EQ(ClassOf(GetWindow(Box, GW_OWNER)), L"TApplication");
        EXPECT_TRUE(GetWindowLongW(Box, GWL_EXSTYLE) & WS_EX_APPWINDOW) << "no taskbar button";
        EXPECT_TRUE(ShowsText(Box, Text)) << Describe(Box);
        EXPECT_TRUE(ShowsIcon(Box)) << Describe(Box);
        EXPECT_EQ(ButtonsOf(Box), std::vector<std::wstring>{L"OK"}) << Describe(Box);
        EXPECT_EQ(WindowShowing(Program, Completed), nullptr);
        EXPECT_TRUE(PressOk(Box));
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

// From either state a run flips the marker (creates it empty, or deletes it and keeps the
// folder); a second run puts it back as it was.
TEST_F(SetupE2e, TwoRunsLeaveMarkerAsBefore)
{
    for (bool Present : {false, true}) {
        SCOPED_TRACE(Present ? "marker present" : "marker absent");
        ASSERT_TRUE(MakeMarkerFolder(Present));
        for (int Run = 1; Run <= 2; ++Run) {
            SCOPED_TRACE("run " + std::to_string(Run));
            ExpectCompletion(Start(), L"Setup");
            const bool There = Present == (Run == 2);
            EXPECT_EQ(SizeOf(Marker), There ? 0 : -1) << "an empty marker, or none";
            EXPECT_TRUE(IsFolder(Folder));
        }
    }
}

// Windows Vista and 7 without the 2011 library-search update: the library-search flags and the
// later resolution functions missing from the system's libraries (really missing: hidden in
// their export tables as the program starts). The completion is the box the system calls for
// all the same: where common controls 6 are there side by side, the task dialog, since the
// program's manifest sends it to them.
TEST_F(SetupE2e, CompletesInTheSystemsBoxWithoutTheNewerLoaderFunctions)
{
    if (!UnderWine())
        GTEST_SKIP() << "hides functions in the system's libraries as Wine maps them; on Windows "
                        "itself they are there or not as the system has them";
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    Started = SetupExe();
    Programs.push_back(std::make_unique<TOlderProgram>(Started, Windows7WithoutTheUpdate()));
    auto& Program = static_cast<TOlderProgram&>(*Programs.back());
    ASSERT_TRUE(Program.Started()) << Program.Failures();
    ASSERT_NE(Program.WaitForWindow(AnyWindow), nullptr) << Program.Failures();
    EXPECT_EQ(Program.Failures(), "");
    // Hidden before the program looked for them, at its start; it looks in shcore only where
    // user32 has no GetDpiForWindow.
    const std::vector<std::string> Hidden = Program.HiddenSoFar();
    for (const char* Name : {"KERNEL32.dll!SetDefaultDllDirectories", "USER32.dll!GetDpiForWindow",
                             "shcore.dll!GetDpiForMonitor"})
        EXPECT_NE(std::find(Hidden.begin(), Hidden.end(), Name), Hidden.end()) << Name;
    ExpectCompletion(Program, L"Setup");
    EXPECT_EQ(SizeOf(Marker), 0);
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
    ASSERT_TRUE(PressOk(Box));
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
        ASSERT_TRUE(PressOk(Box));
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
        ASSERT_TRUE(PressOk(Box));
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

// The names of the titles' table that this build starts a copy under.
std::vector<TRenamed> RenamedCopies()
{
    std::vector<TRenamed> Copies;
    for (const TTitleCase& Case : TitleCases)
        if (StartedHere(Case))
            Copies.push_back({Case.FileName, Widen(Case.FileName), Widen(Case.Title)});
    return Copies;
}

INSTANTIATE_TEST_SUITE_P(SetupE2e, RenamedSetup, ::testing::ValuesIn(RenamedCopies()),
                         [](const ::testing::TestParamInfo<TRenamed>& Info) {
                             std::string Name = Info.param.Case;
                             for (char& C : Name)
                                 if (!std::isalnum(static_cast<unsigned char>(C)))
                                     C = '_';
                             return Name;
                         });

// The extent of Text in the font the system draws captions in.
SIZE CaptionExtent(const std::wstring& Text)
{
    NONCLIENTMETRICSW Metrics = {sizeof(Metrics)};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
    HFONT Font = CreateFontIndirectW(&Metrics.lfCaptionFont);
    HDC Screen = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(Screen, Font);
    SIZE Extent = {};
    GetTextExtentPoint32W(Screen, Text.c_str(), int(Text.size()), &Extent);
    SelectObject(Screen, Old);
    ReleaseDC(nullptr, Screen);
    DeleteObject(Font);
    return Extent;
}

class LongNamedSetup : public SetupE2e, public ::testing::WithParamInterface<TRenamed>
{
};

// The whole title fits in the own box's caption, beside its close button, inside its frame; a
// title wider than the work area makes the box as wide as the work area, and no wider.
TEST_P(LongNamedSetup, ShowsTheWholeTitle)
{
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    std::wstring Copy = CopyNamed(GetParam().FileName);
    if (ExpectedBox(Copy).TaskDialog)
        GTEST_SKIP() << "the task dialog is laid out by the system";
    TProgram& Program = Start(Copy);
    HWND Box = Program.WaitForWindow(AnyWindow);
    ASSERT_NE(Box, nullptr) << "no window came";
    EXPECT_EQ(TitleOf(Box), GetParam().Title);
    RECT Frame = {0, 0, 0, 0}, Bounds, Work;
    AdjustWindowRectEx(&Frame, DWORD(GetWindowLongW(Box, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongW(Box, GWL_EXSTYLE)));
    int Needed = int(Frame.right - Frame.left) + CaptionExtent(GetParam().Title).cx +
                 GetSystemMetrics(SM_CXSIZE) + 2 * GetSystemMetrics(SM_CXEDGE);
    GetWindowRect(Box, &Bounds);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
    int Width = Bounds.right - Bounds.left, WorkWidth = Work.right - Work.left;
    EXPECT_GE(Width, std::min(Needed, WorkWidth)) << "the title needs " << Needed << " px";
    EXPECT_LE(Width, WorkWidth);
    EXPECT_GE(Bounds.left, Work.left);
    EXPECT_LE(Bounds.right, Work.right);
    EXPECT_TRUE(ShowsText(Box, Completed)) << Describe(Box);
    ASSERT_TRUE(PressOk(Box));
    EXPECT_EQ(Program.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SetupE2e, LongNamedSetup,
    ::testing::Values(TRenamed{"Words", L"Aktualizace systemu Quarbo 2026.exe",
                               L"Aktualizace systemu quarbo 2026"},
                      TRenamed{"WiderThanTheScreen",
                               L"Aktualizace" + std::wstring(200, L'W') + L".exe",
                               L"Aktualizace" + std::wstring(200, L'w')}),
    [](const ::testing::TestParamInfo<TRenamed>& Info) { return std::string(Info.param.Case); });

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
    ExpectCompletionBox(Box, System.Title, ExpectedBox(System.FileName));
    EXPECT_EQ(Program.ModulesFromElsewhere(), "") << "libraries not the system's, at the box";
    EXPECT_EQ(GetWindow(Box, GW_OWNER), Window) << "the box belongs to the window pressed";
    EXPECT_FALSE(IsWindowEnabled(Window));
    ASSERT_TRUE(PressOk(Box));
    EXPECT_EQ(Program.WaitForExit(), 0);
    EXPECT_EQ(SizeOf(Marker), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SetupE2e, SetupAfterFailure,
    ::testing::Values(TSystem{"AsInstalled", L"Setup.exe", L"Setup", L"", L"", L""},
                      // A newer Windows that reports 5.1 to this program: the "Windows XP
                      // SP3" compatibility mode (a real XP does not load Setup.exe at all).
                      TSystem{"XpCompatibilityMode", L"XpSetup.exe", L"Xpsetup",
                              L"Software\\Wine\\AppDefaults\\XpSetup.exe", L"Version", L"winxp"},
                      TSystem{"NoVisualStyle", L"Setup.exe", L"Setup",
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager",
                              L"ThemeActive", L"0", TSystem::SkippedOnWindows}),
    [](const ::testing::TestParamInfo<TSystem>& Info) { return std::string(Info.param.Name); });

// The show command the program is started with, taken by its window: maximised, it is the
// active window; minimised without activation, the window that was in front before stays there.
struct TShow
{
    const char* Name;
    int Command;
    BOOL(WINAPI* Is)(HWND);
    bool Activates;
};

void PrintTo(const TShow& Show, std::ostream* Out)
{
    *Out << Show.Name;
}

// A window of this test's in front, on a thread of its own that handles its messages as the
// program in front would, from its making to its end.
class TWindowInFront
{
public:
    TWindowInFront()
    {
        FReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        FThread = CreateThread(nullptr, 0, Run, this, 0, &FThreadId);
        WaitForSingleObject(FReady, WaitLimit);
    }
    ~TWindowInFront()
    {
        PostThreadMessageW(FThreadId, WM_QUIT, 0, 0);
        WaitForSingleObject(FThread, WaitLimit);
        CloseHandle(FThread);
        CloseHandle(FReady);
    }
    HWND Window() const { return FWindow; }

private:
    static DWORD WINAPI Run(void* Parameter)
    {
        auto& Front = *static_cast<TWindowInFront*>(Parameter);
        Front.FWindow =
            CreateWindowExW(0, L"Static", L"in front before", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                            20, 20, 200, 80, nullptr, nullptr, nullptr, nullptr);
        MSG Message;
        PeekMessageW(&Message, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue, for WM_QUIT
        for (int Try = 0; Try < 50 && GetForegroundWindow() != Front.FWindow; ++Try) {
            SetForegroundWindow(Front.FWindow);
            while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&Message);
            Sleep(20);
        }
        SetEvent(Front.FReady);
        while (GetMessageW(&Message, nullptr, 0, 0) > 0)
            DispatchMessageW(&Message);
        DestroyWindow(Front.FWindow);
        return 0;
    }
    HANDLE FReady = nullptr, FThread = nullptr;
    DWORD FThreadId = 0;
    HWND FWindow = nullptr;
};

class ShownAs : public SetupE2e, public ::testing::WithParamInterface<TShow>
{
};

TEST_P(ShownAs, StartupShowCommand)
{
    TWindowInFront InFront;
    const HWND Before = InFront.Window();
    ASSERT_NE(Before, nullptr);
    ASSERT_EQ(GetForegroundWindow(), Before);
    TProgram& Program = Start(SetupExe(), GetParam().Command);
    HWND Window = ExpectFailure(Program, L"Invalid filename.");
    ASSERT_NE(Window, nullptr);
    EXPECT_TRUE(GetParam().Is(Window));
    // The front as it settles: the window in front is waited for, and then looked at once more
    // a little later, when a window that would take the front has taken it.
    const HWND Expected = GetParam().Activates ? Window : Before;
    for (int Wait = 0; Wait < 40 && GetForegroundWindow() != Expected; ++Wait)
        Sleep(50);
    Sleep(300);
    HWND Front = GetForegroundWindow();
    EXPECT_EQ(Front, Expected) << "in front: " << Describe(Front);
    AskToClose(Window);
    EXPECT_EQ(Program.WaitForExit(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    SetupE2e, ShownAs,
    ::testing::Values(TShow{"Maximized", SW_SHOWMAXIMIZED, IsZoomed, true},
                      TShow{"MinimizedNotActive", SW_SHOWMINNOACTIVE, IsIconic, false}),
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

// The design (a client area of 248 by 99, the button at 18, 24, 75 by 25) at each scale that
// Windows offers, 100 % to 300 %, every length rounded half up; only a custom scale has no row.
INSTANTIATE_TEST_SUITE_P(SetupE2e, Design,
                         ::testing::Values(TDesign{"At96", 96, {248, 99}, {18, 24, 75, 25}},
                                           TDesign{"At120", 120, {310, 124}, {23, 30, 94, 31}},
                                           TDesign{"At144", 144, {372, 149}, {27, 36, 113, 38}},
                                           TDesign{"At168", 168, {434, 173}, {32, 42, 131, 44}},
                                           TDesign{"At192", 192, {496, 198}, {36, 48, 150, 50}},
                                           TDesign{"At216", 216, {558, 223}, {41, 54, 169, 56}},
                                           TDesign{"At240", 240, {620, 248}, {45, 60, 188, 63}},
                                           TDesign{"At288", 288, {744, 297}, {54, 72, 225, 75}}),
                         [](const ::testing::TestParamInfo<TDesign>& Info) {
                             return std::string(Info.param.Name);
                         });

// The main window's settings as its design gives them, at 96 dpi, each read from the real
// window: its style bits, its class's brush and its control's font from inside its process (the
// window probe), its button's caption and place in the tab order. The client area and the
// button's place and size, at each resolution, are the Design cases'.
struct TSetting
{
    const char* Item;
    std::string Expected, Read;
};

TEST_F(SetupE2e, TheWindowIsAsDesigned)
{
    HDC Screen = GetDC(nullptr);
    const int Dpi = GetDeviceCaps(Screen, LOGPIXELSY);
    ReleaseDC(nullptr, Screen);
    if (Dpi != 96)
        GTEST_SKIP() << "the system runs at " << Dpi << " dpi; the design's settings are at 96";
    TProgram& Program = Start();
    HWND Window = ExpectFailure(Program, L"Invalid filename.");
    ASSERT_NE(Window, nullptr);
    std::vector<TChild> Buttons = ChildrenOf(Window, L"Button");
    ASSERT_EQ(Buttons.size(), 1u) << Describe(Window);
    const HWND Button = Buttons[0].Handle;
    TWindowFacts Facts = {Window, Button};
    ASSERT_TRUE(Program.RunInside(TestFile(WINDOW_PROBE, L"tests\\window_probe.dll"),
                                  "ReadWindowFacts@4", &Facts, sizeof(Facts)))
        << "the probe did not run inside the program: " << GetLastError();
    ASSERT_TRUE(Facts.HasFont) << "the button has no font of its own";
    const LONG Style = GetWindowLongW(Window, GWL_STYLE);
    const LONG ButtonStyle = GetWindowLongW(Button, GWL_STYLE);
    auto Has = [](LONG Bits, LONG Bit) { return std::string((Bits & Bit) == Bit ? "yes" : "no"); };
    const TSetting Settings[] = {
        {"caption", "Quarbo TEST", Narrow(TitleOf(Window))},
        {"frame: a caption", "yes", Has(Style, WS_CAPTION)},
        {"frame: sizeable", "yes", Has(Style, WS_THICKFRAME)},
        {"frame: system menu", "yes", Has(Style, WS_SYSMENU)},
        {"frame: minimise box", "yes", Has(Style, WS_MINIMIZEBOX)},
        {"frame: maximise box", "yes", Has(Style, WS_MAXIMIZEBOX)},
        {"colour: the system's button face", "yes", Facts.ButtonFaceBackground ? "yes" : "no"},
        {"font: face", "Tahoma", Narrow(Facts.Font.lfFaceName)},
        {"font: height", "-11", std::to_string(Facts.Font.lfHeight)},
        {"font: weight (regular)", std::to_string(FW_NORMAL), std::to_string(Facts.Font.lfWeight)},
        {"font: italic", "0", std::to_string(Facts.Font.lfItalic)},
        {"font: underlined", "0", std::to_string(Facts.Font.lfUnderline)},
        {"font: struck out", "0", std::to_string(Facts.Font.lfStrikeOut)},
        {"font: character set", std::to_string(DEFAULT_CHARSET),
         std::to_string(Facts.Font.lfCharSet)},
        {"Setup: caption", "Setup", Narrow(Buttons[0].Text)},
        {"Setup: a push button", "yes",
         (ButtonStyle & BS_TYPEMASK) == BS_PUSHBUTTON ||
                 (ButtonStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON
             ? "yes"
             : "no"},
        {"Setup: first in the tab order", "yes",
         GetNextDlgTabItem(Window, nullptr, FALSE) == Button && (ButtonStyle & WS_TABSTOP) ? "yes"
                                                                                           : "no"},
    };
    for (const TSetting& Setting : Settings)
        EXPECT_EQ(Setting.Read, Setting.Expected) << Setting.Item;
    AskToClose(Window);
    EXPECT_EQ(Program.WaitForExit(), 3);
}

// The box reader against boxes whose make is known from outside the code under test: one built
// as Windows builds its task dialog, whose text is given through accessibility only and which
// ends only on TDM_CLICK_BUTTON with IDOK, and the system's own task dialog, called directly.
// Each program ends with 0 only when OK was what closed it.
TEST(BoxReader, ReadsAndAnswersABoxBuiltAsWindowsBuildsItsTaskDialog)
{
    LetHelpersRun();
    TProgram Program(TestFile(WINDOWS_DIALOG, L"tests\\windows_dialog.exe"));
    ASSERT_TRUE(Program.Started());
    HWND Box = Program.WaitForWindow(WindowIs(L"#32770"));
    ASSERT_NE(Box, nullptr);
    TBoxReading Reading = ReadBox(Box);
    EXPECT_TRUE(Reading.TaskDialog) << DescribeBox(Reading);
    EXPECT_EQ(Reading.Title, L"Setup");
    EXPECT_EQ(Reading.Texts, std::vector<std::wstring>{Completed}) << DescribeBox(Reading);
    ASSERT_EQ(Reading.Buttons.size(), 1u) << DescribeBox(Reading);
    EXPECT_EQ(Reading.Buttons[0].Id, IDOK);
    EXPECT_EQ(Reading.Buttons[0].Text, L"OK");
    EXPECT_FALSE(Reading.Icon);
    // No window of it holds the text: it came through accessibility.
    for (const TChild& Child : ChildrenOf(Box))
        EXPECT_NE(Child.Text, Completed) << Narrow(Child.Class);
    EXPECT_TRUE(ShowsText(Box, Completed));
    EXPECT_TRUE(PressOk(Box));
    EXPECT_EQ(Program.WaitForExit(), 0) << "not closed by TDM_CLICK_BUTTON with IDOK";
}

TEST(BoxReader, ReadsAndAnswersTheSystemsTaskDialog)
{
    LetHelpersRun();
    TProgram Program(TestFile(TASK_DIALOG, L"tests\\taskdialog.exe"));
    ASSERT_TRUE(Program.Started());
    HWND Box = Program.WaitForWindow(WindowIs(L"#32770"));
    ASSERT_NE(Box, nullptr);
    TBoxReading Reading = ReadBox(Box);
    // Wine builds its task dialog of Static and Button windows; Windows of a DirectUIHWND.
    EXPECT_EQ(Reading.TaskDialog, !UnderWine()) << DescribeBox(Reading);
    EXPECT_EQ(Reading.Title, L"Setup");
    EXPECT_NE(std::find(Reading.Texts.begin(), Reading.Texts.end(), Completed), Reading.Texts.end())
        << DescribeBox(Reading);
    EXPECT_EQ(ButtonsOf(Box), std::vector<std::wstring>{L"OK"}) << DescribeBox(Reading);
    EXPECT_EQ(OkIdOf(Reading), IDOK);
    EXPECT_FALSE(Reading.Icon);
    EXPECT_TRUE(PressOk(Box));
    EXPECT_EQ(Program.WaitForExit(), 0) << "not closed by OK";
}
