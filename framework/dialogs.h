// Message boxes.
#pragma once

#include "system.h"

// Shows Msg in a modal box with one OK button, titled with the application's title, and returns
// once the user has dismissed it. X and Y of -1 centre the box. The message is the program's
// word that its work is done: from its call on, a process ended from outside ends with
// ExitEndedAfterItsMessage (MessageShown).
void ShowMessagePos(const String& Msg, int X, int Y);

// The system's newer dialogs where the system has them; off, the framework's own box every time.
extern bool UseLatestCommonDialogs;
