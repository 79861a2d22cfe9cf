// Drives a Windows program from outside: starts it, finds its windows, reads them and presses
// their buttons, the way a user would see and use them.
#pragma once

#include "win32/boxreader.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// How long a wait for a window or for the end of a process may take.
constexpr DWORD WaitLimit = 15000;

// A child window as the user sees it, its rectangle in its top-level window's client coordinates.
struct TChild
{
    HWND Handle;
    std::wstring Class, Text;
    LONG Style;
    RECT Rect;
    bool Visible;
};

// TitleOf(Window): the reader's (win32/boxreader.h).
std::wstring ClassOf(HWND Window);
// Every child window of Window, in the order of the window tree.
std::vector<TChild> ChildrenOf(HWND Window);
// The visible children of Window of the class Class.
std::vector<TChild> ChildrenOf(HWND Window, const std::wstring& Class);
// What a box shows and its buttons, through the one reader of boxes (win32/boxreader.h): a task
// dialog as Windows builds it through accessibility, any other window through its children.
// The texts of Window's visible buttons.
std::vector<std::wstring> ButtonsOf(HWND Window);
// Whether Window shows the text Text.
bool ShowsText(HWND Window, const std::wstring& Text);
// Whether Window shows an icon.
bool ShowsIcon(HWND Window);
// Whether Window is a box: a #32770 (a message box, a task dialog) or the framework's own box.
bool IsBoxWindow(HWND Window);
// Presses the visible button whose text is Text of a window that is not a box (a form's own
// button, named in its design); false when it has none, and always for a box, whose buttons are
// pressed by their ids.
bool PressButton(HWND Window, const std::wstring& Text);
// Presses the box's OK by its id (win32/boxreader.h); false when it has none.
bool PressOk(HWND Box);
// What a window shows, for the messages of failed checks.
std::string DescribeWindow(HWND Window);
// Asks Window to close, as its close box does.
void AskToClose(HWND Window);
SIZE ClientSize(HWND Window);

// A matcher of top-level windows; empty strings match anything.
std::function<bool(HWND)> WindowIs(const std::wstring& Class, const std::wstring& Title = L"");

// A program started for a test; ended by force if it still runs when the test is over.
class TProgram
{
public:
    // ShowCommand < 0: the program is started without a show command of its own.
    TProgram(const std::wstring& Executable, int ShowCommand = -1,
             const std::wstring& Folder = L"");
    virtual ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    bool Started() const { return FInfo.hProcess != nullptr; }
    DWORD Id() const { return FInfo.dwProcessId; }
    // The process's visible top-level windows.
    std::vector<HWND> Windows() const;
    // The first of its visible top-level windows that Match takes, waited for; nullptr if none
    // came within the limit (or the process ended first).
    HWND WaitForWindow(const std::function<bool(HWND)>& Match, DWORD Limit = WaitLimit) const;
    // Waits until no visible top-level window of the process matches; false if one stays.
    bool WaitUntilGone(HWND Window, DWORD Limit = WaitLimit) const;
    bool Running() const;
    // Runs the function Function of the library at Library (a program of the tests' own, which
    // the tests load themselves too) inside the process, on a thread of its own, with a copy of
    // the Size bytes at Data, and copies them back when it returns; false when that failed.
    bool RunInside(const std::wstring& Library, const char* Function, void* Data,
                   SIZE_T Size) const;
    // Waits for the process to end; its exit code, or -1 when it did not end within the limit.
    long WaitForExit(DWORD Limit = WaitLimit);
    void Kill();

    // Where the libraries in the process come from, when one comes from anywhere but the system
    // folder (SysWOW64 too, for a 32-bit process on a 64-bit Windows) or the side-by-side
    // assemblies (the Windows folder's WinSxS), the program's own file aside: each such module's
    // path, one a line; empty when every one is the system's. Under Wine its own libraries count as
    // the system's wherever it names them from (they carry its mark, "Wine builtin DLL").
    std::string ModulesFromElsewhere() const;

protected:
    TProgram() = default; // the process is started by a derived class
    PROCESS_INFORMATION FInfo = {};
};
