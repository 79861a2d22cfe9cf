// The system calls of the upgrade step and nothing else, N times on one path:
//   bench_toggle_bare PATH N
// Counted with callgrind, from the entry of RunToggles to its return.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const char* Path)
{
    struct stat St;
    return stat(Path, &St) == 0 && !S_ISDIR(St.st_mode);
}

} // namespace

extern "C" __attribute__((noinline)) bool RunToggles(const char* Path, int N)
{
    for (int I = 0; I < N; ++I) {
        if (Exists(Path)) {
            if (unlink(Path) != 0)
                return false;
        } else {
            int Fd = open(Path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (Fd < 0 || close(Fd) != 0)
                return false;
        }
    }
    return true;
}

int main(int Argc, char** Argv)
{
    if (Argc != 3)
        return 2;
    int N = atoi(Argv[2]);
    bool Before = Exists(Argv[1]);
    if (!RunToggles(Argv[1], N)) {
        perror(Argv[1]);
        return 1;
    }
    return Exists(Argv[1]) == (Before != (N % 2 == 1)) ? 0 : 1;
}
