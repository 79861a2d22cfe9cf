// What a window shows, read through Active Accessibility: the way to a task dialog as Windows
// draws it, whose texts and buttons are no child windows of their own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct TAccessible
{
    long Role; // ROLE_SYSTEM_...
    std::wstring Name;
};

// Every element below Window's client area that has a name, in the order of the tree. The
// calling thread must not be Window's (the window answers accessibility requests itself).
std::vector<TAccessible> AccessibleElements(HWND Window);

// The names of the elements of the roles that show text (static text, text).
std::vector<std::wstring> AccessibleTexts(HWND Window);

// The names of the elements that are push buttons.
std::vector<std::wstring> AccessibleButtons(HWND Window);
