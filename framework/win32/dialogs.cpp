#include "../dialogs.h"

#include "showmessage.h"

bool UseLatestCommonDialogs = true;

void ShowMessagePos(const String& Msg, int X, int Y)
{
    MessageShown();
    ShowBox(BoxFacts(), TaskDialogFunction(), Msg, X, Y);
}
