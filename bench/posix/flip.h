// The marker flipped with the system's own calls and nothing in between, as the reference
// programs do it: present and not a folder -> deleted; else created empty. C and C++ alike.
#pragma once

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

typedef char TNativeChar;

static inline bool Exists(const char* Marker)
{
    struct stat St;
    return stat(Marker, &St) == 0 && !S_ISDIR(St.st_mode);
}

static inline bool Flip(const char* Marker)
{
    if (Exists(Marker))
        return unlink(Marker) == 0;
    int Fd = open(Marker, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    return Fd >= 0 && close(Fd) == 0;
}
