// The four facts that decide which box the completion message comes in, read the way the
// program reads them, and the box they call for. Read in this process; a test that needs
// another program's facts runs box_facts under that program's name.
#pragma once

#include <string>

struct TBoxFacts
{
    unsigned WindowsMajor = 0;        // the version Windows reports to the process
    unsigned CommonControlsMajor = 0; // of the common controls the process loads (0: none)
    bool TaskDialogFunction = false;  // the common controls offer TaskDialogIndirect
    bool VisualStyle = false;         // the system's visual style is in use for the process
    bool Switch = true;               // the framework's switch for the newer dialogs
};

TBoxFacts ReadBoxFacts();

// The task dialog: Windows 6 or later, common controls 6 or later, the visual style, the switch.
bool CallsForTaskDialog(const TBoxFacts& Facts);

// The class of the box's top-level window: "#32770" for the task dialog, "TMessageForm" for the
// framework's own box.
std::wstring BoxClassFor(const TBoxFacts& Facts);

// What the facts are, for the messages of failed checks.
std::string Describe(const TBoxFacts& Facts);

// box_facts' exit code carries the facts as bits, the switch aside (the program never turns it
// off): 1 Windows 6 or later, 2 common controls 6 or later, 4 TaskDialogIndirect, 8 visual style.
unsigned FactsToBits(const TBoxFacts& Facts);
TBoxFacts FactsFromBits(unsigned Bits);
