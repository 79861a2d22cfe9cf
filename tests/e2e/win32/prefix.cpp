#include "prefix.h"

#include "tempdir.h"
#include "win32/helper_program.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

const std::wstring Folder = L"C:\\RilHoKet4";
const std::wstring Marker = Folder + L"\\datqorbTXT.dat";
const std::wstring Completed = L"Upgrade dokončeno.";
const std::wstring InvalidFileName = L"Invalid filename.";
const std::wstring AccessDenied = L"File access denied.";

const std::function<bool(HWND)> AnyWindow = [](HWND) { return true; };
const std::function<bool(HWND)> MainWindow = WindowIs(L"TForm1", L"Quarbo TEST");

std::wstring SetupExe()
{
    return TestFile(SETUP_EXE, L"Setup.exe");
}

namespace {

// The probe's lines, "name=value" each, as a table.
std::map<std::string, std::string> FactsIn(const std::string& Text)
{
    std::map<std::string, std::string> Facts;
    size_t Start = 0;
    while (Start < Text.size()) {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        std::string Line = Text.substr(Start, End - Start);
        size_t Equals = Line.find('=');
        if (Equals != std::string::npos)
            Facts[Line.substr(0, Equals)] = Line.substr(Equals + 1);
        Start = End + 1;
    }
    return Facts;
}

// The major number of a version "major.minor"; 0 when there is none.
int Major(const std::string& Version)
{
    return std::atoi(Version.c_str());
}

} // namespace

TExpectedBox ExpectedBox(const std::wstring& Executable)
{
    const std::wstring Name = fs::path(Executable).filename().wstring();
    // The probe under the program's file name, in a folder of its own: a temporary one, or, for
    // a name too long for that, one beside the program's copy (in a folder the tests made).
    TTempDir Temporary;
    fs::path Dir = Temporary.Path();
    struct TBeside
    {
        fs::path Path;
        ~TBeside()
        {
            std::error_code Ignored;
            if (!Path.empty())
                fs::remove_all(Path, Ignored);
        }
    } Beside;
    if ((Dir / Name).wstring().size() >= MAX_PATH && fs::path(Executable).has_parent_path()) {
        Beside.Path = Dir = fs::path(Executable).parent_path() / L"boxfacts";
        std::error_code Ignored;
        fs::create_directory(Dir, Ignored);
    }
    const fs::path Probe = Dir / Name;
    if (!CopyFileW(TestFile(BOXFACTS, L"tests\\boxfacts.exe").c_str(), Probe.c_str(), FALSE))
        return {false, false,
                "the probe of the box's facts cannot be copied to " + Narrow(Probe.wstring())};
    LetHelpersRun();
    long Code;
    {
        TProgram Program(Probe.wstring());
        if (!Program.Started())
            return {false, false, "the probe of the box's facts does not start"};
        Code = Program.WaitForExit();
    }
    std::map<std::string, std::string> Facts = FactsIn(ReadFile(Dir / "boxfacts.txt"));
    if (Code != 0 || Facts.size() != 4)
        return {false, false, "the probe of the box's facts ended with " + std::to_string(Code)};
    const bool Windows6 = Major(Facts["windows"]) >= 6;
    const bool CommonControls6 = Major(Facts["comctl32.version"]) >= 6;
    const bool Styled = Facts["visualstyle"] == "1";
    const bool TaskDialog = Windows6 && CommonControls6 && Styled;
    return {true, TaskDialog,
            "started as " + Narrow(Name) + ", the probe is told: Windows " + Facts["windows"] +
                ", common controls " + Facts["comctl32.version"] + " (" + Facts["comctl32"] +
                "), " + (Styled ? "a visual style" : "no visual style") + ": " +
                (TaskDialog ? "the task dialog" : "the program's own box")};
}

std::wstring ClassOfBox(const TExpectedBox& Box)
{
    if (!Box.Measured)
        return L"(not measured: " + std::wstring(Box.Why.begin(), Box.Why.end()) + L")";
    return Box.TaskDialog ? L"#32770" : L"TMessageForm";
}

bool Exists(const std::wstring& Path)
{
    return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeFile(const std::wstring& Path, const char* Content)
{
    HANDLE File = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return false;
    DWORD Written = 0;
    bool Done = WriteFile(File, Content, DWORD(strlen(Content)), &Written, nullptr) &&
                Written == strlen(Content);
    return CloseHandle(File) && Done;
}

void RemoveTree(const std::wstring& Path)
{
    if (!WhyNotTheRealFolders().empty())
        return; // they may be someone's own
    std::error_code Ignored;
    if (!fs::exists(Path, Ignored))
        return;
    SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    for (auto It = fs::recursive_directory_iterator(Path, Ignored);
         It != fs::recursive_directory_iterator(); It.increment(Ignored))
        SetFileAttributesW(It->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(Path, Ignored);
}

bool MakeMarkerFolder(bool WithMarker)
{
    RemoveTree(Folder);
    return CreateDirectoryW(Folder.c_str(), nullptr) && (!WithMarker || MakeFile(Marker));
}
