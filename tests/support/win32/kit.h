// Where the Windows tests find what they test, and whether they may use the machine's real
// marker folder: in the build tree under Wine, or from the test kit on any Windows.
#pragma once

#include <string>

// The folder of the unpacked kit, with a trailing backslash: SETUP_TESTS_KIT when it is set
// (run-tests.cmd's runner sets it), else the folder above this program's when that holds
// run-tests.cmd and Setup.exe (a kit program started by hand); empty in the build tree.
std::wstring KitFolder();

// A file of the build tree, given by its path from the tree's root (the nearest folder above
// this program that holds CMakeCache.txt), so that no program holds a path of the build machine.
std::wstring BuildFile(const char* FromBuildRoot);

// A file the tests need: KitName inside the kit when they run from it, else the built file at
// FromBuildRoot (BuildFile).
std::wstring TestFile(const char* FromBuildRoot, const std::wstring& KitName);

// The Linux path Wine gives a Windows path; empty where there is none (on Windows itself).
std::string UnixPathOf(const std::wstring& WindowsPath);

// Whether this process runs under Wine rather than on Windows itself.
bool UnderWine();

// The folders on drive C that the tests make and remove: C:\RilHoKet4, C:\setup-e2e,
// C:\hostile-plant.
extern const wchar_t* const RealFolders[3];

// Why the tests must not touch those folders, in one line ("refused: C:\RilHoKet4 exists and was
// not made by this kit"); empty when they may. It is decided once, when the program starts: if
// any of them is there then, it was not made by this run and may be someone's own, so no test
// uses or removes any of them, whoever started the program, on Wine and on Windows alike. Every
// test program says so and ends before it starts anything (kit_guard.cpp).
std::string WhyNotTheRealFolders();
