// The system calls of the upgrade step and nothing else, N times on one path:
//   bench_toggle_bare PATH N
#include "count.h"
#include "flip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int Argc, char** Argv)
{
    if (Argc != 3)
        return 2;
    // An ASCII path, as the benchmark gives it, in the system's own characters.
    std::basic_string<TNativeChar> Path(Argv[1], Argv[1] + strlen(Argv[1]));
    int N = atoi(Argv[2]);
    bool Before = Exists(Path.c_str());
    bool Flipped = Counted([&] {
        for (int I = 0; I < N; ++I)
            if (!Flip(Path.c_str()))
                return false;
        return true;
    });
    if (!Flipped) {
        fprintf(stderr, "%s: not flipped\n", Argv[1]);
        return 1;
    }
    // An even number of steps leaves the marker as it was, an odd one flips it.
    return Exists(Path.c_str()) == (Before != (N % 2 == 1)) ? 0 : 1;
}
