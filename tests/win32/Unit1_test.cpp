// The upgrade step against what only Windows has: read-only files and files in use.
#include "Unit1.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

class WindowsMarker : public ::testing::Test
{
protected:
    TTempDir Dir;
    fs::path Folder = Dir.Path() / "RilHoKet4";
    fs::path File = Folder / "datqorbTXT.dat";

    void SetUp() override
    {
        fs::create_directory(Folder);
        WriteFile(File, "");
    }
    void TearDown() override { SetFileAttributesW(File.c_str(), FILE_ATTRIBUTE_NORMAL); }

    EInOutError Failure()
    {
        try {
            PrepniZnacku(File.u16string());
        } catch (const EInOutError& E) {
            return E;
        }
        ADD_FAILURE() << "no EInOutError";
        return EInOutError(0);
    }
};

} // namespace

TEST_F(WindowsMarker, ReadOnlyMarkerIsReportedAndKept)
{
    SetFileAttributesW(File.c_str(), FILE_ATTRIBUTE_READONLY);
    EInOutError E = Failure();
    EXPECT_EQ(E.ErrorCode, 5);
    EXPECT_EQ(E.Message, u"File access denied");
    EXPECT_TRUE(fs::exists(File));
}

TEST_F(WindowsMarker, MarkerInUseIsReportedAndKept)
{
    HANDLE H = CreateFileW(File.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(H, INVALID_HANDLE_VALUE);
    EInOutError E = Failure();
    CloseHandle(H);
    EXPECT_EQ(E.ErrorCode, 32);
    EXPECT_EQ(E.Message, u"I/O error 32");
    EXPECT_TRUE(fs::exists(File));
}
