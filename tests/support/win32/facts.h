// The four facts that choose the completion box are the framework's own (BoxFacts and
// TaskDialogChosen in framework/win32/showmessage.h): what a test of the framework needs
// besides, to say which box it must see.
#pragma once

#include "framework/win32/showmessage.h"

#include <string>

// The class of the box's top-level window: "#32770" for the task dialog, "TMessageForm" for the
// framework's own box.
std::wstring BoxClassFor(const TBoxFacts& Facts);

// What the facts are, for the messages of failed checks.
std::string FactsText(const TBoxFacts& Facts);
