// The control for the planted libraries: loads the library named in PLANT_CONTROL_LOAD, if any,
// the ordinary way (LoadLibraryW, default search order), and ends.
#include <windows.h>

int main()
{
    wchar_t Name[MAX_PATH];
    if (GetEnvironmentVariableW(L"PLANT_CONTROL_LOAD", Name, MAX_PATH) && !LoadLibraryW(Name))
        return 2;
    return 0;
}
