// The Win32 API as the backend's files use it: the system's headers, the texts passed to it and
// the module the program's resources are in. wchar_t is UTF-16 here, so texts pass through as
// they are.
#pragma once

#include "../system.h"

#include <windows.h>

#include <commctrl.h>

// The runtime's DeleteFile is ours, not the API's macro.
#undef DeleteFile

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

inline const wchar_t* W(const String& Text)
{
    return reinterpret_cast<const wchar_t*>(Text.c_str());
}

inline String FromW(const wchar_t* Text)
{
    return Text ? String(reinterpret_cast<const char16_t*>(Text)) : String();
}

// The module the program's resources are in: the one this code is linked into.
extern "C" IMAGE_DOS_HEADER __ImageBase;
inline HINSTANCE Instance()
{
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

// The program's icon (MAINICON) and the system's arrow, each loaded once: both are shared, the
// same handle every time they are asked for.
inline HICON ProgramIcon()
{
    static const HICON Icon = LoadIconW(Instance(), L"MAINICON");
    return Icon;
}

inline HCURSOR ArrowCursor()
{
    static const HCURSOR Cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    return Cursor;
}
