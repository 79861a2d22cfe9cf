// What a window shows, read through Active Accessibility: the way to a task dialog as Windows
// builds it, whose texts are no child windows of their own (win32/boxreader.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct TAccessible
{
    long Role; // ROLE_SYSTEM_...
    std::wstring Name;
    long State = 0; // STATE_SYSTEM_...
};

// Every element below Window's client area that has a name, in the order of the tree. The
// calling thread must not be Window's (the window answers accessibility requests itself).
std::vector<TAccessible> AccessibleElements(HWND Window);

// The client area of Window as Active Accessibility presents it itself
// (AccessibleObjectFromWindow): its role, name and description; Read false when it cannot be read.
struct TAccessibleClient
{
    bool Read = false;
    long Role = 0;
    std::wstring Name, Description;
};
TAccessibleClient AccessibleClientOf(HWND Window);
