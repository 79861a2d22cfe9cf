// What the tests of Setup.exe share: the marker (in the Wine prefix they run in, or on the
// machine the test kit runs on), the program's texts and windows, and files made and removed as
// a user would.
#pragma once

#include "driver.h"
#include "win32/kit.h"
#include "win32/utf8.h"

#include <string>

extern const std::wstring Folder; // C:\RilHoKet4
extern const std::wstring Marker;
extern const std::wstring Completed;
extern const std::wstring InvalidFileName;
extern const std::wstring AccessDenied;

extern const std::function<bool(HWND)> AnyWindow;
extern const std::function<bool(HWND)> MainWindow; // "Quarbo TEST"

// The Setup.exe under test: the kit's, or the one built beside these tests.
std::wstring SetupExe();

// The completion box a run of Setup.exe must show, known from outside the program: the task
// dialog where the system tells a program started as Setup.exe is that common controls 6 are
// what a load by their name gives it, that Windows is 6 or later (RtlGetVersion, which no
// manifest changes, though a compatibility mode does), and that a visual style is in use for it
// (IsThemeActive and IsAppThemed); else the program's own box (the program never turns its
// switch for the task dialog off). Measured by the tests' own probe (boxfacts.cpp), started
// under the program's file name with its manifest, so that the same per-program settings apply
// to it, whatever recipe made the Wine prefix, and on Windows itself.
struct TExpectedBox
{
    bool Measured; // false when the probe failed: then no box is the right one
    bool TaskDialog;
    std::string Why; // for the messages of failed checks
};
// For a run of the program whose file name (or path) is Executable, as settings per program
// apply to it.
TExpectedBox ExpectedBox(const std::wstring& Executable);
// The class of the box's top-level window: "#32770" for the task dialog, "TMessageForm" for the
// program's own box.
std::wstring ClassOfBox(const TExpectedBox& Box);

bool Exists(const std::wstring& Path);
// A file with that content, over any file already there; false when it cannot be made.
[[nodiscard]] bool MakeFile(const std::wstring& Path, const char* Content = "");
// Removes the folder or file and everything below it, read-only or not; nothing where the tests
// may not use the real folders (WhyNotTheRealFolders).
void RemoveTree(const std::wstring& Path);
// C:\RilHoKet4 made anew, empty or holding an empty marker; false when it cannot be.
[[nodiscard]] bool MakeMarkerFolder(bool WithMarker);
