#include "facts.h"

#include <windows.h>

#include <shlwapi.h>

TBoxFacts ReadBoxFacts()
{
    TBoxFacts Facts;
    OSVERSIONINFOW Version = {sizeof(Version)};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExW(&Version))
        Facts.WindowsMajor = Version.dwMajorVersion;
#pragma GCC diagnostic pop

    // By name, so that the process's manifest picks the version, as it does for the program.
    if (HMODULE Controls = LoadLibraryW(L"comctl32.dll")) {
        using TDllGetVersion = HRESULT(CALLBACK*)(DLLVERSIONINFO*);
        auto GetVersion = reinterpret_cast<TDllGetVersion>(
            reinterpret_cast<void*>(GetProcAddress(Controls, "DllGetVersion")));
        DLLVERSIONINFO Info = {sizeof(Info)};
        if (GetVersion && SUCCEEDED(GetVersion(&Info)))
            Facts.CommonControlsMajor = Info.dwMajorVersion;
        Facts.TaskDialogFunction = GetProcAddress(Controls, "TaskDialogIndirect") != nullptr;
    }
    if (HMODULE Theme = LoadLibraryW(L"uxtheme.dll")) {
        using TQuery = BOOL(WINAPI*)();
        auto IsThemeActive = reinterpret_cast<TQuery>(
            reinterpret_cast<void*>(GetProcAddress(Theme, "IsThemeActive")));
        auto IsAppThemed =
            reinterpret_cast<TQuery>(reinterpret_cast<void*>(GetProcAddress(Theme, "IsAppThemed")));
        Facts.VisualStyle = IsThemeActive && IsAppThemed && IsThemeActive() && IsAppThemed();
    }
    return Facts;
}

bool CallsForTaskDialog(const TBoxFacts& Facts)
{
    return Facts.Switch && Facts.WindowsMajor >= 6 && Facts.CommonControlsMajor >= 6 &&
           Facts.TaskDialogFunction && Facts.VisualStyle;
}

std::wstring BoxClassFor(const TBoxFacts& Facts)
{
    return CallsForTaskDialog(Facts) ? L"#32770" : L"TMessageForm";
}

std::string Describe(const TBoxFacts& Facts)
{
    return "Windows " + std::to_string(Facts.WindowsMajor) + ", common controls " +
           std::to_string(Facts.CommonControlsMajor) +
           (Facts.TaskDialogFunction ? " with" : " without") +
           " TaskDialogIndirect, visual style " + (Facts.VisualStyle ? "on" : "off") + ", switch " +
           (Facts.Switch ? "on" : "off") + ": " +
           (CallsForTaskDialog(Facts) ? "the task dialog" : "the framework's own box");
}

unsigned FactsToBits(const TBoxFacts& Facts)
{
    return (Facts.WindowsMajor >= 6 ? 1 : 0) | (Facts.CommonControlsMajor >= 6 ? 2 : 0) |
           (Facts.TaskDialogFunction ? 4 : 0) | (Facts.VisualStyle ? 8 : 0);
}

TBoxFacts FactsFromBits(unsigned Bits)
{
    TBoxFacts Facts;
    Facts.WindowsMajor = Bits & 1 ? 6 : 5;
    Facts.CommonControlsMajor = Bits & 2 ? 6 : 5;
    Facts.TaskDialogFunction = Bits & 4;
    Facts.VisualStyle = Bits & 8;
    return Facts;
}
