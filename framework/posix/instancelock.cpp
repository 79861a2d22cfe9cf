// The lock is flock's, on a file of its own in the user's runtime folder (XDG_RUNTIME_DIR); where
// that is not a folder of the user's alone, in /tmp, named with the user's id. The file is named
// after the program's title and a hash of its path, which tells copies of the program in other
// places apart. The file stays, empty; the lock goes with the process.
#include "../instancelock.h"

#include "../sysutils.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string LockName(const String& Title, const std::string& Program)
{
    uint64_t Hash = 14695981039346656037u; // FNV-1a
    for (unsigned char c : Program) {
        Hash ^= c;
        Hash *= 1099511628211u;
    }
    std::string Name = ToUtf8(Title) + '-';
    for (int Shift = 60; Shift >= 0; Shift -= 4)
        Name += "0123456789abcdef"[(Hash >> Shift) & 0xF];
    return Name;
}

// A folder of this user's that no one else may write to.
bool OwnFolder(const char* Path)
{
    struct stat Info;
    return Path && Path[0] == '/' && stat(Path, &Info) == 0 && S_ISDIR(Info.st_mode) &&
           Info.st_uid == geteuid() && !(Info.st_mode & (S_IWGRP | S_IWOTH));
}

int Held = -1;

} // namespace

bool TakeInstanceLock(const String& Title)
{
    if (Held >= 0)
        return true;
    std::string Name = LockName(Title, ToUtf8(GetModuleName()));
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string Path = OwnFolder(Runtime)
                           ? std::string(Runtime) + "/" + Name + ".lock"
                           : "/tmp/" + Name + "-" + std::to_string(geteuid()) + ".lock";
    // Never through a link, and only a plain file of this user's: another user's file in /tmp
    // is no lock of this one's.
    int File = open(Path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (File < 0)
        return true;
    struct stat Info;
    if (fstat(File, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_uid != geteuid()) {
        close(File);
        return true;
    }
    if (flock(File, LOCK_EX | LOCK_NB) == 0) {
        Held = File;
        return true;
    }
    bool Taken = errno == EWOULDBLOCK;
    close(File);
    return !Taken;
}
