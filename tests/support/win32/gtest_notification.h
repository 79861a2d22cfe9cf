#pragma once
// GoogleTest's start signal for the threads it makes, on Windows' own events. The compilers
// used for Windows have Windows' own threads and so no std::mutex, which GoogleTest's version
// of this class needs; GoogleTest takes a class of this name in its place when
// GTEST_HAS_NOTIFICATION_ is set. Included ahead of every file that uses GoogleTest.

namespace testing::internal {

class Notification
{
public:
    Notification();
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    ~Notification();

    void Notify();
    void WaitForNotification();

private:
    void* Event; // a manual-reset event
};

} // namespace testing::internal
