// Where the Windows tests find what they test, and whether they may use the machine's real
// marker folder: in the build tree under Wine, or from the test kit on any Windows.
#pragma once

#include <string>

// The folder of the unpacked kit (from SETUP_TESTS_KIT, which run-tests.cmd sets, with a
// trailing backslash); empty when the tests run from the build tree.
std::wstring KitFolder();

// A file the tests need: KitName inside the kit when they run from it, else the built file at
// BuiltPath (a path of the build machine, which Wine maps to drive Z:).
std::wstring TestFile(const char* BuiltPath, const std::wstring& KitName);

// Whether this process runs under Wine rather than on Windows itself.
bool UnderWine();

// Why the tests must not touch C:\RilHoKet4 and the other folders they make on drive C; empty
// when they may: under Wine (a prefix of the build tree), or from a kit whose run-tests.cmd has
// made sure that none of the folders was there before.
std::string WhyNotTheRealFolders();
