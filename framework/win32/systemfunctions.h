// The system's functions that older systems lack, the libraries loaded from the system folder,
// and the resolution windows are drawn at.
#pragma once

#include "native.h"

// The system functions whose absence (an older Windows) or refusal the backend handles, looked
// up once; null where the system has none. A member may be replaced, by null or by another
// function of the same type: from then on the backend takes the path of a system that lacks the
// function, or answers as that function does.
struct TSystemFunctions
{
    HMODULE(WINAPI* LoadLibraryExW)(const wchar_t*, HANDLE, DWORD);
    // Windows 8, and Vista and 7 with the 2011 library-search update: the same systems whose
    // LoadLibraryExW takes LOAD_LIBRARY_SEARCH_SYSTEM32.
    BOOL(WINAPI* SetDefaultDllDirectories)(DWORD);
    UINT(WINAPI* GetDpiForWindow)(HWND); // Windows 10 1607
    // shcore's, Windows 8.1; looked up only where GetDpiForWindow is missing.
    HRESULT(WINAPI* GetDpiForMonitor)(HMONITOR, int, UINT*, UINT*);
    BOOL(WINAPI* AdjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT);
    int(WINAPI* GetSystemMetricsForDpi)(int, UINT);
    BOOL(WINAPI* SystemParametersInfoForDpi)(UINT, UINT, void*, UINT, UINT);
};
TSystemFunctions& SystemFunctions();

// A library of the system's, from the system folder, or from the side-by-side assembly that the
// program's manifest names for it (the common controls 6); never from another folder.
HMODULE SystemLibrary(const wchar_t* Name);

// The system's theme library and common controls, each loaded once. The theme library comes
// first: the common controls load it by name themselves, and so take this one; and before it the
// library it loads by name itself (msimg32), for the same reason.
HMODULE ThemeLibrary();
HMODULE CommonControls();

// A function of a library, looked up at run time: null where the library or the function is
// missing (an older Windows).
template <class F> F LibraryFunction(HMODULE Library, const char* Name)
{
    return Library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(Library, Name)))
                   : nullptr;
}

// The resolution a window is drawn at: its own (Windows 10 1607), else its monitor's (8.1),
// else the system's.
UINT WindowDpi(HWND Window);
// A length of the design, at the resolution Dpi.
int ScaleToDpi(int Length, UINT Dpi, int DesignDpi);
// The outer size of a window whose client area is Rect, at Dpi.
void AdjustWindowRectForDpi(RECT* Rect, DWORD Style, DWORD ExStyle, UINT Dpi);
int SystemMetricForDpi(int Index, UINT Dpi);
// The system's fonts at Dpi, among them those of message boxes' text (lfMessageFont) and of
// windows' captions (lfCaptionFont).
NONCLIENTMETRICSW NonClientMetrics(UINT Dpi);
