// The two boxes ShowMessagePos chooses between: for the backend, and for its tests on a system
// that offers only one of them.
#pragma once

#include "../system.h"

// The task dialog: Windows 6 or later, common controls 6 or later, the visual style in use,
// and UseLatestCommonDialogs on.
bool TaskDialogsAvailable();

// The common controls' task dialog, owned by the dialog owner and centred on its monitor.
void ShowTaskDialog(const String& Msg, int X, int Y);

// The framework's own box, centred in its monitor's work area, with every other window of the
// thread disabled while it is up.
void ShowMessageForm(const String& Msg, int X, int Y);
