// The two boxes ShowMessagePos chooses between: the common controls' task dialog and the
// framework's own box, and what the choice rests on.
#pragma once

#include "native.h"

struct TBoxFacts
{
    bool Windows6;        // Windows Vista or later
    bool CommonControls6; // the common controls in use are version 6 or later
    bool VisualStyle;     // a visual style is in use, for this application too
    bool Latest;          // UseLatestCommonDialogs
};
// The facts of this system and this run, now.
TBoxFacts BoxFacts();
// The task dialog, or else the framework's own box.
bool TaskDialogChosen(const TBoxFacts& Facts);

using TTaskDialogIndirect = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
// The common controls' task dialog function; null where they have none.
TTaskDialogIndirect TaskDialogFunction();

// The task dialog through TaskDialog, owned by the dialog owner, at X and Y unless they are
// -1; what TaskDialog returned, E_NOTIMPL when TaskDialog is null.
HRESULT ShowTaskDialog(TTaskDialogIndirect TaskDialog, const String& Msg, int X, int Y);

// The framework's own box, centred in its monitor's work area unless X or Y says otherwise,
// with every other window of the thread disabled while it is up.
void ShowMessageForm(const String& Msg, int X, int Y);

// The box Facts choose, the task dialog through TaskDialog; the own box where the task dialog
// is not chosen or cannot be shown.
void ShowBox(const TBoxFacts& Facts, TTaskDialogIndirect TaskDialog, const String& Msg, int X,
             int Y);
