// Part of every Windows test program: when one of the folders the tests make is there already
// (WhyNotTheRealFolders), the program says so in one line and ends with 2, before any of its
// tests, or anything else of it, runs. Made before main, as a static object.
#include "kit.h"

#include <windows.h>

#include <cstdio>

namespace {

const struct TKitGuard
{
    TKitGuard()
    {
        const std::string Refused = WhyNotTheRealFolders();
        if (Refused.empty())
            return;
        std::fputs((Refused + "\n").c_str(), stdout);
        std::fflush(stdout);
        ExitProcess(2);
    }
} KitGuard;

} // namespace
