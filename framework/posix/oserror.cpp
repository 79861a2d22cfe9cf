#include "oserror.h"

#include <cerrno>

// Windows' codes, so that a message reads the same on every platform.
int OSErrorCode(int Errno)
{
    switch (Errno) {
    case 0: return 0;
    case ENOENT:
    case ENOTDIR: return 3; // path not found
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ELOOP:   // a link the program refuses to follow
        return 5; // access denied
    case EMFILE:
    case ENFILE: return 4; // too many open files
    case EBUSY:
    case ETXTBSY: return 32; // sharing violation
    case ENOSPC:
    case EDQUOT: return 112;       // disk full
    case ENAMETOOLONG: return 206; // file name too long
    default: return 31;            // device error
    }
}
