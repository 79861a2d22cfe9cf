// A library of the tests' own that a test loads into a running program (TProgram::RunInside) to
// read what only that program's process can read of its windows: the font handle its control
// holds and its window class's brush are the process's own.
#include "window_probe.h"

extern "C" __declspec(dllexport) DWORD WINAPI ReadWindowFacts(void* Parameter)
{
    auto* Facts = static_cast<TWindowFacts*>(Parameter);
    auto Font = reinterpret_cast<HFONT>(SendMessageW(Facts->Control, WM_GETFONT, 0, 0));
    Facts->HasFont = Font && GetObjectW(Font, sizeof(Facts->Font), &Facts->Font) > 0;
    auto Brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(Facts->Window, GCLP_HBRBACKGROUND));
    Facts->ButtonFaceBackground =
        Brush && (Brush == GetSysColorBrush(COLOR_BTNFACE) ||
                  Brush == reinterpret_cast<HBRUSH>(INT_PTR(COLOR_BTNFACE + 1)));
    return 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
