// The upgrade step against what only a Linux file system has: links and permissions.
#include "marker_fixture.h"
#include "posix/unprivileged.h"

#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class PosixMarker : public TMarkerTest
{
protected:
    fs::path Outside = Dir.Path() / "outside";

    void SetUp() override
    {
        fs::create_directory(Folder);
        fs::create_directory(Outside);
    }
};

} // namespace

TEST_F(PosixMarker, NeverCreatesAFileThroughALink)
{
    // A file that is not there yet, a folder, and the same file by a relative link.
    const fs::path Targets[] = {Outside / "planted", Outside, "../outside/planted"};
    for (const fs::path& Target : Targets) {
        fs::create_symlink(Target, File);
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
    fs::permissions(Folder, NoOneWrites);
    std::string Before = Snapshot(Dir.Path());
    EXPECT_EQ(RunUnprivileged([&] { return Step(); }), 5);
    EXPECT_EQ(Snapshot(Dir.Path()), Before);
}

TEST_F(PosixMarker, FolderWithoutWriteRightIsAccessDenied)
{
    fs::permissions(Folder, NoOneWrites);
    EXPECT_EQ(RunUnprivileged([&] { return Step(); }), 5);
    EXPECT_FALSE(fs::exists(File));
}

// Another copy deletes the marker over and over while the steps run: a step that found the
// marker and then finds it gone at its deletion has what the deletion was for, and completes.
TEST_F(PosixMarker, AMarkerAnotherDeletesMeanwhileCountsAsDeleted)
{
    std::atomic<bool> Stop{false};
    std::thread Other([&] {
        while (!Stop)
            unlink(File.c_str());
    });
    int Failures = 0;
    std::u16string Last;
    for (int Steps = 0; Steps < 20000; ++Steps)
        if (Step() != 0) {
            ++Failures;
            Last = Message;
        }
    Stop = true;
    Other.join();
    EXPECT_EQ(Failures, 0) << "the last said: " << ToUtf8(Last);
}
