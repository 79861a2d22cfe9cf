// The upgrade step alone, as the program does it, N times on one path:
//   bench_toggle_framework PATH N
#include "Unit1.h"
#include "count.h"

#include <cstdio>
#include <cstdlib>

int main(int Argc, char** Argv)
{
    if (Argc != 3)
        return 2;
    String Path = FromUtf8(Argv[1]);
    int N = atoi(Argv[2]);
    bool Before = FileExists(Path);
    try {
        Counted([&] {
            for (int I = 0; I < N; ++I)
                PrepniZnacku(Path);
            return true;
        });
    } catch (const Exception& E) {
        fprintf(stderr, "%s\n", E.what());
        return 1;
    }
    // An even number of steps leaves the marker as it was, an odd one flips it.
    return FileExists(Path) == (Before != (N % 2 == 1)) ? 0 : 1;
}
