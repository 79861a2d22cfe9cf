#include "helper_program.h"

#include <windows.h>

#include <string>

const wchar_t* const HelperVariable = L"SETUP_TESTS_HELPER";

bool StartedByTheTests()
{
    return GetEnvironmentVariableW(HelperVariable, nullptr, 0) > 0;
}

int SayWhatThisIs(const wchar_t* What)
{
    wchar_t Path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, Path, MAX_PATH);
    std::wstring Name = Path;
    Name.erase(0, Name.find_last_of(L'\\') + 1);
    const std::wstring Line = Name + L": " + What +
                              L". It is one of the Setup tests' helpers, which the tests start "
                              L"themselves; on its own it does nothing. Run run-tests.cmd instead.";
    // A program without a console of its own: its output where it was redirected to, else the
    // console of the command prompt it was started from, else a box.
    HANDLE Output = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((Output == nullptr || Output == INVALID_HANDLE_VALUE) &&
        AttachConsole(ATTACH_PARENT_PROCESS))
        Output = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (Output == nullptr || Output == INVALID_HANDLE_VALUE) {
        // Looked up only here: a helper that imports nothing but the system's core (the control
        // of the planted libraries) keeps to it.
        using TMessageBox = int(WINAPI*)(HWND, const wchar_t*, const wchar_t*, UINT);
        HMODULE User = LoadLibraryExW(L"user32.dll", nullptr, 0x00000800 /* system folder */);
        auto Box = User ? reinterpret_cast<TMessageBox>(
                              reinterpret_cast<void*>(GetProcAddress(User, "MessageBoxW")))
                        : nullptr;
        if (Box)
            Box(nullptr, Line.c_str(), Name.c_str(), MB_OK | MB_ICONINFORMATION);
        return 2;
    }
    const std::wstring Text = Line + L"\r\n";
    int Length = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), int(Text.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string Bytes(Length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), int(Text.size()), Bytes.data(), Length, nullptr,
                        nullptr);
    DWORD Written = 0;
    WriteFile(Output, Bytes.data(), DWORD(Bytes.size()), &Written, nullptr);
    return 2;
}

void LetHelpersRun()
{
    SetEnvironmentVariableW(HelperVariable, L"1");
}
