// The Win32 API as the backend uses it. wchar_t is UTF-16 here, so texts pass through as they are.
#pragma once

#include "../system.h"

#include <windows.h>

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

// The resolution a window is drawn at; the system's when the platform has no per-window one.
UINT WindowDpi(HWND Window);
// A length of the design, at the resolution Dpi.
int ScaleToDpi(int Length, UINT Dpi, int DesignDpi);
// The outer size of a window whose client area is Rect, at Dpi.
void AdjustWindowRectForDpi(RECT* Rect, DWORD Style, DWORD ExStyle, UINT Dpi);
int SystemMetricForDpi(int Index, UINT Dpi);

// Places a control on its form at the form's current resolution, in the form's font.
void PlaceControl(TControl& Control);

// The window a dialog of the application belongs to: the active form's, else the thread's
// active window, else the application's hidden window.
HWND DialogOwner();

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
