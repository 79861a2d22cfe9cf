// What Setup.exe does under Wine, at the least: the marker flipped with the same calls, then the
// same kind of box (box.h), and nothing else: no main window.
#include "box.h"
#include "flip.h"

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE, LPSTR, int)
{
    if (!Flip(L"C:\\RilHoKet4\\datqorbTXT.dat"))
        return 1;
    return ShowBox(Instance, nullptr, L"Bare", L"Upgrade dokončeno.") ? 0 : 1;
}
