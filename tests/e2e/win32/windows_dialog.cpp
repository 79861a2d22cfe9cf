// Shows a box built as Windows builds its task dialog (win32/windows_dialog.h), titled "Setup"
// with the completion message, and ends with 0 when it was closed by TDM_CLICK_BUTTON with IDOK,
// with 1 when it ended another way: for proving the box reader from outside. Started on its own,
// not by the tests, it says what it is and ends with 2.
#include "win32/windows_dialog.h"
#include "win32/helper_program.h"

int main()
{
    if (!StartedByTheTests())
        return SayWhatThisIs(L"shows a box built as Windows builds its task dialog, for the "
                             L"tests to read; nothing was upgraded");
    return ShowWindowsDialog(nullptr, L"Setup", L"Upgrade dokon\u010Deno.") ==
                   TWindowsDialogEnd::ClickButtonOk
               ? 0
               : 1;
}
