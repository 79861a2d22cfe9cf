// The upgrade step against what only Windows has: read-only files and files in use.
#include "marker_fixture.h"

#include <windows.h>

#include <utility>

namespace fs = std::filesystem;

namespace {

class WindowsMarker : public TMarkerTest
{
protected:
    void SetUp() override
    {
        fs::create_directory(Folder);
        WriteFile(File, "");
    }
    void TearDown() override { SetFileAttributesW(File.c_str(), FILE_ATTRIBUTE_NORMAL); }
};

} // namespace

TEST_F(WindowsMarker, ReadOnlyMarkerIsReportedAndKept)
{
    SetFileAttributesW(File.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Step(), 5);
    EXPECT_EQ(Message, u"File access denied");
    EXPECT_TRUE(fs::exists(File));
}

TEST_F(WindowsMarker, MarkerInUseIsReportedAndKept)
{
    HANDLE H = CreateFileW(File.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(H, INVALID_HANDLE_VALUE);
    int Code = Step();
    CloseHandle(H);
    EXPECT_EQ(Code, 32);
    EXPECT_EQ(Message, u"I/O error 32");
    EXPECT_TRUE(fs::exists(File));
}

namespace {

DWORD WINAPI DeleteUntilStopped(void* Parameter)
{
    auto* Test = static_cast<std::pair<const fs::path*, volatile LONG*>*>(Parameter);
    while (!*Test->second)
        DeleteFileW(Test->first->c_str());
    return 0;
}

} // namespace

// Another copy deletes the marker over and over while the steps run: a step that found the
// marker and then finds it gone at its deletion has what the deletion was for, and completes.
// The other's deletion holds the file open for an instant, which a step may meet as the file
// in use (32) or being deleted (access denied): those are the system's answers and stay
// reported; "not found" is never one.
TEST_F(WindowsMarker, AMarkerAnotherDeletesMeanwhileCountsAsDeleted)
{
    volatile LONG Stop = 0;
    std::pair<const fs::path*, volatile LONG*> Shared{&File, &Stop};
    HANDLE Other = CreateThread(nullptr, 0, DeleteUntilStopped, &Shared, 0, nullptr);
    ASSERT_NE(Other, nullptr);
    int Missing = 0, Steps = 0;
    for (; Steps < 5000; ++Steps) {
        int Code = Step();
        if (Code == 2 || Code == 3)
            ++Missing;
    }
    InterlockedExchange(&Stop, 1);
    WaitForSingleObject(Other, INFINITE);
    CloseHandle(Other);
    EXPECT_EQ(Missing, 0) << "of " << Steps << " steps";
}
