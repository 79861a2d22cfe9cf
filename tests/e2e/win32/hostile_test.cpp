// Setup.exe against every awkward state its marker's path can be in, many runs in a row, many
// runs at once, and libraries planted where it starts from. Each run must give the answer the
// state calls for and change nothing but the marker itself.
#include "Unit1.h"
#include "driver.h"
#include "marker_states.h"
#include "older.h"
#include "prefix.h"
#include "real_folders.h"
#include "tempdir.h"
#include "win32/boxreader.h"
#include "win32/helper_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

#include <filesystem>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

const std::wstring Drive = L"C:\\";

// The names in a folder, not below it: for C:\, whose Windows folder is too big to compare.
std::string Listing(const std::wstring& Path)
{
    std::string Names;
    std::error_code Error;
    for (const auto& Entry : fs::directory_iterator(Path, Error))
        Names += Entry.path().filename().string() + (Entry.is_directory() ? "/\n" : "\n");
    return Names;
}

// The texts a window shows.
std::wstring TextsOf(HWND Window)
{
    std::wstring Texts;
    for (const std::wstring& Text : ReadBox(Window).Texts)
        Texts += (Texts.empty() ? L"" : L" | ") + Text;
    return Texts;
}

// What one run of the program said: the text of its first box (empty when none came) and the
// class of that box's window, and its exit code once that box was answered and, after an error,
// the window closed.
struct TAnswer
{
    std::wstring Text, Class;
    long ExitCode = -1;
};

// What a copy started while another is at work says, under the program's title.
const std::wstring AnotherCopy = L"Another copy of Setup is running.";

TAnswer Respond(TProgram& Program)
{
    TAnswer Result;
    HWND Box = Program.WaitForWindow(AnyWindow);
    if (!Box)
        return Result;
    Result.Class = ClassOf(Box);
    Result.Text = ShowsText(Box, Completed) ? Completed : TextsOf(Box);
    if (!PressOk(Box))
        return Result;
    if (Result.Text != Completed && Result.Text != AnotherCopy) {
        HWND Window = Program.WaitForWindow(MainWindow);
        if (!Window)
            return Result;
        AskToClose(Window);
    }
    Result.ExitCode = Program.WaitForExit();
    return Result;
}

// Runs the program once and answers it.
TAnswer RunSetup(const std::wstring& Executable = SetupExe(), const std::wstring& StartIn = L"")
{
    TProgram Program(Executable, -1, StartIn);
    if (!Program.Started())
        return {L"(not started)", L"", -1};
    return Respond(Program);
}

std::string Quoted(const std::string& Text)
{
    return "\"" + Text + "\"";
}

// Runs a Linux helper of the tests (a script beside them, given by its path from the build
// tree's root) with a status file and Arguments; empty when it reported "ok", else its report.
std::string CallLinuxHelper(const char* FromBuildRoot, const std::string& Arguments)
{
    // In the temporary folder, not in C:\ itself, whose listing the tests compare.
    const std::wstring StatusFile = (fs::temp_directory_path() / L"setup-helper.status").wstring();
    const std::string Status = UnixPathOf(StatusFile),
                      Helper = UnixPathOf(BuildFile(FromBuildRoot));
    if (Status.empty())
        return "no Linux path for " + Narrow(StatusFile);
    DeleteFileW(StatusFile.c_str());
    std::string Line = Quoted(Helper) + " " + Quoted(Status) + " " + Arguments;
    std::wstring CommandLine = fs::path(Line).wstring();
    STARTUPINFOW Startup = {sizeof(Startup)};
    PROCESS_INFORMATION Info = {};
    if (!CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &Startup, &Info))
        return "cannot start " + Helper + ": error " + std::to_string(GetLastError());
    CloseHandle(Info.hThread);
    CloseHandle(Info.hProcess);
    // The helper is a Linux program: Wine neither waits for it nor passes on its exit code, so
    // its report is waited for.
    std::string Report;
    for (DWORD Waited = 0; Waited < WaitLimit; Waited += 20) {
        Report = ReadFile(fs::path(StatusFile));
        if (!Report.empty() && Report.back() == '\n')
            break;
        Sleep(20);
    }
    DeleteFileW(StatusFile.c_str());
    while (!Report.empty() && (Report.back() == '\n' || Report.back() == '\r'))
        Report.pop_back();
    return Report == "ok" ? "" : Helper + ": " + (Report.empty() ? "no report" : Report);
}

// A small file system over C:\RilHoKet4, mounted from the Linux side by tests/e2e/win32/tinyfs,
// in whichever prefix the test runs.
class TTinyFs
{
public:
    // An empty string when the mount was made, else why not.
    std::string Mount(const std::string& Options)
    {
        if (FolderOnLinux().empty())
            return "no Linux path for " + Narrow(Folder);
        std::string Result =
            CallLinuxHelper(TINYFS, "mount " + Quoted(FolderOnLinux()) + " " + Quoted(Options));
        FMounted = Result.empty();
        return Result;
    }
    ~TTinyFs()
    {
        if (FMounted)
            CallLinuxHelper(TINYFS, "umount " + Quoted(FolderOnLinux()));
    }

private:
    // The marker's folder as Linux sees it: the prefix's drive C, where Wine maps it.
    static std::string FolderOnLinux() { return UnixPathOf(Folder); }
    bool FMounted = false;
};

// Fills the file system at Folder with empty files until it takes no more; how many it took, or
// -1 when it failed for another reason.
int FillFolder()
{
    for (int Count = 0; Count < 1000; ++Count) {
        std::wstring Path = Folder + L"\\filler" + std::to_wstring(Count);
        HANDLE File = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (File == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_DISK_FULL ? Count : -1;
        CloseHandle(File);
    }
    return -1;
}

class Hostile : public TRealFoldersTest
{
protected:
    void TearDown() override
    {
        Release();
        Disk.reset();
        if (FUnixLink)
            CallLinuxHelper(UNIXLINK, "remove " + Quoted(UnixPathOf(Marker)));
        TRealFoldersTest::TearDown();
    }

    void Hold(const std::wstring& Path, DWORD Sharing)
    {
        Held = CreateFileW(Path.c_str(), GENERIC_READ, Sharing, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(Held, INVALID_HANDLE_VALUE) << GetLastError();
    }
    void Release()
    {
        if (Held != INVALID_HANDLE_VALUE)
            CloseHandle(Held);
        Held = INVALID_HANDLE_VALUE;
    }
    // A tiny file system at C:\RilHoKet4; the test is skipped when none can be mounted.
    void MountTinyFs(const std::string& Options)
    {
        if (!KitFolder().empty() || !UnderWine())
            GTEST_SKIP() << "needs a tiny file system mounted over C:\\RilHoKet4 by a Linux "
                            "helper (tmpfs), which only the build tree's runs under Wine have";
        ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
        Disk = std::make_unique<TTinyFs>();
        std::string Failure = Disk->Mount(Options);
        if (!Failure.empty())
            GTEST_SKIP() << "no file system can be mounted here (" << Failure << ")";
    }
    // C:\RilHoKet4 with a link at the marker's path to a file that is not there, in a folder of
    // the test's own (Outside): made from the Linux side under Wine, which shows a Unix link as
    // what it leads to and one that leads nowhere as nothing; on Windows a symbolic link, which
    // a user may make with developer mode on. The test is skipped where none can be made.
    void LinkAtMarkerToNothing()
    {
        ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
        const fs::path Target = Outside.Path() / "nothing";
        if (UnderWine() && KitFolder().empty()) {
            std::string Failure =
                CallLinuxHelper(UNIXLINK, "make " + Quoted(UnixPathOf(Target.wstring())) + " " +
                                              Quoted(UnixPathOf(Folder) + "/datqorbTXT.dat"));
            ASSERT_EQ(Failure, "");
            FUnixLink = true;
            return;
        }
        if (!CreateSymbolicLinkW(Marker.c_str(), Target.c_str(),
                                 0x2 /* SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE */) ||
            !(GetFileAttributesW(Marker.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) || !Exists(Marker))
            GTEST_SKIP() << "no symbolic link can be made here (on Windows it needs developer "
                            "mode or the right to make links; Wine's CreateSymbolicLinkW makes "
                            "none, and the kit's Wine has no Linux drive for the helper)";
    }
    TTempDir Outside; // where a link at the marker's path leads
    bool FUnixLink = false;

    // Whether the tiny file system is there to go on with.
    static bool Mounted() { return !IsSkipped() && !HasFatalFailure(); }

    HANDLE Held = INVALID_HANDLE_VALUE;
    std::unique_ptr<TTinyFs> Disk;
};

using TState = TMarkerState<Hostile, std::wstring>;

class MarkerPath : public Hostile, public ::testing::WithParamInterface<TState>
{
public:
    // Made public for the table's preparations.
    using Hostile::Hold;
    using Hostile::LinkAtMarkerToNothing;
    using Hostile::Mounted;
    using Hostile::MountTinyFs;
};

// Snapshot of a folder; for a file, its content.
std::string SnapshotOrNone(const std::wstring& Path)
{
    DWORD Attributes = GetFileAttributesW(Path.c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES)
        return "(none)";
    if (!(Attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "(a file) " + ReadFile(fs::path(Path));
    return Snapshot(fs::path(Path));
}

TEST_P(MarkerPath, AnswersAndChangesNothingButTheMarker)
{
    const TState& State = GetParam();
    State.Prepare(static_cast<Hostile&>(*this));
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::string DriveBefore = Listing(Drive);
    const std::string FolderBefore = SnapshotOrNone(Folder);
    const bool WasReadOnly =
        (GetFileAttributesW(Marker.c_str()) & FILE_ATTRIBUTE_READONLY) && Exists(Marker);

    TAnswer Answer = RunSetup();
    Release();
    EXPECT_EQ(Narrow(Answer.Text), Narrow(State.Answer));
    // The completion in the box the system calls for; an error in the system's message box.
    const TExpectedBox Box = ExpectedBox(SetupExe());
    EXPECT_EQ(Answer.Class, State.Answer == Completed ? ClassOfBox(Box) : L"#32770")
        << (State.Answer == Completed ? Box.Why : "");
    EXPECT_EQ(Answer.ExitCode, ExitCodeOf(Narrow(State.Answer)));

    EXPECT_EQ(Listing(Drive), DriveBefore);
    std::error_code NoFolder;
    EXPECT_TRUE(fs::is_empty(Outside.Path(), NoFolder)) << "a file made through a link";
    // Snapshot's lines are sorted; the marker's name sorts before every other name used here.
    const std::string MarkerLine = "datqorbTXT.dat = \n";
    std::string Expected = FolderBefore;
    if (State.Change == TChange::Created)
        Expected.insert(0, MarkerLine);
    if (State.Change == TChange::Deleted) {
        ASSERT_EQ(Expected.rfind(MarkerLine, 0), 0u) << Expected;
        Expected.erase(0, MarkerLine.size());
    }
    EXPECT_EQ(SnapshotOrNone(Folder), Expected);
    if (WasReadOnly) {
        EXPECT_TRUE(GetFileAttributesW(Marker.c_str()) & FILE_ATTRIBUTE_READONLY);
    }
}

void MakeFolder(Hostile&)
{
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
}

void MakeFolderAndMarker(Hostile& Test)
{
    MakeFolder(Test);
    ASSERT_TRUE(MakeFile(Marker));
}

const TState States[] = {
    {"Absent", MakeFolder, Completed, TChange::Created},
    {"Present", MakeFolderAndMarker, Completed, TChange::Deleted},
    {"FolderMissing", [](Hostile&) {}, InvalidFileName, TChange::None},
    {"FolderIsAFile", [](Hostile&) { ASSERT_TRUE(MakeFile(Folder, "a file")); }, InvalidFileName,
     TChange::None},
    {"DirectoryAtMarker",
     [](Hostile& Test) {
         MakeFolder(Test);
         ASSERT_TRUE(CreateDirectoryW(Marker.c_str(), nullptr));
         ASSERT_TRUE(MakeFile(Marker + L"\\inside", "kept"));
     },
     AccessDenied, TChange::None},
    {"ReadOnlyMarker",
     [](Hostile& Test) {
         MakeFolderAndMarker(Test);
         ASSERT_TRUE(SetFileAttributesW(Marker.c_str(), FILE_ATTRIBUTE_READONLY));
     },
     AccessDenied, TChange::None},
    {"MarkerOpenWithoutDeleteSharing",
     [](Hostile& Test) {
         MakeFolderAndMarker(Test);
         static_cast<MarkerPath&>(Test).Hold(Marker, FILE_SHARE_READ | FILE_SHARE_WRITE);
     },
     L"I/O error 32.", TChange::None},
    // Nothing is made, or truncated, through a link, as the Linux build refuses it: a link to
    // nothing is no marker, and one cannot be made there.
    {"LinkToNothingAtMarker",
     [](Hostile& Test) { static_cast<MarkerPath&>(Test).LinkAtMarkerToNothing(); }, AccessDenied,
     TChange::None},
    // Wine runs as root here and root may write into any folder, whatever its mode: a folder
    // that cannot be written to is a read-only file system instead.
    {"FolderOnReadOnlyFileSystem",
     [](Hostile& Test) { static_cast<MarkerPath&>(Test).MountTinyFs("ro,size=16k"); }, AccessDenied,
     TChange::None},
    {"FileSystemOutOfInodes",
     [](Hostile& Test) {
         static_cast<MarkerPath&>(Test).MountTinyFs("size=64k,nr_inodes=4");
         if (!MarkerPath::Mounted())
             return;
         ASSERT_GT(FillFolder(), 0);
     },
     L"I/O error 112.", TChange::None},
    // An empty marker needs no data blocks: a file system that is full of data still takes it.
    {"FileSystemOutOfSpace",
     [](Hostile& Test) {
         static_cast<MarkerPath&>(Test).MountTinyFs("size=16k");
         if (!MarkerPath::Mounted())
             return;
         std::string Big(64 * 1024, 'x');
         (void)MakeFile(Folder + L"\\filler", Big.c_str()); // fills it: the rest does not fit
         ASSERT_TRUE(Exists(Folder + L"\\filler"));
     },
     Completed, TChange::Created},
    {"FullFileSystemWithMarker",
     [](Hostile& Test) {
         static_cast<MarkerPath&>(Test).MountTinyFs("size=64k,nr_inodes=4");
         if (!MarkerPath::Mounted())
             return;
         ASSERT_TRUE(MakeFile(Marker));
         ASSERT_GE(FillFolder(), 0);
     },
     Completed, TChange::Deleted},
};

INSTANTIATE_TEST_SUITE_P(Hostile, MarkerPath, ::testing::ValuesIn(States), TStateName());

// Program runs in a row, each answered: each flips the marker.
TEST_F(Hostile, TwentyRunsInARowEndAsTheirParitySays)
{
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    for (int Run = 1; Run <= 20; ++Run) {
        SCOPED_TRACE("run " + std::to_string(Run));
        TAnswer Answer = RunSetup();
        ASSERT_EQ(Narrow(Answer.Text), Narrow(Completed));
        ASSERT_EQ(Answer.ExitCode, 0);
        ASSERT_EQ(Snapshot(fs::path(Folder)), Run % 2 ? "datqorbTXT.dat = \n" : "");
    }
}

// The step itself, a thousand times on the real folder, from either state.
TEST_F(Hostile, AThousandStepsEndAsTheirParitySays)
{
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    for (bool Present : {false, true}) {
        SCOPED_TRACE(Present ? "marker present" : "marker absent");
        DeleteFileW(Marker.c_str());
        if (Present) {
            ASSERT_TRUE(MakeFile(Marker));
        }
        for (int Step = 1; Step <= 1000; ++Step) {
            PrepniZnacku(u"C:\\RilHoKet4\\datqorbTXT.dat");
            bool Expected = Present != (Step % 2 == 1);
            ASSERT_EQ(Exists(Marker), Expected) << "after step " << Step;
        }
        EXPECT_EQ(Snapshot(fs::path(Folder)), Present ? "datqorbTXT.dat = \n" : "");
    }
}

// Eight programs at once on one marker: each answers, none crashes. A copy that finds another
// at work says so and ends with 75, leaving the marker alone; each other one completes (a
// marker that a copy before it deleted is gone, as the deletion wanted). So the marker is
// flipped once for each completion, and at least one copy completes.
TEST_F(Hostile, EightAtOnce)
{
    const std::map<std::wstring, bool> Known = {{Completed, true}, {AnotherCopy, true}};
    for (bool Present : {false, true}) {
        SCOPED_TRACE(Present ? "marker present" : "marker absent");
        ASSERT_TRUE(MakeMarkerFolder(Present));
        std::vector<std::unique_ptr<TProgram>> Programs;
        for (int I = 0; I < 8; ++I) {
            Programs.push_back(std::make_unique<TProgram>(SetupExe()));
            ASSERT_TRUE(Programs.back()->Started());
        }
        std::map<std::wstring, int> Seen;
        for (auto& Program : Programs) {
            TAnswer Answer = Respond(*Program);
            EXPECT_TRUE(Known.count(Answer.Text)) << "answered \"" << Narrow(Answer.Text) << "\"";
            EXPECT_EQ(Answer.ExitCode, ExitCodeOf(Narrow(Answer.Text)));
            ++Seen[Answer.Text];
        }
        std::string Tally;
        for (const auto& [Text, Count] : Seen)
            Tally += Narrow(Text) + " x" + std::to_string(Count) + "; ";
        RecordProperty(Present ? "answers, marker present" : "answers, marker absent", Tally);
        EXPECT_GE(Seen[Completed], 1) << Tally;
        bool Flipped = Seen[Completed] % 2 == 1;
        EXPECT_EQ(Snapshot(fs::path(Folder)), Present != Flipped ? "datqorbTXT.dat = \n" : "")
            << Tally;
    }
}

// Copies started together (a double-click, a menu entry launched twice), none answered until
// every one shows its box: one shows the completion, each other one says that another copy is
// at work; the marker is flipped once. Answered, they end with 0 and 75.
TEST_F(Hostile, CopiesStartedTogetherFlipTheMarkerOnce)
{
    for (int Copies : {2, 10}) {
        SCOPED_TRACE(std::to_string(Copies) + " copies");
        ASSERT_TRUE(MakeMarkerFolder(false));
        std::vector<std::unique_ptr<TProgram>> Programs;
        for (int I = 0; I < Copies; ++I) {
            Programs.push_back(std::make_unique<TProgram>(SetupExe()));
            ASSERT_TRUE(Programs.back()->Started());
        }
        std::vector<HWND> Boxes;
        std::map<std::wstring, int> Seen;
        for (auto& Program : Programs) {
            HWND Box = Program->WaitForWindow(AnyWindow);
            ASSERT_NE(Box, nullptr) << "a copy showed no box";
            Boxes.push_back(Box);
            ++Seen[ShowsText(Box, Completed) ? Completed : TextsOf(Box)];
        }
        EXPECT_EQ(Seen, (std::map<std::wstring, int>{{Completed, 1}, {AnotherCopy, Copies - 1}}));
        EXPECT_TRUE(Exists(Marker)) << "created once, with every copy's box up";
        std::map<long, int> Codes;
        for (size_t I = 0; I < Programs.size(); ++I) {
            EXPECT_TRUE(PressOk(Boxes[I]));
            ++Codes[Programs[I]->WaitForExit()];
        }
        EXPECT_EQ(Codes, (std::map<long, int>{{0, 1}, {75, Copies - 1}}));
        EXPECT_TRUE(Exists(Marker));
    }
}

// Libraries planted beside a copy of Setup.exe and in the folder it is started in, with Wine
// told to prefer them to its own (native first) for this copy, as Windows would take them.
// The program's imports are not among the names told so: Wine starts every process with its
// own kernel32, user32, gdi32 and msvcrt only when they are builtin, and Windows never takes
// them from beside a program (they are known DLLs); they are planted all the same. The names
// loaded later include two that the C runtime linked into the program names: advapi32 (where
// msvcrt has no rand_s) and libgcc_s_dw2-1 (taken by the start-up code when already loaded),
// and one that Wine's uxtheme loads later by name itself: msimg32. Of the names loaded later,
// version (imported by Wine's gdi32), imm32 (loaded by Wine's user32) and advapi32 (imported by
// Wine's own libraries) come in with Wine before any code of the program runs; on Windows gdi32
// does not import version.dll, and imm32 and advapi32 are known DLLs. So Wine keeps its own for
// those three in the run of Setup.exe, and the control shows with version.dll what a planted
// library does to a program that loads it by name.
const wchar_t* const Imports[] = {L"kernel32", L"user32", L"gdi32", L"msvcrt"};
const wchar_t* const LoadedLater[] = {L"comctl32", L"uxtheme",  L"msimg32",       L"version",
                                      L"dwmapi",   L"winmm",    L"cryptbase",     L"imm32",
                                      L"shcore",   L"advapi32", L"libgcc_s_dw2-1"};
const wchar_t* const LoadedByWineItself[] = {L"version", L"imm32", L"advapi32"};

const std::wstring PlantRoot = L"C:\\hostile-plant";
const std::wstring AppFolder = PlantRoot + L"\\app";
const std::wstring StartFolder = PlantRoot + L"\\start";
const std::wstring Sentinels = PlantRoot + L"\\sentinels"; // as the libraries were built

// A program's per-application DLL overrides, taken away again at the end. Windows itself takes
// a library from beside the program without being told, so there none is written.
class TOverrides
{
public:
    explicit TOverrides(const std::wstring& ExeName)
        : FKey(L"Software\\Wine\\AppDefaults\\" + ExeName)
    {
    }
    ~TOverrides()
    {
        if (!UnderWine())
            return;
        RegDeleteTreeW(HKEY_CURRENT_USER, FKey.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, FKey.c_str());
    }
    bool NativeFirst(const std::wstring& Library)
    {
        if (!UnderWine())
            return true;
        const std::wstring Order = L"native,builtin";
        return RegSetKeyValueW(HKEY_CURRENT_USER, (FKey + L"\\DllOverrides").c_str(),
                               Library.c_str(), REG_SZ, Order.c_str(),
                               DWORD((Order.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

private:
    std::wstring FKey;
};

// The sentinels left, each with how its library came in.
std::string SentinelsLeft()
{
    std::string Left;
    std::error_code Error;
    for (const auto& Entry : fs::directory_iterator(Sentinels, Error))
        Left += Entry.path().filename().string() + " (" + ReadFile(Entry.path()) + ") ";
    return Left;
}

// A machine value set for a test, under Wine only, and put back as it was afterwards.
class TMachineValue
{
public:
    TMachineValue(const std::wstring& Key, const std::wstring& Name) : FKey(Key), FName(Name)
    {
        DWORD Size = sizeof(FOld);
        FHad = RegGetValueW(HKEY_LOCAL_MACHINE, Key.c_str(), Name.c_str(), RRF_RT_REG_DWORD,
                            nullptr, &FOld, &Size) == ERROR_SUCCESS;
    }
    ~TMachineValue()
    {
        if (FHad)
            RegSetKeyValueW(HKEY_LOCAL_MACHINE, FKey.c_str(), FName.c_str(), REG_DWORD, &FOld,
                            sizeof(FOld));
        else
            RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, FKey.c_str(), FName.c_str());
    }
    bool Set(DWORD Number)
    {
        return RegSetKeyValueW(HKEY_LOCAL_MACHINE, FKey.c_str(), FName.c_str(), REG_DWORD, &Number,
                               sizeof(Number)) == ERROR_SUCCESS;
    }

private:
    std::wstring FKey, FName;
    bool FHad = false;
    DWORD FOld = 0;
};

class Planted : public Hostile
{
protected:
    void SetUp() override
    {
        Hostile::SetUp();
        if (HasFatalFailure())
            return;
        RemoveTree(PlantRoot);
        for (const std::wstring& Path : {PlantRoot, AppFolder, StartFolder, Sentinels})
            ASSERT_TRUE(CreateDirectoryW(Path.c_str(), nullptr));
        const fs::path Built = fs::path(TestFile(PLANT_DIR, L"tests\\plant"));
        for (const std::wstring& Into : {AppFolder, StartFolder}) {
            for (const wchar_t* Name : Imports)
                ASSERT_TRUE(CopyFileW((Built / (std::wstring(Name) + L".dll")).c_str(),
                                      (Into + L"\\" + Name + L".dll").c_str(), FALSE));
            for (const wchar_t* Name : LoadedLater)
                ASSERT_TRUE(CopyFileW((Built / (std::wstring(Name) + L".dll")).c_str(),
                                      (Into + L"\\" + Name + L".dll").c_str(), FALSE));
        }
        ASSERT_TRUE(
            CopyFileW(SetupExe().c_str(), (AppFolder + L"\\PlantedSetup.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(TestFile(PLANT_CONTROL, L"tests\\plant_control.exe").c_str(),
                              (AppFolder + L"\\PlantControl.exe").c_str(), FALSE));
    }
    void TearDown() override
    {
        SafeSearch.reset();
        Hostile::TearDown();
        RemoveTree(PlantRoot);
    }

    // The plants only in the folder the program is started in, none beside it, on a system
    // that searches the current folder right after the program's own (SafeDllSearchMode 0, as a
    // machine may be set), with one more plant there: Wine's display driver, winex11.drv, which
    // user32 loads by its name for the first window.
    void PlantOnlyWhereStarted()
    {
        for (const wchar_t* Name : LoadedLater)
            ASSERT_TRUE(DeleteFileW((AppFolder + L"\\" + Name + L".dll").c_str()));
        ASSERT_TRUE(
            CopyFileW((fs::path(TestFile(PLANT_DIR, L"tests\\plant")) / L"winex11.drv").c_str(),
                      (StartFolder + L"\\winex11.drv").c_str(), FALSE));
        SafeSearch = std::make_unique<TMachineValue>(
            L"System\\CurrentControlSet\\Control\\Session Manager", L"SafeDllSearchMode");
        ASSERT_TRUE(SafeSearch->Set(0));
    }

    std::unique_ptr<TMachineValue> SafeSearch;
};

// The control: a program that loads a library by name does get the planted one, version.dll
// from beside it, and (under Wine, with the plants only where it is started and the current
// folder searched early) the theme library from there; without that call no sentinel comes. So
// the planted libraries would run if Setup.exe took them.
TEST_F(Planted, ControlProgramLoadsThePlantedLibrary)
{
    TOverrides Overrides(L"PlantControl.exe");
    for (const wchar_t* Name : LoadedLater)
        ASSERT_TRUE(Overrides.NativeFirst(Name));
    const struct
    {
        const wchar_t* Load;
        bool OnlyWhereStarted;
        const char* Left;
    } Cases[] = {{L"", false, ""},
                 {L"version.dll", false, "version.dll (dynamic) "},
                 {L"uxtheme.dll", true, "uxtheme.dll (dynamic) "}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Narrow(Case.Load));
        if (Case.OnlyWhereStarted) {
            if (!UnderWine())
                break; // the search mode is the machine owner's own on Windows
            RemoveTree(Sentinels);
            ASSERT_TRUE(CreateDirectoryW(Sentinels.c_str(), nullptr));
            PlantOnlyWhereStarted();
        }
        // The control takes the library's name from its environment, which it inherits.
        LetHelpersRun();
        SetEnvironmentVariableW(L"PLANT_CONTROL_LOAD", *Case.Load ? Case.Load : nullptr);
        TProgram Control(AppFolder + L"\\PlantControl.exe", -1, StartFolder);
        SetEnvironmentVariableW(L"PLANT_CONTROL_LOAD", nullptr);
        ASSERT_TRUE(Control.Started());
        EXPECT_EQ(Control.WaitForExit(), 0);
        EXPECT_EQ(SentinelsLeft(), Case.Left);
    }
}

// Native first, for the copy of Setup.exe, for every library planted but the three that Wine
// brings in itself.
void PreferPlanted(TOverrides& Overrides)
{
    for (const wchar_t* Name : LoadedLater) {
        bool WinesOwn = std::find_if(std::begin(LoadedByWineItself), std::end(LoadedByWineItself),
                                     [Name](const wchar_t* Own) {
                                         return std::wcscmp(Own, Name) == 0;
                                     }) != std::end(LoadedByWineItself);
        if (!WinesOwn) {
            ASSERT_TRUE(Overrides.NativeFirst(Name));
        }
    }
}

// Setup.exe, its folder missing first (the error box, the window), then Setup pressed once the
// folder is there (the completion box): no planted library runs in it.
void ExpectNoPlantedLibraryRuns(TProgram& Program)
{
    ASSERT_TRUE(Program.Started());
    HWND Box = Program.WaitForWindow(AnyWindow);
    ASSERT_NE(Box, nullptr) << "sentinels: " << SentinelsLeft();
    EXPECT_TRUE(ShowsText(Box, InvalidFileName)) << Narrow(TextsOf(Box));
    EXPECT_EQ(Program.ModulesFromElsewhere(), "") << "libraries not the system's, at the error box";
    ASSERT_TRUE(PressOk(Box));
    HWND Window = Program.WaitForWindow(MainWindow);
    ASSERT_NE(Window, nullptr);
    ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
    ASSERT_TRUE(PressButton(Window, L"Setup"));
    HWND Done = Program.WaitForWindow([](HWND W) { return ShowsText(W, Completed); });
    ASSERT_NE(Done, nullptr);
    const TExpectedBox Expected = ExpectedBox(L"PlantedSetup.exe");
    EXPECT_EQ(ClassOf(Done), ClassOfBox(Expected)) << Expected.Why;
    EXPECT_EQ(Program.ModulesFromElsewhere(), "") << "libraries not the system's, at the box";
    ASSERT_TRUE(PressOk(Done));
    EXPECT_EQ(Program.WaitForExit(), 0);
    EXPECT_TRUE(Exists(Marker));
    EXPECT_EQ(SentinelsLeft(), "");
}

TEST_F(Planted, SetupLoadsNoPlantedLibrary)
{
    TOverrides Overrides(L"PlantedSetup.exe");
    PreferPlanted(Overrides);
    if (HasFatalFailure())
        return;
    TProgram Program(AppFolder + L"\\PlantedSetup.exe", -1, StartFolder);
    ExpectNoPlantedLibraryRuns(Program);
}

// The same where the library-search flags are missing (Vista and 7 without the 2011 update):
// the common controls come by their bare name there, which the manifest's side-by-side
// redirection resolves before the program's folder is searched. Once more with the plants only
// in the folder it is started in, searched early (PlantOnlyWhereStarted): what the system's own
// libraries load later by a bare name (under Wine the display driver; the theme library, which
// user32 loads so too, the program has loaded by its full path before) still comes from the
// system folder, since the program takes the current folder out of the search.
TEST_F(Planted, SetupLoadsNoPlantedLibraryWithoutTheNewerLoaderFunctions)
{
    if (!UnderWine())
        GTEST_SKIP() << "hides functions in the system's libraries as Wine maps them; on Windows "
                        "itself they are there or not as the system has them";
    for (bool OnlyWhereStarted : {false, true}) {
        SCOPED_TRACE(OnlyWhereStarted ? "planted only where started" : "planted in both folders");
        TOverrides Overrides(L"PlantedSetup.exe");
        PreferPlanted(Overrides);
        if (OnlyWhereStarted) {
            RemoveTree(Folder);
            PlantOnlyWhereStarted();
            ASSERT_TRUE(Overrides.NativeFirst(L"winex11.drv"));
        }
        if (HasFatalFailure())
            return;
        TOlderProgram Program(AppFolder + L"\\PlantedSetup.exe", Windows7WithoutTheUpdate(),
                              StartFolder);
        ExpectNoPlantedLibraryRuns(Program);
        EXPECT_EQ(Program.Failures(), "");
        const std::vector<std::string> Hidden = Program.HiddenSoFar();
        EXPECT_NE(std::find(Hidden.begin(), Hidden.end(), "KERNEL32.dll!SetDefaultDllDirectories"),
                  Hidden.end());
    }
}

} // namespace
