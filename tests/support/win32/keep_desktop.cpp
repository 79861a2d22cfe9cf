// Holds Wine's desktop open while a prefix's tests run:  keep_desktop
// Wine closes a desktop, and ends the process that draws it, a second after the last program
// with a window of its own has gone. The next such program then starts a new one, which
// inherits that program's output: the test that started it is not over for ctest until the new
// desktop process ends in turn, a second after the test's own programs, and so on for every
// test. One hidden window of a program that lives from the display's start to its stop keeps
// one desktop process for the whole run. Ended with the prefix's Wine server.
#include <windows.h>

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int)
{
    if (!CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, Instance,
                         nullptr))
        return 1;
    MSG Message;
    while (GetMessageW(&Message, nullptr, 0, 0) > 0)
        DispatchMessageW(&Message);
    return 0;
}
