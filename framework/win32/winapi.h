// The Win32 backend's own header: the API as the backend uses it, and what its files share.
// wchar_t is UTF-16 here, so texts pass through as they are.
#pragma once

#include "../system.h"

#include <windows.h>

#include <commctrl.h>

// The runtime's DeleteFile is ours, not the API's macro.
#undef DeleteFile

inline const wchar_t* W(const String& Text)
{
    return reinterpret_cast<const wchar_t*>(Text.c_str());
}

inline String FromW(const wchar_t* Text)
{
    return Text ? String(reinterpret_cast<const char16_t*>(Text)) : String();
}

class TControl;

// The module the program's resources are in.
HINSTANCE Instance();

// The system functions whose absence (an older Windows) or refusal the backend handles, looked
// up once; null where the system has none. Wine exports every one of them whatever version it
// reports, so a test puts null, or a stand-in of its own, in a member to take the path of an
// older system.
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
// shcore's GetDpiForMonitor, from the system folder; null before Windows 8.1.
decltype(TSystemFunctions::GetDpiForMonitor) MonitorDpiFunction();

// A library of the system's, from the system folder only.
HMODULE SystemLibrary(const wchar_t* Name);

// The system's theme library and common controls, each loaded once. The theme library comes
// first: the common controls load it by name themselves, and so take this one.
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
// The system's font for the text of message boxes, at Dpi.
LOGFONTW MessageFont(UINT Dpi);

// The resolution a form's window is laid out for: the last one Windows announced to it.
UINT FormDpi(HWND Form);
// Places a control on its form at the form's resolution, in the form's font.
void PlaceControl(TControl& Control);

// The window a dialog of the application belongs to: the active form's, else the thread's
// active window, else the application's hidden window.
HWND DialogOwner();

// The two boxes ShowMessagePos chooses between.

// What the choice rests on.
struct TBoxFacts
{
    bool Windows6;        // Windows Vista or later
    bool CommonControls6; // the common controls in use are version 6 or later
    bool VisualStyle;     // a visual style is in use, for this application too
    bool Latest;          // UseLatestCommonDialogs
};
// The facts of this system and this run, now.
TBoxFacts BoxFacts();
// The task dialog, or else the framework's own box.
bool TaskDialogChosen(const TBoxFacts& Facts);

using TTaskDialogIndirect = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
// The common controls' task dialog function; null where they have none.
TTaskDialogIndirect TaskDialogFunction();

// The task dialog through TaskDialog, owned by the dialog owner, at X and Y unless they are
// -1; what TaskDialog returned.
HRESULT ShowTaskDialog(TTaskDialogIndirect TaskDialog, const String& Msg, int X, int Y);

// The framework's own box, centred in its monitor's work area unless X or Y says otherwise,
// with every other window of the thread disabled while it is up.
void ShowMessageForm(const String& Msg, int X, int Y);

// The box the facts choose; the own box where the task dialog cannot be shown.
void ShowBox(const TBoxFacts& Facts, TTaskDialogIndirect TaskDialog, const String& Msg, int X,
             int Y);

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
