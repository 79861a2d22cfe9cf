#include "../dialogs.h"

#include "showmessage.h"

bool UseLatestCommonDialogs = true;
String MessageLanguage; // not passed on: MSAA, which tells the boxes to screen readers, has none

void ShowMessagePos(const String& Msg, int X, int Y)
{
    MessageShown();
    ShowBox(BoxFacts(), TaskDialogFunction(), Msg, X, Y);
}
