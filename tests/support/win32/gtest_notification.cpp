#include "gtest_notification.h"

#include <windows.h>

namespace testing::internal {

Notification::Notification() : Event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

Notification::~Notification()
{
    CloseHandle(Event);
}

void Notification::Notify()
{
    SetEvent(Event);
}

void Notification::WaitForNotification()
{
    WaitForSingleObject(Event, INFINITE);
}

} // namespace testing::internal
