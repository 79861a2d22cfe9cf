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

// The language of the program's own texts that ShowMessagePos shows, as a BCP 47 tag (u"cs",
// u"en"); empty, the default, when it is not said. A screen reader may read a text in its
// language's voice: the Qt backend tells AT-SPI the box's text is in it. The Windows backend
// tells its screen readers no language: its boxes are told to them through MSAA, which has none.
extern String MessageLanguage;
