// The four facts that choose the completion box are the framework's own (BoxFacts and
// TaskDialogChosen in framework/win32/showmessage.h): what a test needs besides, to say which
// box it must see. A test that needs another program's facts runs box_facts under that
// program's name.
#pragma once

#include "framework/win32/showmessage.h"

#include <string>

// The class of the box's top-level window: "#32770" for the task dialog, "TMessageForm" for the
// framework's own box.
std::wstring BoxClassFor(const TBoxFacts& Facts);

// What the facts are, for the messages of failed checks.
std::string FactsText(const TBoxFacts& Facts);

// box_facts' exit code carries the facts as bits: 1 Windows 6 or later, 2 common controls 6 or
// later, 4 visual style, 8 the switch.
unsigned FactsToBits(const TBoxFacts& Facts);
TBoxFacts FactsFromBits(unsigned Bits);
