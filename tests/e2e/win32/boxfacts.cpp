// What the system tells a program started as Setup.exe is (the same manifest, the same file name)
// about the facts that choose its completion box, measured with the system's own calls and none
// of the framework's: the common controls that a load by their bare name gives it (their path,
// and the version their DllGetVersion reports), the Windows version RtlGetVersion reports to it,
// and whether a visual style is in use for it (IsThemeActive and IsAppThemed). It writes them to
// boxfacts.txt beside itself, one "name=value" a line, and ends with 0. Started on its own, not
// by the tests, it says what it is and ends with 2.
#include "win32/helper_program.h"

#include <windows.h>

#include <shlwapi.h>

#include <cstdio>
#include <string>

namespace {

template <class F> F Function(HMODULE Library, const char* Name)
{
    return Library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Library, Name)))
                   : nullptr;
}

std::string Utf8(const std::wstring& Text)
{
    int Length = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string Bytes(Length > 0 ? Length - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, Bytes.data(), Length, nullptr, nullptr);
    return Bytes;
}

std::wstring ModulePath(HMODULE Module)
{
    wchar_t Path[MAX_PATH] = L"";
    DWORD Length = GetModuleFileNameW(Module, Path, MAX_PATH);
    return std::wstring(Path, Length < MAX_PATH ? Length : 0);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (!StartedByTheTests())
        return SayWhatThisIs(L"tells the tests which box the system calls for");
    std::string Facts;

    HMODULE Controls = LoadLibraryW(L"comctl32.dll");
    DLLVERSIONINFO Version = {sizeof(Version)};
    auto GetVersion = Function<DLLGETVERSIONPROC>(Controls, "DllGetVersion");
    if (!GetVersion || FAILED(GetVersion(&Version)))
        Version = {};
    Facts += "comctl32=" + Utf8(Controls ? ModulePath(Controls) : L"") + "\n";
    Facts += "comctl32.version=" + std::to_string(Version.dwMajorVersion) + "." +
             std::to_string(Version.dwMinorVersion) + "\n";

    using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto GetWindows = Function<TRtlGetVersion>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
    OSVERSIONINFOW Windows = {sizeof(Windows)};
    if (!GetWindows || GetWindows(&Windows) != 0)
        Windows = {};
    Facts += "windows=" + std::to_string(Windows.dwMajorVersion) + "." +
             std::to_string(Windows.dwMinorVersion) + "\n";

    HMODULE Theme = LoadLibraryW(L"uxtheme.dll");
    auto Active = Function<BOOL(WINAPI*)()>(Theme, "IsThemeActive");
    auto AppThemed = Function<BOOL(WINAPI*)()>(Theme, "IsAppThemed");
    Facts += std::string("visualstyle=") +
             (Active && AppThemed && Active() && AppThemed() ? "1" : "0") + "\n";

    std::wstring Output = ModulePath(nullptr);
    Output.erase(Output.find_last_of(L'\\') + 1);
    Output += L"boxfacts.txt";
    HANDLE File = CreateFileW(Output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return 1;
    DWORD Written = 0;
    bool Done = WriteFile(File, Facts.data(), DWORD(Facts.size()), &Written, nullptr) &&
                Written == Facts.size();
    return CloseHandle(File) && Done ? 0 : 1;
}
