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
// dialog where the common controls it asks for in its manifest (version 6) are there, the
// system reports Windows 6 or later and a visual style is in use (the program never turns its
// switch for the task dialog off); else the program's own box.
// - Under Wine, from how the prefix was made and what the tests set in it: a prefix made by
//   wineboot alone has one image of the common controls (version 5.81) and so never shows the
//   task dialog; one finished by commoncontrols6.exe (HKCU\Software\Setup tests,
//   TwoCommonControlsImages) has version 6 side by side. The Windows version is the one set for
//   the program's file name under Software\Wine\AppDefaults, else for the prefix, else Wine's
//   own (6.1); the visual style is on unless ThemeActive is "0".
// - On Windows itself: common controls 6 come with every Windows the program runs on; the
//   version is the system's own (RtlGetVersion, which no manifest changes), the visual style
//   the user's ThemeActive setting.
struct TExpectedBox
{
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
