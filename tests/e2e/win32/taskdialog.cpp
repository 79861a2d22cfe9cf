// Shows the framework's task dialog with the completion message, whatever the system would pick,
// and ends: for driving a task dialog from outside where the program itself shows the other box.
#include "framework/forms.h"
#include "framework/win32/showmessage.h"

int main()
{
    Application->Initialize();
    return ShowTaskDialog(TaskDialogFunction(), u"Upgrade dokončeno.", -1, -1) == S_OK ? 0 : 1;
}
