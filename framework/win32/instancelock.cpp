// The lock is a named mutex in the session's namespace (Local\), named after the program's
// title and owned by the main thread: the system gives it up when the process ends.
#include "../instancelock.h"

#include "native.h"

namespace {
HANDLE Held = nullptr;
}

bool TakeInstanceLock(const String& Title)
{
    if (Held)
        return true;
    String Name = u"Local\\";
    Name += Title;
    // Made here, it is this copy's from the start.
    HANDLE Mutex = CreateMutexW(nullptr, TRUE, W(Name));
    if (!Mutex)
        return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        Held = Mutex;
        return true;
    }
    // A copy that was refused holds the mutex open for a moment without owning it: only the
    // owner is another copy at work.
    DWORD Got = WaitForSingleObject(Mutex, 0);
    if (Got == WAIT_OBJECT_0 || Got == WAIT_ABANDONED) {
        Held = Mutex;
        return true;
    }
    CloseHandle(Mutex);
    return Got != WAIT_TIMEOUT;
}
