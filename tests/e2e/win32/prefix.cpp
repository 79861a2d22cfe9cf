#include "prefix.h"

#include <cstring>
#include <filesystem>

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

// A text or number value of the current user's; Missing when there is none.
std::wstring UserValue(const std::wstring& Key, const std::wstring& Name,
                       const std::wstring& Missing = L"")
{
    wchar_t Data[256] = L"";
    DWORD Size = sizeof(Data) - sizeof(wchar_t), Type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, Key.c_str(), Name.c_str(), RRF_RT_REG_SZ | RRF_RT_REG_DWORD,
                     &Type, Data, &Size) != ERROR_SUCCESS)
        return Missing;
    if (Type == REG_DWORD) {
        DWORD Number = 0;
        std::memcpy(&Number, Data, sizeof(Number));
        return std::to_wstring(Number);
    }
    return Data;
}

// Wine's names of the Windows versions before Vista; every other name it knows is Vista or later.
bool BeforeWindows6(const std::wstring& WineVersion)
{
    for (const wchar_t* Name : {L"win20", L"win30", L"win31", L"win95", L"win98", L"winme",
                                L"nt351", L"nt40", L"win2k", L"winxp", L"winxp64", L"win2003"})
        if (_wcsicmp(WineVersion.c_str(), Name) == 0)
            return true;
    return false;
}

DWORD SystemMajorVersion()
{
    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto Get = reinterpret_cast<TRtlGetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW Version = {sizeof(Version)};
    return Get && Get(&Version) == 0 ? Version.dwMajorVersion : 0;
}

} // namespace

TExpectedBox ExpectedBox(const std::wstring& Executable)
{
    const std::wstring Name = fs::path(Executable).filename().wstring();
    const bool Styled = UserValue(L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager",
                                  L"ThemeActive", L"1") != L"0";
    bool Windows6 = false, CommonControls6 = true;
    std::string Why;
    if (UnderWine()) {
        CommonControls6 = UserValue(L"Software\\Setup tests", L"TwoCommonControlsImages") == L"1";
        std::wstring Version = UserValue(L"Software\\Wine\\AppDefaults\\" + Name, L"Version");
        if (Version.empty())
            Version = UserValue(L"Software\\Wine", L"Version", L"win7");
        Windows6 = !BeforeWindows6(Version);
        Why = std::string("a Wine prefix with ") +
              (CommonControls6 ? "common controls 6 side by side" : "common controls 5.81 only") +
              ", Windows " + Narrow(Version) + " for " + Narrow(Name);
    } else {
        DWORD Major = SystemMajorVersion();
        Windows6 = Major >= 6;
        Why = "Windows " + std::to_string(Major);
    }
    Why += Styled ? ", a visual style" : ", no visual style";
    const bool TaskDialog = Windows6 && CommonControls6 && Styled;
    return {TaskDialog, Why + ": " + (TaskDialog ? "the task dialog" : "the program's own box")};
}

std::wstring ClassOfBox(const TExpectedBox& Box)
{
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
