#include "winapi.h"

#include "../controls.h"
#include "../forms.h"

#include <cstdlib>

namespace {

// Only the system folder is searched for the libraries the program loads: a library planted
// beside the executable or in the current folder never runs. Done before anything loads one.
void RestrictLibrarySearch()
{
    SetDllDirectoryW(L"");
    if (auto SetDefault = SystemFunctions().SetDefaultDllDirectories)
        SetDefault(0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */);
}

const bool LibrarySearchRestricted = (RestrictLibrarySearch(), true);

} // namespace

// An exception that nothing catches ends the program at once. Without this, the runtime's
// default prints the exception's demangled type to a console that a windowed program does not
// have, and its demangler alone would be a fifth of the executable.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx

HINSTANCE Instance()
{
    return GetModuleHandleW(nullptr);
}

TSystemFunctions& SystemFunctions()
{
    static TSystemFunctions Functions = [] {
        HMODULE Kernel = GetModuleHandleW(L"kernel32.dll"), User = GetModuleHandleW(L"user32.dll");
        TSystemFunctions F = {};
        F.LoadLibraryExW = ::LoadLibraryExW;
        F.SetDefaultDllDirectories = LibraryFunction<decltype(F.SetDefaultDllDirectories)>(
            Kernel, "SetDefaultDllDirectories");
        F.GetDpiForWindow = LibraryFunction<decltype(F.GetDpiForWindow)>(User, "GetDpiForWindow");
        F.AdjustWindowRectExForDpi = LibraryFunction<decltype(F.AdjustWindowRectExForDpi)>(
            User, "AdjustWindowRectExForDpi");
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
    return SystemFunctions().LoadLibraryExW(Name, nullptr,
                                            0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */);
}

decltype(TSystemFunctions::GetDpiForMonitor) MonitorDpiFunction()
{
    return LibraryFunction<decltype(TSystemFunctions::GetDpiForMonitor)>(
        SystemLibrary(L"shcore.dll"), "GetDpiForMonitor");
}

HMODULE ThemeLibrary()
{
    static const HMODULE Library = SystemLibrary(L"uxtheme.dll");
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
    if (SystemFunctions().GetDpiForWindow && Window)
        if (UINT Dpi = SystemFunctions().GetDpiForWindow(Window))
            return Dpi;
    HDC Screen = GetDC(nullptr);
    UINT Dpi = UINT(GetDeviceCaps(Screen, LOGPIXELSY));
    ReleaseDC(nullptr, Screen);
    return Dpi ? Dpi : 96;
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

LOGFONTW MessageFont(UINT Dpi)
{
    NONCLIENTMETRICSW Metrics = {sizeof(Metrics)};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
    Metrics.lfMessageFont.lfHeight = -ScaleToDpi(12, Dpi, 96);
    return Metrics.lfMessageFont;
}

void PlaceControl(TControl& Control)
{
    HWND Window = static_cast<HWND>(Control.Handle());
    if (!Window || !Control.Parent)
        return;
    HWND Form = static_cast<HWND>(Control.Parent->Handle());
    UINT Dpi = WindowDpi(Form);
    int Ppi = Control.Parent->PixelsPerInch;
    SetWindowPos(Window, nullptr, ScaleToDpi(Control.Left, Dpi, Ppi),
                 ScaleToDpi(Control.Top, Dpi, Ppi), ScaleToDpi(Control.Width, Dpi, Ppi),
                 ScaleToDpi(Control.Height, Dpi, Ppi), SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(Window, WM_SETFONT, SendMessageW(Form, WM_GETFONT, 0, 0), TRUE);
}
