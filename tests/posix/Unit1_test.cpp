// The upgrade step against what only a Linux file system has: links and permissions.
#include "Unit1.h"
#include "posix/unprivileged.h"
#include "tempdir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class PosixMarker : public ::testing::Test
{
protected:
    TTempDir Dir;
    fs::path Folder = Dir.Path() / "RilHoKet4";
    fs::path File = Folder / "datqorbTXT.dat";
    fs::path Outside = Dir.Path() / "outside";

    void SetUp() override
    {
        fs::create_directory(Folder);
        fs::create_directory(Outside);
    }

    // The code of the step's failure; 0 when it succeeded.
    int Step()
    {
        try {
            PrepniZnacku(File.u16string());
            return 0;
        } catch (const EInOutError& E) {
            return E.ErrorCode;
        }
    }
};

} // namespace

TEST_F(PosixMarker, NeverCreatesAFileThroughALink)
{
    const char* Targets[] = {"outside/planted", "outside", "../outside/planted"};
    for (const char* Target : Targets) {
        fs::create_symlink(Dir.Path() / Target, File);
        std::string Before = Snapshot(Dir.Path());
        EXPECT_EQ(Step(), 5) << Target;
        EXPECT_EQ(Snapshot(Dir.Path()), Before) << Target;
        fs::remove(File);
    }
}

TEST_F(PosixMarker, ALinkToAFileIsRemovedAndItsTargetKept)
{
    WriteFile(Outside / "precious", "keep me");
    fs::create_symlink(Outside / "precious", File);
    EXPECT_EQ(Step(), 0);
    EXPECT_FALSE(fs::is_symlink(File));
    EXPECT_EQ(ReadFile(Outside / "precious"), "keep me");
}

TEST_F(PosixMarker, FailedDeletionIsReportedAndTheMarkerKept)
{
    WriteFile(File, "");
    fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::string Before = Snapshot(Dir.Path());
    EXPECT_EQ(RunUnprivileged([&] { return Step(); }), 5);
    EXPECT_EQ(Snapshot(Dir.Path()), Before);
}

TEST_F(PosixMarker, FolderWithoutWriteRightIsAccessDenied)
{
    fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(RunUnprivileged([&] { return Step(); }), 5);
    EXPECT_FALSE(fs::exists(File));
}
