// Shows the system's task dialog, called directly with the completion message and one OK, and
// ends with 0 when OK was what closed it: for driving a task dialog from outside where the
// program itself shows the other box. Its manifest asks for the common controls 6. Started on
// its own, not by the tests, it says what it is and ends with 2.
#include "win32/helper_program.h"

#include <windows.h>

#include <commctrl.h>

int main()
{
    if (!StartedByTheTests())
        return SayWhatThisIs(L"shows the system's task dialog for the tests to answer");
    TASKDIALOGCONFIG Config = {sizeof(Config)};
    Config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    Config.dwCommonButtons = TDCBF_OK_BUTTON;
    Config.pszWindowTitle = L"Setup";
    Config.pszContent = L"Upgrade dokon\u010Deno.";
    int Button = 0;
    if (FAILED(TaskDialogIndirect(&Config, &Button, nullptr, nullptr)))
        return 2;
    return Button == IDOK ? 0 : 1;
}
