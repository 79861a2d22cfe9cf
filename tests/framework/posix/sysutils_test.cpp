// The file routines on the real Linux file system.
#include "framework/sysutils.h"
#include "framework/textfile.h"
#include "posix/unprivileged.h"
#include "rewrite.h"
#include "tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class PosixFiles : public ::testing::Test
{
protected:
    TTempDir Dir;
    fs::path At(const char* Name) const { return Dir.Path() / Name; }
};

int Rewrite(const fs::path& File)
{
    return RewriteEmpty(File.u16string());
}

} // namespace

TEST_F(PosixFiles, ExistenceFollowsLinksAndNeverCountsAFolder)
{
    fs::create_directory(At("folder"));
    WriteFile(At("file"), "x");
    WriteFile(At("empty"), "");
    WriteFile(At("readonly"), "x");
    fs::permissions(At("readonly"), fs::perms::owner_read);
    WriteFile(At("unreadable"), "x");
    fs::permissions(At("unreadable"), fs::perms::none);
    fs::create_symlink(At("file"), At("link-to-file"));
    fs::create_symlink(At("nowhere"), At("dangling-link"));
    fs::create_directory_symlink(At("folder"), At("link-to-folder"));

    const std::pair<const char*, bool> Table[] = {
        {"missing", false},
        {"missing-folder/file", false},
        {"file/below-a-file", false},
        {"folder", false},
        {"file", true},
        {"empty", true},
        {"readonly", true},
        {"unreadable", true},
        {"link-to-file", true},
        {"dangling-link", false},
        {"link-to-folder", false},
    };
    for (auto [Name, Exists] : Table)
        EXPECT_EQ(FileExists(At(Name).u16string()), Exists) << Name;
}

TEST_F(PosixFiles, DeletionRemovesFilesAndLinksButNotWhatALinkPointsTo)
{
    WriteFile(At("file"), "x");
    WriteFile(At("target"), "kept");
    fs::create_symlink(At("target"), At("link"));
    EXPECT_TRUE(DeleteFile(At("file").u16string()));
    EXPECT_TRUE(DeleteFile(At("link").u16string()));
    EXPECT_FALSE(fs::exists(At("file")));
    EXPECT_FALSE(fs::is_symlink(At("link")));
    EXPECT_EQ(ReadFile(At("target")), "kept");
}

TEST_F(PosixFiles, FailedDeletionTellsWhy)
{
    fs::create_directory(At("folder"));
    const std::pair<const char*, int> Table[] = {{"missing", 3}, {"folder", 5}};
    for (auto [Name, Code] : Table) {
        EXPECT_FALSE(DeleteFile(At(Name).u16string())) << Name;
        EXPECT_EQ(GetLastOSError(), Code) << Name;
    }
    EXPECT_TRUE(fs::is_directory(At("folder")));
}

TEST_F(PosixFiles, RewriteCreatesOrTruncatesToNothing)
{
    WriteFile(At("old"), "old content");
    for (const char* Name : {"new", "old"}) {
        EXPECT_EQ(Rewrite(At(Name)), 0) << Name;
        EXPECT_EQ(fs::file_size(At(Name)), 0u) << Name;
    }
    struct stat St;
    ASSERT_EQ(stat(At("new").c_str(), &St), 0);
    mode_t Mask = umask(0);
    umask(Mask);
    EXPECT_EQ(St.st_mode & 0777, 0666 & ~Mask) << "an ordinary file, as the user's mask says";
}

TEST_F(PosixFiles, EveryRoutineReachesTheFileOfExactlyThatName)
{
    // Names beyond ASCII, and paths short and long enough to be converted in different ways.
    fs::create_directories(At("deep") / std::string(200, 'd') / std::string(200, 'e'));
    const std::u8string Names[] = {
        u8"plain",
        u8"Upgrade dokončeno",
        u8"Обновление",
        u8"\U0001F600 outside the basic plane",
        u8"deep/" + std::u8string(200, u8'd') + u8"/" + std::u8string(200, u8'e') + u8"/plain",
        u8"deep/" + std::u8string(200, u8'd') + u8"/" + std::u8string(200, u8'e') + u8"/už",
    };
    for (const std::u8string& Name : Names) {
        fs::path File = Dir.Path() / fs::path(Name);
        String Path = File.u16string();
        const char* Shown = reinterpret_cast<const char*>(Name.c_str());
        EXPECT_FALSE(FileExists(Path)) << Shown;
        EXPECT_EQ(Rewrite(File), 0) << Shown;
        EXPECT_TRUE(fs::is_regular_file(File)) << Shown;
        EXPECT_TRUE(FileExists(Path)) << Shown;
        EXPECT_TRUE(DeleteFile(Path)) << Shown;
        EXPECT_FALSE(fs::exists(File)) << Shown;
    }
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(Dir.Path()), {}), 3)
        << "nothing left but the folders";
}

TEST_F(PosixFiles, RewriteFailuresGiveTheRuntimesCodes)
{
    fs::create_directory(At("folder"));
    WriteFile(At("file"), "x");
    WriteFile(At("target"), "kept");
    fs::create_symlink(At("target"), At("link-to-file"));
    fs::create_symlink(At("created-through-link"), At("dangling-link"));
    fs::create_directory_symlink(At("folder"), At("link-to-folder"));

    const std::pair<const char*, int> Table[] = {
        {"missing-folder/file", 3}, {"file/below-a-file", 3}, {"folder", 5},
        {"link-to-file", 5},        {"dangling-link", 5},     {"link-to-folder", 5},
    };
    std::string Before = Snapshot(Dir.Path());
    for (auto [Name, Code] : Table)
        EXPECT_EQ(Rewrite(At(Name)), Code) << Name;
    EXPECT_EQ(Snapshot(Dir.Path()), Before) << "no file made or truncated through a link";
    EXPECT_FALSE(fs::exists(At("created-through-link")));
}

TEST_F(PosixFiles, PermissionsApplyToAnUnprivilegedUser)
{
    fs::create_directory(At("locked"));
    WriteFile(At("locked") / "marker", "");
    fs::permissions(At("locked"), NoOneWrites);
    std::string Before = Snapshot(Dir.Path());
    fs::path Marker = At("locked") / "marker";
    fs::path Fresh = At("locked") / "fresh";

    EXPECT_EQ(RunUnprivileged([&] { return Rewrite(Fresh); }), 5);
    EXPECT_EQ(RunUnprivileged([&] {
                  return FileExists(Marker.u16string()) && !DeleteFile(Marker.u16string())
                             ? GetLastOSError()
                             : 0;
              }),
              5);
    EXPECT_EQ(Snapshot(Dir.Path()), Before);
}

TEST_F(PosixFiles, RunningOutOfFileHandlesIsTooManyOpenFiles)
{
    // In a child, with every descriptor that its lowered limit allows already taken.
    String File = At("one-too-many").u16string();
    EXPECT_EQ(RunUnprivileged([&] {
                  rlimit Limit = {256, 256};
                  if (setrlimit(RLIMIT_NOFILE, &Limit) != 0)
                      return 100;
                  while (open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
                  }
                  return RewriteEmpty(File);
              }),
              4);
    EXPECT_FALSE(fs::exists(At("one-too-many")));
}
