// The Qt program against every awkward state its marker's path can be in, many runs in a row and
// many at once. Each run is the robot (robot.cpp) in a process of its own, built around a marker
// in this build tree; each must give the answer the state calls for and change nothing but the
// marker itself.
#include "Unit1.h"
#include "marker_states.h"
#include "posix/unprivileged.h"
#include "robot_process.h"
#include "tempdir.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path Robot = HOSTILE_ROBOT;
const fs::path Marker = HOSTILE_MARKER_PATH;
const fs::path Folder = Marker.parent_path();
const fs::path Root = Folder.parent_path();

const std::string Completed = "Upgrade dokončeno.";
const std::string InvalidFileName = "Invalid filename.";
const std::string AccessDenied = "File access denied.";
const std::string MarkerEntry = "RilHoKet4/datqorbTXT.dat "; // a Snapshot line's start
const std::string MarkerLine = MarkerEntry + "= ";

// What one run said: the text of its first box, and how it ended.
struct TAnswer
{
    std::string Text;
    bool Finished = false, Crashed = false;
    int ExitCode = -1;
    int Uid = -1; // whom the robot ran as
    std::string Output;
};

std::ostream& operator<<(std::ostream& Out, const TAnswer& Answer)
{
    return Out << "\"" << Answer.Text << "\", exit " << Answer.ExitCode
               << (Answer.Crashed ? " (crashed)" : "") << "\n"
               << Answer.Output;
}

// A robot run, started; after an error box the robot closes the window.
std::unique_ptr<QProcess> StartRobot(const fs::path& Home, bool Unprivileged)
{
    return ::StartRobot(Robot, Home, {"close"}, Unprivileged);
}

TAnswer Finish(QProcess& Process)
{
    TRobotEnd End = FinishRobot(Process);
    TAnswer Answer;
    Answer.Finished = End.Finished;
    Answer.Crashed = End.Crashed;
    Answer.ExitCode = End.ExitCode;
    Answer.Output = End.Output.toStdString() + End.Errors.toStdString();
    for (const QByteArray& Line : End.Output.split('\n')) {
        QJsonObject Event = QJsonDocument::fromJson(Line).object();
        if (Event["event"].toString() == "start")
            Answer.Uid = Event["uid"].toInt(-1);
        if (Event["event"].toString() == "box") {
            Answer.Text = Event["text"].toString().toStdString();
            break;
        }
    }
    return Answer;
}

std::set<std::string> Lines(const std::string& Text)
{
    std::set<std::string> Found;
    size_t Start = 0;
    for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
        Found.insert(Text.substr(Start, End - Start));
    return Found;
}

// Mounting the small file systems below needs root. An ordinary user's tests take a user
// namespace and a mount namespace of their own, before any thread starts, where they keep their
// own user and group and may mount them; what they mount is theirs alone and goes with them.
// The robots they start run in them as that user, with no privilege (a program started loses
// the namespace's capabilities).
class OwnMounts : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (geteuid() == 0)
            return;
        const std::string Uid = std::to_string(geteuid()), Gid = std::to_string(getegid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return; // (no user namespaces here: the tests that mount are skipped)
        auto Write = [](const char* File, const std::string& Text) {
            int Fd = open(File, O_WRONLY | O_CLOEXEC);
            bool Written = Fd >= 0 && write(Fd, Text.data(), Text.size()) == ssize_t(Text.size());
            if (Fd >= 0)
                close(Fd);
            return Written;
        };
        if (!Write("/proc/self/setgroups", "deny") ||
            !Write("/proc/self/uid_map", Uid + " " + Uid + " 1\n") ||
            !Write("/proc/self/gid_map", Gid + " " + Gid + " 1\n"))
            std::fprintf(stderr, "hostile: the user namespace's ids could not be mapped: %s\n",
                         std::strerror(errno));
    }
};
const auto* const Mounts = ::testing::AddGlobalTestEnvironment(new OwnMounts);

class Hostile : public ::testing::Test
{
protected:
    TTempDir Home;    // the robot's home: Qt's caches, whoever it runs as
    TTempDir Outside; // where links at the marker's path lead
    bool Unprivileged = false;
    int Held = -1;

    void SetUp() override
    {
        Clean();
        fs::create_directories(Root);
        fs::permissions(Home.Path(), fs::perms::all);
        fs::permissions(Outside.Path(), fs::perms::all);
    }
    void TearDown() override
    {
        if (Held >= 0)
            close(Held);
        Clean();
    }
    void Clean()
    {
        if (FMounted && umount(Folder.c_str()) == 0)
            FMounted = false;
        std::error_code Ignored;
        if (fs::exists(fs::symlink_status(Folder)) && !fs::is_symlink(Folder))
            fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add, Ignored);
        fs::remove_all(Folder, Ignored);
    }

    TAnswer Run()
    {
        std::unique_ptr<QProcess> Process = StartRobot(Home.Path(), Unprivileged);
        return Finish(*Process);
    }

public: // for the table's preparations
    void AsNobody()
    {
        if (geteuid() != 0)
            return;
        Unprivileged = true;
        int Reachable = RunUnprivileged([] { return access(Root.c_str(), X_OK) == 0 ? 1 : 0; });
        if (Reachable != 1)
            GTEST_SKIP() << "user nobody cannot reach " << Root << "; build elsewhere";
    }
    // A small file system at the marker's folder; the test is skipped when none can be mounted
    // (OwnMounts), and Mounted() then says so: nothing may be written to fill the folder.
    void MountTinyFs(const char* Options, unsigned long Flags = 0)
    {
        fs::create_directory(Folder);
        if (mount("hostile", Folder.c_str(), "tmpfs", Flags, Options) != 0)
            GTEST_SKIP() << "no file system can be mounted here (as root, or in a user namespace "
                            "of the tests' own): "
                         << std::strerror(errno);
        FMounted = true;
    }
    bool Mounted() const { return FMounted; }
    void Hold(const fs::path& File)
    {
        Held = open(File.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(Held, 0) << std::strerror(errno);
    }
    const fs::path& OutsidePath() const { return Outside.Path(); }

private:
    bool FMounted = false;
};

using TState = TMarkerState<Hostile, std::string>;

class MarkerPath : public Hostile, public ::testing::WithParamInterface<TState>
{
};

TEST_P(MarkerPath, AnswersAndChangesNothingButTheMarker)
{
    const TState& State = GetParam();
    State.Prepare(*this);
    if (HasFatalFailure() || IsSkipped())
        return;
    const std::string RootBefore = Snapshot(Root);
    const std::string OutsideBefore = Snapshot(OutsidePath());
    struct stat Before = {};
    lstat(Marker.c_str(), &Before);
    std::error_code NoLink;
    const std::string LinkTarget = fs::is_symlink(fs::symlink_status(Marker))
                                       ? " -> " + fs::read_symlink(Marker, NoLink).string()
                                       : "";

    TAnswer Answer = Run();
    EXPECT_TRUE(Answer.Finished && !Answer.Crashed) << Answer;
    EXPECT_EQ(Answer.ExitCode, ExitCodeOf(State.Answer)) << Answer;
    EXPECT_EQ(Answer.Text, State.Answer) << Answer;
    if (Unprivileged) {
        EXPECT_EQ(Answer.Uid, Nobody) << Answer;
    }

    std::set<std::string> Expected = Lines(RootBefore);
    if (State.Change == TChange::Created) {
        EXPECT_TRUE(Expected.insert(MarkerLine).second) << RootBefore;
    }
    if (State.Change == TChange::Deleted) {
        // The marker's line, whatever it was: a file, or a link (which Snapshot names by where
        // it leads, not where it is).
        auto Line = std::find_if(Expected.begin(), Expected.end(), [&](const std::string& L) {
            return L.rfind(MarkerEntry, 0) == 0 ||
                   (!LinkTarget.empty() && L.size() > LinkTarget.size() &&
                    L.compare(L.size() - LinkTarget.size(), LinkTarget.size(), LinkTarget) == 0);
        });
        ASSERT_TRUE(Line != Expected.end()) << RootBefore;
        Expected.erase(Line);
    }
    EXPECT_EQ(Lines(Snapshot(Root)), Expected);
    EXPECT_EQ(Snapshot(OutsidePath()), OutsideBefore) << "nothing made or changed through a link";
    struct stat After = {};
    if (State.Change == TChange::None && lstat(Marker.c_str(), &After) == 0) {
        EXPECT_EQ(After.st_mode, Before.st_mode);
        EXPECT_EQ(After.st_ino, Before.st_ino);
    }
}

void MakeFolder(Hostile&)
{
    fs::create_directory(Folder);
}

void MakeFolderAndMarker(Hostile& Test)
{
    MakeFolder(Test);
    WriteFile(Marker, "");
}

// A folder that user nobody may write into, holding a marker only root may write to.
void OpenFolderWithReadOnlyMarker(Hostile& Test)
{
    MakeFolderAndMarker(Test);
    fs::permissions(Folder, fs::perms::all);
    fs::permissions(Marker, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Test.AsNobody();
}

void LockedFolder(Hostile& Test, bool WithMarker)
{
    MakeFolder(Test);
    if (WithMarker)
        WriteFile(Marker, "");
    fs::permissions(Folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    Test.AsNobody();
}

// A link at the marker's path to Target below the folder outside.
void LinkTo(Hostile& Test, const char* Target)
{
    MakeFolder(Test);
    fs::permissions(Folder, fs::perms::all);
    fs::create_symlink(Test.OutsidePath() / Target, Marker);
}

// Empty files in the folder until the file system takes no more.
void FillFolder()
{
    for (int Count = 0; Count < 1000; ++Count) {
        int Fd = open((Folder / ("filler" + std::to_string(Count))).c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (Fd < 0) {
            ASSERT_EQ(errno, ENOSPC) << std::strerror(errno);
            return;
        }
        close(Fd);
    }
    FAIL() << "the file system did not fill up";
}

const TState States[] = {
    {"Absent", MakeFolder, Completed, TChange::Created},
    {"Present", MakeFolderAndMarker, Completed, TChange::Deleted},
    {"FolderMissing", [](Hostile&) {}, InvalidFileName, TChange::None},
    {"FolderIsAFile", [](Hostile&) { WriteFile(Folder, "a file"); }, InvalidFileName,
     TChange::None},
    {"DirectoryAtMarker",
     [](Hostile& Test) {
         MakeFolder(Test);
         fs::create_directory(Marker);
         WriteFile(Marker / "inside", "kept");
     },
     AccessDenied, TChange::None},
    // The folder decides who may delete a file in it, not the file's own mode.
    {"ReadOnlyMarkerInWritableFolder", OpenFolderWithReadOnlyMarker, Completed, TChange::Deleted},
    // No sharing modes here: a marker open elsewhere is deleted all the same.
    {"MarkerOpenElsewhere",
     [](Hostile& Test) {
         MakeFolderAndMarker(Test);
         Test.Hold(Marker);
     },
     Completed, TChange::Deleted},
    {"FolderNotWritable", [](Hostile& Test) { LockedFolder(Test, false); }, AccessDenied,
     TChange::None},
    {"FolderNotWritableWithMarker", [](Hostile& Test) { LockedFolder(Test, true); }, AccessDenied,
     TChange::None},
    {"LinkToAFile",
     [](Hostile& Test) {
         WriteFile(Test.OutsidePath() / "target", "keep me");
         LinkTo(Test, "target");
     },
     Completed, TChange::Deleted},
    {"DanglingLink", [](Hostile& Test) { LinkTo(Test, "nothing"); }, AccessDenied, TChange::None},
    {"LinkToADirectory",
     [](Hostile& Test) {
         fs::create_directory(Test.OutsidePath() / "folder");
         LinkTo(Test, "folder");
     },
     AccessDenied, TChange::None},
    // The user's own folder, reached through a link: nothing is made there, nothing truncated.
    {"DanglingLinkIntoTheUsersFolder",
     [](Hostile& Test) {
         LinkTo(Test, "nothing");
         fs::permissions(Test.OutsidePath(), fs::perms::owner_all);
         if (geteuid() == 0) { // (else it is the user's already)
             ASSERT_EQ(chown(Test.OutsidePath().c_str(), Nobody, Nobody), 0);
         }
         Test.AsNobody();
     },
     AccessDenied, TChange::None},
    {"LinkToAFileOfTheUser",
     [](Hostile& Test) {
         WriteFile(Test.OutsidePath() / "target", "the user's own");
         if (geteuid() == 0) { // (else it is the user's already)
             ASSERT_EQ(chown((Test.OutsidePath() / "target").c_str(), Nobody, Nobody), 0);
         }
         LinkTo(Test, "target");
         Test.AsNobody();
     },
     Completed, TChange::Deleted},
    {"FolderOnReadOnlyFileSystem", [](Hostile& Test) { Test.MountTinyFs("size=16k", MS_RDONLY); },
     AccessDenied, TChange::None},
    // tmpfs out of inodes says ENOSPC, as it does out of space.
    {"FileSystemOutOfInodes",
     [](Hostile& Test) {
         Test.MountTinyFs("size=64k,nr_inodes=4");
         if (Test.Mounted())
             FillFolder();
     },
     "I/O error 112.", TChange::None},
    // An empty marker needs no data blocks: a file system full of data still takes it.
    {"FileSystemOutOfSpace",
     [](Hostile& Test) {
         Test.MountTinyFs("size=16k");
         if (!Test.Mounted())
             return;
         int Fd = open((Folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         ASSERT_GE(Fd, 0);
         std::string Block(4096, 'x');
         while (write(Fd, Block.data(), Block.size()) > 0) {
         }
         close(Fd);
     },
     Completed, TChange::Created},
    {"FullFileSystemWithMarker",
     [](Hostile& Test) {
         Test.MountTinyFs("size=64k,nr_inodes=4");
         if (!Test.Mounted())
             return;
         WriteFile(Marker, "");
         FillFolder();
     },
     Completed, TChange::Deleted},
};

INSTANTIATE_TEST_SUITE_P(Hostile, MarkerPath, ::testing::ValuesIn(States), TStateName());

std::string FolderState()
{
    return Snapshot(Folder);
}

// Program runs in a row, each answered: each flips the marker.
TEST_F(Hostile, TwentyRunsInARowEndAsTheirParitySays)
{
    fs::create_directory(Folder);
    for (int Count = 1; Count <= 20; ++Count) {
        SCOPED_TRACE("run " + std::to_string(Count));
        TAnswer Answer = Run();
        ASSERT_EQ(Answer.Text, Completed) << Answer;
        ASSERT_TRUE(Answer.Finished && !Answer.Crashed && Answer.ExitCode == 0) << Answer;
        ASSERT_EQ(FolderState(), Count % 2 ? "datqorbTXT.dat = \n" : "");
    }
}

// The step itself, a thousand times on the program's own folder, from either state.
TEST_F(Hostile, AThousandStepsEndAsTheirParitySays)
{
    fs::create_directory(Folder);
    const String Path = Marker.u16string();
    for (bool Present : {false, true}) {
        SCOPED_TRACE(Present ? "marker present" : "marker absent");
        fs::remove(Marker);
        if (Present)
            WriteFile(Marker, "");
        for (int Step = 1; Step <= 1000; ++Step) {
            PrepniZnacku(Path);
            bool Expected = Present != (Step % 2 == 1);
            ASSERT_EQ(fs::exists(Marker), Expected) << "after step " << Step;
        }
        EXPECT_EQ(FolderState(), Present ? "datqorbTXT.dat = \n" : "");
    }
}

// Eight programs at once on one marker: each ends by itself, none crashes. A copy that finds
// another at work says so (its box: "Another copy of <its title> is running.") and ends with 75,
// leaving the marker alone; each other copy completes and ends with 0. So the marker is flipped
// once for each completion, and at least one copy completes.
TEST_F(Hostile, EightAtOnce)
{
    const std::string Refused = "Another copy of hostile_robot is running."; // its file's name
    for (bool Present : {false, true}) {
        SCOPED_TRACE(Present ? "marker present" : "marker absent");
        Clean();
        fs::create_directory(Folder);
        if (Present)
            WriteFile(Marker, "");
        const int Instances = 8;
        std::vector<std::unique_ptr<QProcess>> Processes;
        Processes.reserve(Instances);
        for (int I = 0; I < Instances; ++I)
            Processes.push_back(StartRobot(Home.Path(), false));
        std::map<std::string, int> Seen;
        for (auto& Process : Processes) {
            TAnswer Answer = Finish(*Process);
            EXPECT_TRUE(Answer.Finished && !Answer.Crashed) << Answer;
            if (Answer.Text == Refused) {
                EXPECT_EQ(Answer.ExitCode, 75) << Answer;
            } else {
                EXPECT_EQ(Answer.Text, Completed) << Answer;
                EXPECT_EQ(Answer.ExitCode, 0) << Answer;
            }
            ++Seen[Answer.Text];
        }
        std::string Tally;
        for (const auto& [Text, Count] : Seen)
            Tally += Text + " x" + std::to_string(Count) + "; ";
        RecordProperty(Present ? "answers, marker present" : "answers, marker absent", Tally);
        EXPECT_GE(Seen[Completed], 1) << Tally;
        bool Flipped = Seen[Completed] % 2 == 1;
        EXPECT_EQ(FolderState(), Present != Flipped ? "datqorbTXT.dat = \n" : "") << Tally;
    }
}

} // namespace
