// The upgrade step alone, as the program does it, N times on one path:
//   bench_toggle_framework PATH N
// Counted with callgrind, from the entry of RunToggles to its return.
#include "Unit1.h"

#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((noinline)) void RunToggles(const String& Path, int N)
{
    for (int I = 0; I < N; ++I)
        PrepniZnacku(Path);
}

int main(int Argc, char** Argv)
{
    if (Argc != 3)
        return 2;
    String Path = FromUtf8(Argv[1]);
    int N = atoi(Argv[2]);
    bool Before = FileExists(Path);
    try {
        RunToggles(Path, N);
    } catch (const Exception& E) {
        fprintf(stderr, "%s\n", E.what());
        return 1;
    }
    // An even number of steps leaves the marker as it was, an odd one flips it.
    return FileExists(Path) == (Before != (N % 2 == 1)) ? 0 : 1;
}
