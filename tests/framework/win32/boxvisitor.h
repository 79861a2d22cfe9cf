// Looks at each box of the test's thread while it is up, from inside the box's own message
// loop, then presses its OK: what the box's owner and the other windows are then, only the
// thread that shows the box sees without a race.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TBoxVisitor
{
public:
    explicit TBoxVisitor(std::function<void(HWND Box)> Visit);
    ~TBoxVisitor();
    TBoxVisitor(const TBoxVisitor&) = delete;
    TBoxVisitor& operator=(const TBoxVisitor&) = delete;

    // The boxes visited so far.
    int Visited() const { return FVisited; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    std::function<void(HWND)> FVisit;
    UINT_PTR FTimer = 0;
    HWND FLast = nullptr;
    int FVisited = 0;
};

// The thread's visible, enabled top-level windows other than Except.
std::vector<HWND> EnabledWindows(HWND Except);
// The class of a window.
std::wstring ClassOf(HWND Window);
