#include "systemfunctions.h"

#include <cstring>
#include <cwchar>

namespace {

// Only the system folder is searched for the libraries the program loads: a library planted
// beside the executable or in the current folder never runs. Done among the program's statics,
// before anything loads one. Where the search flags are refused, the system folder as the
// library folder takes the current folder out of the search; an empty one would on Windows, but
// Wine takes an empty one for none and keeps searching the current folder.
const struct TLibrarySearch
{
    TLibrarySearch()
    {
        wchar_t System[MAX_PATH];
        UINT Length = GetSystemDirectoryW(System, MAX_PATH);
        SetDllDirectoryW(Length && Length < MAX_PATH ? System : L"");
        if (auto SetDefault = SystemFunctions().SetDefaultDllDirectories)
            SetDefault(0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */);
    }
} LibrarySearch;

} // namespace

namespace {

// Whether the program's activation context (its manifest) sends the library Name to a
// side-by-side assembly: a load by the bare name then takes the assembly's copy, before any
// folder is searched.
bool SideBySide(const wchar_t* Name)
{
    ACTCTX_SECTION_KEYED_DATA Data = {sizeof(Data)};
    return FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, Name,
                                    &Data);
}

// From the system folder, or from the side-by-side assembly the manifest names for it: through
// the search flag where the system takes it (the manifest's redirection comes first). Vista and
// 7 without the 2011 update refuse the flag: there a library the manifest redirects comes by its
// bare name, since a full path would bypass the redirection, and every other by its full path
// in the system folder.
HMODULE LoadSystemLibrary(const TSystemFunctions& F, const wchar_t* Name)
{
    if (F.SetDefaultDllDirectories)
        return F.LoadLibraryExW(Name, nullptr, 0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */);
    if (SideBySide(Name))
        return F.LoadLibraryExW(Name, nullptr, 0);
    // The folder, a backslash and the name, in one buffer; a path longer than a buffer of
    // MAX_PATH is refused, as the system refuses it.
    wchar_t Path[MAX_PATH];
    UINT Length = GetSystemDirectoryW(Path, MAX_PATH);
    size_t NameLength = wcslen(Name);
    if (!Length || Length + 1 + NameLength >= MAX_PATH)
        return nullptr;
    Path[Length] = L'\\';
    std::memcpy(Path + Length + 1, Name, (NameLength + 1) * sizeof(wchar_t));
    // What the library itself needs is looked for in its own folder first.
    return F.LoadLibraryExW(Path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

decltype(TSystemFunctions::GetDpiForMonitor) MonitorDpiFunctionOf(const TSystemFunctions& F)
{
    return LibraryFunction<decltype(TSystemFunctions::GetDpiForMonitor)>(
        LoadSystemLibrary(F, L"shcore.dll"), "GetDpiForMonitor");
}

UINT SystemDpi()
{
    HDC Screen = GetDC(nullptr);
    UINT Dpi = UINT(GetDeviceCaps(Screen, LOGPIXELSY));
    ReleaseDC(nullptr, Screen);
    return Dpi ? Dpi : 96;
}

} // namespace

TSystemFunctions& SystemFunctions()
{
    static TSystemFunctions Functions = [] {
        HMODULE Kernel = GetModuleHandleW(L"kernel32.dll"), User = GetModuleHandleW(L"user32.dll");
        TSystemFunctions F = {};
        F.LoadLibraryExW = ::LoadLibraryExW;
        F.SetDefaultDllDirectories = LibraryFunction<decltype(F.SetDefaultDllDirectories)>(
            Kernel, "SetDefaultDllDirectories");
        F.GetDpiForWindow = LibraryFunction<decltype(F.GetDpiForWindow)>(User, "GetDpiForWindow");
        if (!F.GetDpiForWindow)
            F.GetDpiForMonitor = MonitorDpiFunctionOf(F);
        F.AdjustWindowRectExForDpi =
            LibraryFunction<decltype(F.AdjustWindowRectExForDpi)>(User, "AdjustWindowRectExForDpi");
        F.GetSystemMetricsForDpi =
            LibraryFunction<decltype(F.GetSystemMetricsForDpi)>(User, "GetSystemMetricsForDpi");
        F.SystemParametersInfoForDpi = LibraryFunction<decltype(F.SystemParametersInfoForDpi)>(
            User, "SystemParametersInfoForDpi");
        return F;
    }();
    return Functions;
}

HMODULE SystemLibrary(const wchar_t* Name)
{
    return LoadSystemLibrary(SystemFunctions(), Name);
}

HMODULE ThemeLibrary()
{
    // The theme library loads msimg32 later by its bare name (Wine's, as a delayed import, which
    // the search above does not govern): loaded first from the system folder, this copy is the
    // one that name then gives.
    static const HMODULE Library = (SystemLibrary(L"msimg32.dll"), SystemLibrary(L"uxtheme.dll"));
    return Library;
}

HMODULE CommonControls()
{
    ThemeLibrary();
    static const HMODULE Library = SystemLibrary(L"comctl32.dll");
    return Library;
}

UINT WindowDpi(HWND Window)
{
    const TSystemFunctions& F = SystemFunctions();
    if (F.GetDpiForWindow && Window)
        if (UINT Dpi = F.GetDpiForWindow(Window))
            return Dpi;
    if (F.GetDpiForMonitor) {
        // A per-monitor aware process is told the system's resolution by the screen's DC.
        HMONITOR Monitor = Window ? MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST)
                                  : MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
        UINT X = 0, Y = 0;
        if (SUCCEEDED(F.GetDpiForMonitor(Monitor, 0 /* MDT_EFFECTIVE_DPI */, &X, &Y)) && Y)
            return Y;
    }
    return SystemDpi();
}

int ScaleToDpi(int Length, UINT Dpi, int DesignDpi)
{
    return MulDiv(Length, int(Dpi), DesignDpi > 0 ? DesignDpi : 96);
}

void AdjustWindowRectForDpi(RECT* Rect, DWORD Style, DWORD ExStyle, UINT Dpi)
{
    auto ForDpi = SystemFunctions().AdjustWindowRectExForDpi;
    if (!ForDpi || !ForDpi(Rect, Style, FALSE, ExStyle, Dpi))
        AdjustWindowRectEx(Rect, Style, FALSE, ExStyle);
}

int SystemMetricForDpi(int Index, UINT Dpi)
{
    auto ForDpi = SystemFunctions().GetSystemMetricsForDpi;
    return ForDpi ? ForDpi(Index, Dpi) : GetSystemMetrics(Index);
}

NONCLIENTMETRICSW NonClientMetrics(UINT Dpi)
{
    NONCLIENTMETRICSW Metrics = {sizeof(Metrics)};
    auto ForDpi = SystemFunctions().SystemParametersInfoForDpi;
    if (ForDpi && ForDpi(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0, Dpi))
        return Metrics;
    // At the system's resolution. Before Vista the structure ends before its last member.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0)) {
        Metrics.cbSize = sizeof(Metrics) - sizeof(Metrics.iPaddedBorderWidth);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, Metrics.cbSize, &Metrics, 0);
    }
    int System = int(SystemDpi());
    Metrics.lfMessageFont.lfHeight = ScaleToDpi(Metrics.lfMessageFont.lfHeight, Dpi, System);
    Metrics.lfCaptionFont.lfHeight = ScaleToDpi(Metrics.lfCaptionFont.lfHeight, Dpi, System);
    return Metrics;
}
