// The file routines on a real Windows file system (under Wine in the tests' prefix).
#include "framework/sysutils.h"
#include "framework/textfile.h"
#include "rewrite.h"
#include "tempdir.h"

#include <gtest/gtest.h>
#include <windows.h>
#undef DeleteFile // the runtime's, not the API's macro

namespace fs = std::filesystem;

namespace {

class WindowsFiles : public ::testing::Test
{
protected:
    TTempDir Dir;
    String At(const char16_t* Name) const { return Dir / Name; }
    const wchar_t* W(const String& Text) { return reinterpret_cast<const wchar_t*>(Text.c_str()); }

    // Another holder of the file, as another process would be.
    HANDLE Hold(const String& File, DWORD Access, DWORD Share)
    {
        HANDLE H = CreateFileW(W(File), Access, Share, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(H, INVALID_HANDLE_VALUE) << "cannot hold the file, error " << GetLastError();
        return H;
    }

    void TearDown() override
    {
        // Read-only files are made writable again, so that the folder can go.
        for (auto& Entry : fs::recursive_directory_iterator(Dir.Path()))
            SetFileAttributesW(Entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
};

} // namespace

TEST_F(WindowsFiles, ExistenceCountsFilesOnly)
{
    fs::create_directory(PathOf(At(u"folder")));
    WriteFile(PathOf(At(u"file")), "x");
    WriteFile(PathOf(At(u"readonly")), "x");
    SetFileAttributesW(W(At(u"readonly")), FILE_ATTRIBUTE_READONLY);
    const std::pair<const char16_t*, bool> Table[] = {
        {u"missing", false}, {u"missing-folder\\file", false}, {u"folder", false}, {u"file", true},
        {u"readonly", true},
    };
    for (auto [Name, Exists] : Table)
        EXPECT_EQ(FileExists(At(Name)), Exists) << ToUtf8(Name);
}

TEST_F(WindowsFiles, AFileInUseStillExists)
{
    WriteFile(PathOf(At(u"file")), "x");
    const std::pair<DWORD, const char*> Holders[] = {
        {FILE_SHARE_READ | FILE_SHARE_WRITE, "held without delete sharing"},
        {0, "held exclusively"},
    };
    for (auto [Share, How] : Holders) {
        HANDLE H = Hold(At(u"file"), GENERIC_READ | GENERIC_WRITE, Share);
        EXPECT_TRUE(FileExists(At(u"file"))) << How;
        CloseHandle(H);
    }
}

TEST_F(WindowsFiles, DeletionFailsWithTheSystemsReason)
{
    WriteFile(PathOf(At(u"file")), "x");
    EXPECT_TRUE(DeleteFile(At(u"file")));
    EXPECT_FALSE(fs::exists(PathOf(At(u"file"))));

    WriteFile(PathOf(At(u"readonly")), "x");
    SetFileAttributesW(W(At(u"readonly")), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(DeleteFile(At(u"readonly")));
    EXPECT_EQ(GetLastOSError(), 5);

    WriteFile(PathOf(At(u"in-use")), "x");
    HANDLE H = Hold(At(u"in-use"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_FALSE(DeleteFile(At(u"in-use")));
    EXPECT_EQ(GetLastOSError(), 32);
    CloseHandle(H);

    EXPECT_TRUE(fs::exists(PathOf(At(u"readonly"))));
    EXPECT_TRUE(fs::exists(PathOf(At(u"in-use"))));
}

TEST_F(WindowsFiles, RewriteCreatesOrTruncatesAnOrdinaryEmptyFile)
{
    WriteFile(PathOf(At(u"old")), "old content");
    for (const char16_t* Name : {u"new", u"old"}) {
        EXPECT_EQ(RewriteEmpty(At(Name)), 0);
        EXPECT_EQ(fs::file_size(PathOf(At(Name))), 0u);
        DWORD Attributes = GetFileAttributesW(W(At(Name)));
        EXPECT_EQ(Attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY),
                  0u);
    }
}

TEST_F(WindowsFiles, WhileOpenTheFileCanBeReadButNotWritten)
{
    TextFile F;
    AssignText(F, At(u"open"));
    RewritText(F);
    ASSERT_EQ(IOResult(), 0);
    HANDLE Reader = CreateFileW(W(At(u"open")), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(Reader, INVALID_HANDLE_VALUE);
    HANDLE Writer = CreateFileW(W(At(u"open")), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(Writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    CloseHandle(Reader);
    Close(F);
    EXPECT_EQ(IOResult(), 0);
}

TEST_F(WindowsFiles, RewriteFailuresGiveTheSystemsCodes)
{
    fs::create_directory(PathOf(At(u"folder")));
    WriteFile(PathOf(At(u"file")), "x");
    const std::pair<const char16_t*, int> Table[] = {
        {u"missing-folder\\file", 3},
        {u"file\\below-a-file", 3},
        {u"folder", 5},
    };
    std::string Before = Snapshot(Dir.Path());
    for (auto [Name, Code] : Table)
        EXPECT_EQ(RewriteEmpty(At(Name)), Code) << ToUtf8(Name);
    EXPECT_EQ(Snapshot(Dir.Path()), Before);

    HANDLE H = Hold(At(u"file"), GENERIC_READ, 0);
    EXPECT_EQ(RewriteEmpty(At(u"file")), 32);
    CloseHandle(H);
    EXPECT_EQ(ReadFile(PathOf(At(u"file"))), "x");
}
