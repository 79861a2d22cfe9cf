#include "unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

int RunUnprivileged(const std::function<int()>& Body)
{
    pid_t Child = fork();
    if (Child < 0)
        return -1;
    if (Child == 0) {
        if (geteuid() == 0) {
            const gid_t Nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
                _exit(255);
        }
        _exit(Body() & 0x7F);
    }
    int Status = 0;
    if (waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) == 255)
        return -1;
    return WEXITSTATUS(Status);
}
