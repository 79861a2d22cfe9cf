#include "../textfile.h"

#include "nativepath.h"
#include "oserror.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void RewritText(TextFile& F)
{
    // A link at the path is never followed: whoever can write into the folder could otherwise
    // have the file created, or truncated, wherever the link points.
    int Fd = open(TNativePath(F.Name).c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Fd < 0) {
        SetInOutRes(OSErrorCode(errno));
        return;
    }
    F.Handle = Fd;
    SetInOutRes(0);
}

void Close(TextFile& F)
{
    if (F.Handle == -1) {
        SetInOutRes(FileNotOpen);
        return;
    }
    int Fd = int(F.Handle);
    F.Handle = -1;
    SetInOutRes(close(Fd) == 0 ? 0 : OSErrorCode(errno));
}
