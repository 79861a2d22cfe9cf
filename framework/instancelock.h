// One copy of a program at a time, for each user: a lock that the process holds from its taking
// until it ends, however it ends.
#pragma once

#include "system.h"

// Takes the lock of this program for this user (on Windows: in this session), Title naming it:
// true when this process holds it now, false when another copy of the program holds it. It is
// the system's, held for as long as the process lives. When it cannot be had for another
// reason, the process goes on as if it held it.
bool TakeInstanceLock(const String& Title);
