// Runs a part of a test as a user without privileges, so that the system's permission checks
// apply even when the tests run as root.
#pragma once

#include <filesystem>
#include <functional>

// Runs Body in a child process as user and group nobody (as the current user when that is not
// root) and gives back the value Body returned, or -1 when the child did not get that far.
int RunUnprivileged(const std::function<int()>& Body);

// The mode of a folder that no one may write in, its owner included: closed to RunUnprivileged's
// user whoever runs the tests (nobody, for root, is one of the others; any other user is
// RunUnprivileged's user and the folder's owner).
constexpr std::filesystem::perms NoOneWrites =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
    std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
    std::filesystem::perms::others_read | std::filesystem::perms::others_exec;
