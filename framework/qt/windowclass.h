// The class of the application's windows, which desktops group and find them by.
#pragma once

class QString;

// Names the class of the application's windows (WM_CLASS on X) after the executable's file name
// FileName, for a desktop that groups windows by it: Qt names it after the application, and an
// application whose name is empty would have none.
void NameWindowClass(const QString& FileName);
