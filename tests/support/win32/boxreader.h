// The one reader of boxes for every Windows test, the driver of Setup.exe and the test kit: what a
// box (a dialog window of this process or of another) shows, and its buttons pressed by their ids.
//
// Two kinds of box are told apart by their structure, never by their texts:
// - a task dialog as Windows 7 to 11 build it: a #32770 with a DirectUIHWND window below it. Its
//   texts have no windows of their own and are read through Active Accessibility; its buttons are
//   real Button windows (inside CtrlNotifySink windows), pressed with the task dialog's own
//   message TDM_CLICK_BUTTON;
// - any other box (a message box, Wine's task dialog, the framework's own box): its texts and
//   buttons are child windows, Static and Button, and a button is pressed with BM_CLICK.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct TBoxButton
{
    int Id;
    std::wstring Text;
    HWND Window;
};

struct TBoxReading
{
    bool TaskDialog = false; // read as Windows' task dialog, its texts through accessibility
    std::wstring Class, Title;
    std::vector<std::wstring> Texts; // what it says, in the order of its window or element tree
    std::vector<TBoxButton> Buttons; // its visible buttons
    bool Icon = false;               // a visible icon (SS_ICON holding one, or a graphic element)
};

// The text of Window (a window's title, a control's text), also of another process's window;
// empty when it has none or does not answer within 5 seconds.
std::wstring TitleOf(HWND Window);

// Whether Window is a task dialog as Windows builds it: a #32770 with a DirectUIHWND below it.
bool IsTaskDialog(HWND Window);

// What Window shows. The calling thread must not be Window's (the box answers the reader).
TBoxReading ReadBox(HWND Window);

// The id of the button that accepts the box: IDOK where there is one (a task dialog always has
// it as a common button), else the box's only button; 0 when it has none.
int OkIdOf(const TBoxReading& Box);

// Presses the box's button of that id: TDM_CLICK_BUTTON for a task dialog, BM_CLICK on the button
// window otherwise (both posted: the press may open another modal box). False when there is none.
bool PressBoxButton(HWND Window, int Id);

// The box, for the messages of failed checks: its kind, class, title, texts and buttons.
std::string DescribeBox(const TBoxReading& Box);
