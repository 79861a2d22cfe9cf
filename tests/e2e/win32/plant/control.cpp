// The control for the planted libraries: loads the library named in PLANT_CONTROL_LOAD, if any,
// the ordinary way (LoadLibraryW, default search order), and ends. Started on its own, not by
// the tests, it says what it is and ends with 2.
#include "win32/helper_program.h"

#include <windows.h>

int main()
{
    if (!StartedByTheTests())
        return SayWhatThisIs(L"loads a library by name, as the control of the tests of planted "
                             L"libraries");
    wchar_t Name[MAX_PATH];
    if (GetEnvironmentVariableW(L"PLANT_CONTROL_LOAD", Name, MAX_PATH) && !LoadLibraryW(Name))
        return 2;
    return 0;
}
