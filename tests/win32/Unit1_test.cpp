// The upgrade step against what only Windows has: read-only files and files in use.
#include "marker_fixture.h"

#include <windows.h>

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
