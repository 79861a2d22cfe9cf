// Runs a part of a test as a user without privileges, so that the system's permission checks
// apply even when the tests run as root.
#pragma once

#include <functional>

// Runs Body in a child process as user and group nobody (as the current user when that is not
// root) and gives back the value Body returned, or -1 when the child did not get that far.
int RunUnprivileged(const std::function<int()>& Body);
