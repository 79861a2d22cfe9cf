// What the tests of Setup.exe share: the marker (in the Wine prefix they run in, or on the
// machine the test kit runs on), the program's texts and windows, and files made and removed as
// a user would.
#pragma once

#include "driver.h"
#include "win32/facts.h"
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

// The facts that pick the completion box for a program whose file name is that of Executable:
// box_facts run under that name from Folder\facts, so that settings made for a program of the
// name apply to it as well. Folder is made if it is missing.
TBoxFacts FactsOfProgramNamed(const std::wstring& Executable, const std::wstring& Folder);

bool Exists(const std::wstring& Path);
// A file with that content, over any file already there; false when it cannot be made.
[[nodiscard]] bool MakeFile(const std::wstring& Path, const char* Content = "");
// Removes the folder or file and everything below it, read-only or not; nothing where the tests
// may not use the real folders (WhyNotTheRealFolders).
void RemoveTree(const std::wstring& Path);
// C:\RilHoKet4 made anew, empty or holding an empty marker; false when it cannot be.
[[nodiscard]] bool MakeMarkerFolder(bool WithMarker);
