// The backend's own use of the system: where a window's resolution comes from, and how the
// system's libraries are loaded, also on the older systems whose functions Wine always has.
// Wine exports every function of TSystemFunctions whatever version it reports, so a test puts
// null, or a stand-in of its own, in a member to take the path of an older system.
// These tests, the resolution's tests of the boxes and forms, and WindowsVersion run again under
// each other Windows version Wine reports (tests/e2e/win32/CMakeLists.txt).
#include "framework/win32/systemfunctions.h"
#include "win32/kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The system's functions as this process found them, put back after each test.
class SystemFunctionsSwapped : public ::testing::Test
{
protected:
    TSystemFunctions Saved = SystemFunctions();
    void TearDown() override { SystemFunctions() = Saved; }
};

std::wstring Lower(std::wstring Text)
{
    for (wchar_t& C : Text)
        C = wchar_t(towlower(C));
    return Text;
}

std::wstring SystemFolder()
{
    wchar_t Folder[MAX_PATH] = {};
    GetSystemDirectoryW(Folder, MAX_PATH);
    return Lower(Folder);
}

std::wstring FolderOf(HMODULE Module)
{
    wchar_t Path[MAX_PATH] = {};
    GetModuleFileNameW(Module, Path, MAX_PATH);
    std::wstring Text = Lower(Path);
    return Text.substr(0, Text.rfind(L'\\'));
}

DWORD RegistryNumber(HKEY Root, const wchar_t* Key, const wchar_t* Name)
{
    DWORD Data = 0, Size = sizeof(Data);
    return RegGetValueW(Root, Key, Name, RRF_RT_REG_DWORD, nullptr, &Data, &Size) == ERROR_SUCCESS
               ? Data
               : 0;
}

// The system's resolution as it was set from outside this process. Under Wine: the prefix's
// LogPixels, the user's, else the machine's (96 in a prefix as wineboot makes it). On Windows:
// the resolution applied at sign-in.
UINT SystemDpi()
{
    if (!UnderWine())
        return RegistryNumber(HKEY_CURRENT_USER, L"Control Panel\\Desktop\\WindowMetrics",
                              L"AppliedDPI");
    if (DWORD Dpi = RegistryNumber(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels"))
        return Dpi;
    return RegistryNumber(HKEY_LOCAL_MACHINE,
                          L"System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts",
                          L"LogPixels");
}

// Stand-ins for the system's answers on a monitor that is not at the system's resolution.
UINT WINAPI WindowAt120(HWND)
{
    return 120;
}
HRESULT WINAPI MonitorAt144(HMONITOR Monitor, int Type, UINT* X, UINT* Y)
{
    if (!Monitor || Type != 0 /* MDT_EFFECTIVE_DPI */)
        return E_INVALIDARG;
    *X = *Y = 144;
    return S_OK;
}
HRESULT WINAPI MonitorFails(HMONITOR, int, UINT*, UINT*)
{
    return E_FAIL;
}

struct TDpiCase
{
    const char* System;
    decltype(TSystemFunctions::GetDpiForWindow) ForWindow;
    decltype(TSystemFunctions::GetDpiForMonitor) ForMonitor;
    UINT Dpi; // 0: the system's
};

void PrintTo(const TDpiCase& Case, std::ostream* Out)
{
    *Out << Case.System;
}

class WindowResolution : public SystemFunctionsSwapped,
                         public ::testing::WithParamInterface<TDpiCase>
{
};

} // namespace

TEST_P(WindowResolution, ComesFromTheNewestSourceTheSystemHas)
{
    const TDpiCase& Case = GetParam();
    SystemFunctions().GetDpiForWindow = Case.ForWindow;
    SystemFunctions().GetDpiForMonitor = Case.ForMonitor;
    HWND Window = CreateWindowExW(0, L"Static", L"", WS_POPUP, 10, 10, 100, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(Window, nullptr);
    UINT Expected = Case.Dpi ? Case.Dpi : SystemDpi();
    ASSERT_NE(Expected, 0u) << "the system's resolution is set nowhere";
    EXPECT_EQ(WindowDpi(Window), Expected);
    DestroyWindow(Window);
}

INSTANTIATE_TEST_SUITE_P(
    Win32, WindowResolution,
    ::testing::Values(TDpiCase{"Windows10Since1607", WindowAt120, MonitorAt144, 120},
                      TDpiCase{"Windows81", nullptr, MonitorAt144, 144},
                      TDpiCase{"Windows81MonitorUnknown", nullptr, MonitorFails, 0},
                      TDpiCase{"Windows7", nullptr, nullptr, 0}),
    [](const ::testing::TestParamInfo<TDpiCase>& Info) { return std::string(Info.param.System); });

TEST(Win32, TheMonitorsResolutionComesFromShcoreInTheSystemFolder)
{
    // As the backend looks it up where the system has no GetDpiForWindow.
    auto Function = LibraryFunction<decltype(TSystemFunctions::GetDpiForMonitor)>(
        SystemLibrary(L"shcore.dll"), "GetDpiForMonitor");
    ASSERT_NE(Function, nullptr);
    HMODULE Module = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<const wchar_t*>(Function), &Module));
    EXPECT_EQ(FolderOf(Module), SystemFolder());
}

namespace {

// LoadLibraryExW of Vista and 7 without the 2011 update: the search flags are refused.
std::vector<std::wstring> Asked;
HMODULE WINAPI RefusesSearchFlags(const wchar_t* Name, HANDLE File, DWORD Flags)
{
    Asked.push_back(Name);
    if (Flags & 0x00001F00) { // LOAD_LIBRARY_SEARCH_*
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryExW(Name, File, Flags);
}

using SystemLibraries = SystemFunctionsSwapped;

} // namespace

// Where the flags are refused, a full path keeps the other folders out, but it would also pass
// by the manifest's side-by-side redirection: the common controls, which this program's
// manifest asks for in version 6 (tests/support/win32/tests.manifest), come by their bare name,
// which the redirection resolves to the side-by-side assembly's copy; the libraries of no
// assembly by their full path in the system folder.
TEST_F(SystemLibraries, ComeByFullPathOrThroughTheManifestWhereTheSearchFlagsAreRefused)
{
    SystemFunctions().LoadLibraryExW = RefusesSearchFlags;
    SystemFunctions().SetDefaultDllDirectories = nullptr;
    const struct
    {
        const wchar_t* Name;
        bool SideBySide;
    } Libraries[] = {{L"uxtheme.dll", false}, {L"comctl32.dll", true}, {L"shcore.dll", false}};
    wchar_t Windows[MAX_PATH] = {};
    GetWindowsDirectoryW(Windows, MAX_PATH);
    const std::wstring Assemblies = Lower(Windows) + L"\\winsxs\\";
    for (const auto& Library : Libraries) {
        SCOPED_TRACE(Library.Name);
        Asked.clear();
        HMODULE Module = SystemLibrary(Library.Name);
        ASSERT_NE(Module, nullptr);
        const std::wstring Expected =
            Library.SideBySide ? Library.Name : SystemFolder() + L"\\" + Library.Name;
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_EQ(Lower(Asked[0]), Expected);
        if (Library.SideBySide) {
            EXPECT_EQ(FolderOf(Module).rfind(Assemblies, 0), 0u)
                << "from " << testing::PrintToString(FolderOf(Module));
        } else {
            EXPECT_EQ(FolderOf(Module), SystemFolder());
        }
    }
}

TEST_F(SystemLibraries, ComeFromTheSystemFolderByTheSearchFlag)
{
    for (const wchar_t* Name : {L"uxtheme.dll", L"shcore.dll"}) {
        HMODULE Module = SystemLibrary(Name);
        ASSERT_NE(Module, nullptr) << "no " << Name;
        EXPECT_EQ(FolderOf(Module), SystemFolder());
    }
}
