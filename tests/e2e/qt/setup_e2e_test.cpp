// The program from start to end on Qt's offscreen platform. Each run is a process of its own: the
// robot (robot.cpp) runs the program's flow, answers its boxes, takes the steps it is given and
// reports what it saw; the tests check that report and the files the run left.
#include "marker_case.h"
#include "posix/unprivileged.h"
#include "robot_process.h"
#include "tempdir.h"
#include "titles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Robot = E2E_ROBOT;
const fs::path Marker = E2E_MARKER_PATH;
const fs::path Folder = Marker.parent_path();

const std::string RobotTitle = "Setuprobot"; // from the file name SetupRobot
const std::string Completed = "Upgrade dokončeno.";
const std::string InvalidFileName = "Invalid filename.";
const std::string AccessDenied = "File access denied.";

struct TBox
{
    std::string Title, Text, Icon;
    std::vector<std::string> Buttons;
    bool WindowVisible = false;
    bool operator==(const TBox&) const = default;
};

void PrintTo(const TBox& Box, std::ostream* Out)
{
    *Out << "{title \"" << Box.Title << "\", text \"" << Box.Text << "\", icon " << Box.Icon
         << ", buttons [";
    for (const std::string& Button : Box.Buttons)
        *Out << " \"" << Button << "\"";
    *Out << " ], window " << (Box.WindowVisible ? "visible" : "not visible") << "}";
}

// The completion box, and the error box, as the program shows them.
TBox CompletionBox(const std::string& Title = RobotTitle, bool WindowVisible = false)
{
    return {Title, Completed, "NoIcon", {"OK"}, WindowVisible};
}

TBox ErrorBox(const std::string& Text, bool WindowVisible)
{
    return {RobotTitle, Text, "Critical", {"OK"}, WindowVisible};
}

std::string Utf8(const QJsonValue& Value)
{
    return Value.toString().toStdString();
}

struct TRun
{
    bool Finished = false;
    bool Crashed = false;
    int ExitCode = -1;
    std::vector<QJsonObject> Events;
    std::string Output, Errors;

    // The kinds of event in order: "box", "window", "step:click", "returned".
    std::vector<std::string> Sequence() const
    {
        std::vector<std::string> Kinds;
        for (const QJsonObject& Event : Events) {
            std::string Kind = Utf8(Event["event"]);
            if (Kind == "start")
                continue;
            if (Kind == "step") {
                std::string Step = Utf8(Event["step"]);
                Kind += ':';
                Kind.append(Step, 0, Step.find('='));
            }
            Kinds.push_back(Kind);
        }
        return Kinds;
    }

    std::vector<QJsonObject> Of(const std::string& Kind) const
    {
        std::vector<QJsonObject> Found;
        for (const QJsonObject& Event : Events)
            if (Utf8(Event["event"]) == Kind)
                Found.push_back(Event);
        return Found;
    }

    std::vector<TBox> Boxes() const
    {
        std::vector<TBox> Found;
        for (const QJsonObject& Event : Of("box")) {
            TBox Box{Utf8(Event["title"]),
                     Utf8(Event["text"]),
                     Utf8(Event["icon"]),
                     {},
                     Event["windowVisible"].toBool()};
            for (const auto& Button : Event["buttons"].toArray())
                Box.Buttons.push_back(Utf8(Button));
            Found.push_back(Box);
        }
        return Found;
    }

    // Whether every step was taken and succeeded.
    bool StepsDone() const
    {
        for (const QJsonObject& Event : Of("step"))
            if (!Event["ok"].toBool())
                return false;
        std::vector<QJsonObject> Returned = Of("returned");
        return Returned.size() == 1 && Returned.front()["stepsLeft"].toInt() == 0;
    }

    // A run that ended normally: Run returned, then the process with Code (0 after a completed
    // step, a failure's own code after a failure that nothing mended).
    bool EndedCleanly(int Code = 0) const
    {
        return Finished && !Crashed && ExitCode == Code && Of("returned").size() == 1 &&
               Of("returned").front()["terminated"].toBool();
    }
};

std::ostream& operator<<(std::ostream& Out, const TRun& Run)
{
    return Out << "exit " << (Run.Crashed ? "by crash" : std::to_string(Run.ExitCode))
               << "\n--- robot output\n"
               << Run.Output << "--- robot errors\n"
               << Run.Errors;
}

std::string Joined(const QJsonArray& Items)
{
    std::string Text;
    for (const auto& Item : Items)
        Text += (Text.empty() ? "" : ", ") +
                (Item.isString() ? Utf8(Item) : std::to_string(Item.toInt()));
    return Text;
}

// The face that stands in for a family this machine may not have: fontconfig's best match for
// it, as its own tool says.
std::string FaceFor(const std::string& Family)
{
    QProcess Match;
    Match.start("fc-match", {"-f", "%{family[0]}", QString::fromStdString(Family)});
    Match.waitForFinished(10000);
    return Match.readAllStandardOutput().toStdString();
}

// A setting of the main window, as the design gives it, and how it is read from the robot's
// description of the window.
struct TSetting
{
    const char* Name;
    std::string Expected;
    std::function<std::string(const QJsonObject& Window)> Read;
};

// The main window's design, measures in pixels at 96 dpi (the offscreen platform's). The colour
// is the desktop's button face, which the robot's desktop makes unlike its windows' colour.
const std::vector<TSetting>& WindowSettings()
{
    static const std::vector<TSetting> Settings = {
        {"caption", "Quarbo TEST", [](const QJsonObject& W) { return Utf8(W["title"]); }},
        {"visible", "yes",
         [](const QJsonObject& W) { return W["visible"].toBool() ? "yes" : "no"; }},
        {"client area", "248 x 99",
         [](const QJsonObject& W) {
             return std::to_string(W["clientWidth"].toInt()) + " x " +
                    std::to_string(W["clientHeight"].toInt());
         }},
        {"frame", "sizeable window: title, system menu, minimise, maximise, close",
         [](const QJsonObject& W) {
             QJsonObject D = W["design"].toObject();
             return std::string(D["sizeable"].toBool() ? "sizeable" : "fixed") +
                    (D["type"].toInt() == Qt::Window ? " window: " : " other: ") +
                    Joined(D["hints"].toArray());
         }},
        {"colour", "#d4d0c8, filled",
         [](const QJsonObject& W) {
             QJsonObject D = W["design"].toObject();
             return Utf8(D["background"]) + (D["fillsBackground"].toBool() ? ", filled" : "");
         }},
        {"font", "Tahoma, as " + FaceFor("Tahoma") + ", 11 pixels, regular",
         [](const QJsonObject& W) {
             QJsonObject D = W["design"].toObject();
             std::string Style;
             for (const char* Key : {"bold", "italic", "underline", "strikeOut"})
                 if (D[Key].toBool())
                     Style += std::string(Style.empty() ? "" : " ") + Key;
             return Utf8(D["faceAsked"]) + ", as " + Utf8(D["faceUsed"]) + ", " +
                    std::to_string(D["pixelSize"].toInt()) + " pixels, " +
                    (Style.empty() ? "regular" : Style);
         }},
        {"controls", "1",
         [](const QJsonObject& W) { return std::to_string(W["children"].toInt()); }},
        {"button", "Setup: 18, 24, 75 x 25, visible, enabled",
         [](const QJsonObject& W) {
             QJsonArray Buttons = W["buttons"].toArray();
             if (Buttons.size() != 1)
                 return std::to_string(Buttons.size()) + " buttons";
             QJsonObject B = Buttons[0].toObject();
             return Utf8(B["text"]) + ": " + std::to_string(B["left"].toInt()) + ", " +
                    std::to_string(B["top"].toInt()) + ", " + std::to_string(B["width"].toInt()) +
                    " x " + std::to_string(B["height"].toInt()) +
                    (B["visible"].toBool() ? ", visible" : ", hidden") +
                    (B["enabled"].toBool() ? ", enabled" : ", disabled");
         }},
        {"tab order", "Setup",
         [](const QJsonObject& W) { return Joined(W["design"].toObject()["tabOrder"].toArray()); }},
        // The window's icon and, for the boxes, the application's: the sizes a window manager
        // draws; larger pictures come from the icon theme through the desktop entry.
        {"icon", "16, 32, 48",
         [](const QJsonObject& W) { return Joined(W["iconSizes"].toArray()); }},
        {"application icon", "16, 24, 32, 48",
         [](const QJsonObject& W) { return Joined(W["applicationIconSizes"].toArray()); }},
        // The name of the desktop entry that the .deb installs.
        {"desktop entry", "quarbo-upgrade-marker",
         [](const QJsonObject& W) { return Utf8(W["desktopEntry"]); }},
    };
    return Settings;
}

struct TRunOptions
{
    fs::path Program = Robot;
    bool Unprivileged = false; // as user nobody when the tests run as root
};

// Home: the robot's home folder, its Qt caches, whoever it runs as.
class QtE2E : public TMarkerCase
{
protected:
    QtE2E() : TMarkerCase(Folder) {}

    TTempDir Outside; // where links at the marker path point

    TRun RunRobot(const std::vector<std::string>& Steps, const TRunOptions& Options = {})
    {
        QStringList Arguments;
        for (const std::string& Step : Steps)
            Arguments.append(QString::fromStdString(Step));
        std::unique_ptr<QProcess> Started =
            StartRobot(Options.Program, Home.Path(), Arguments, Options.Unprivileged);
        TRobotEnd End = FinishRobot(*Started);

        TRun Run;
        Run.Finished = End.Finished;
        Run.Crashed = End.Crashed;
        Run.ExitCode = End.ExitCode;
        Run.Output = End.Output.toStdString();
        Run.Errors = End.Errors.toStdString();
        for (const QByteArray& Line : End.Output.split('\n')) {
            if (Line.isEmpty())
                continue;
            QJsonDocument Document = QJsonDocument::fromJson(Line);
            EXPECT_TRUE(Document.isObject()) << "not an event: " << Line.toStdString();
            Run.Events.push_back(Document.object());
        }
        return Run;
    }

    // What the program's window looked like at the robot's "describe": each setting of its
    // design as the window's widgets hold it.
    static void ExpectTheWindow(const QJsonObject& Window)
    {
        ASSERT_EQ(Window["windows"].toInt(), 1);
        for (const TSetting& Setting : WindowSettings())
            EXPECT_EQ(Setting.Read(Window), Setting.Expected) << Setting.Name;
    }

    // A run whose start failed with Error and whose window was then closed: it ends with the
    // failure's code.
    void ExpectFailedStartThenClose(const std::string& Error, int Code,
                                    const TRunOptions& Options = {})
    {
        TRun Run = RunRobot({"describe", "close"}, Options);
        EXPECT_TRUE(Run.EndedCleanly(Code)) << Run;
        EXPECT_TRUE(Run.StepsDone()) << Run;
        EXPECT_EQ(Run.Sequence(),
                  (std::vector<std::string>{"box", "window", "step:close", "returned"}))
            << Run;
        EXPECT_EQ(Run.Boxes(), std::vector<TBox>{ErrorBox(Error, false)}) << Run;
        if (!Run.Of("window").empty())
            ExpectTheWindow(Run.Of("window").front());
    }
};

bool IsEmptyFile(const fs::path& File)
{
    return fs::is_regular_file(fs::symlink_status(File)) && fs::file_size(File) == 0;
}

// The marker's two states, both ways round, as two ordinary runs in a row.
TEST_F(QtE2E, OrdinaryRunsCreateThenDeleteTheMarker)
{
    fs::create_directory(Folder);
    for (bool Present : {false, true}) {
        SCOPED_TRACE(Present ? "marker present" : "marker absent");
        ASSERT_EQ(fs::exists(Marker), Present);
        TRun Run = RunRobot({});
        EXPECT_TRUE(Run.EndedCleanly()) << Run;
        EXPECT_EQ(Run.Sequence(), (std::vector<std::string>{"box", "returned"})) << Run;
        EXPECT_EQ(Run.Boxes(), std::vector<TBox>{CompletionBox()}) << Run;
        EXPECT_TRUE(fs::is_directory(Folder));
        if (Present) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(Marker)));
            EXPECT_TRUE(fs::is_empty(Folder));
        } else {
            EXPECT_TRUE(IsEmptyFile(Marker));
        }
    }
}

TEST_F(QtE2E, AMarkerWithContentIsDeletedToo)
{
    fs::create_directory(Folder);
    WriteFile(Marker, "left by an older version\n");
    TRun Run = RunRobot({});
    EXPECT_TRUE(Run.EndedCleanly()) << Run;
    EXPECT_EQ(Run.Boxes(), std::vector<TBox>{CompletionBox()}) << Run;
    EXPECT_FALSE(fs::exists(fs::symlink_status(Marker)));
    EXPECT_TRUE(fs::is_directory(Folder));
}

// The boxes carry the executable's own name as their title, whatever it is renamed to.
TEST_F(QtE2E, TheTitleFollowsTheExecutablesName)
{
    TTempDir Copies;
    fs::create_directory(Folder);
    bool Present = false;
    for (const TTitleCase& Case : TitleCases) {
        if (!StartedHere(Case))
            continue;
        SCOPED_TRACE(Case.FileName);
        fs::path Copy = Copies.Path() / fs::u8path(Case.FileName);
        fs::copy_file(Robot, Copy);
        TRun Run = RunRobot({}, {Copy});
        EXPECT_EQ(Utf8(Run.Of("start").at(0)["program"]), Copy.string()) << Run;
        EXPECT_TRUE(Run.EndedCleanly()) << Run;
        EXPECT_EQ(Run.Boxes(), std::vector<TBox>{CompletionBox(Case.Title)}) << Run;
        Present = !Present;
        EXPECT_EQ(fs::exists(Marker), Present);
    }
}

TEST_F(QtE2E, AMissingFolderIsReportedAndSetupTriesAgainOnceItIsThere)
{
    std::string FolderStep = "mkdir=" + Folder.string();
    TRun Run = RunRobot({"describe", FolderStep, "click"});
    EXPECT_TRUE(Run.EndedCleanly()) << Run;
    EXPECT_TRUE(Run.StepsDone()) << "the folder was not there before the robot made it\n" << Run;
    EXPECT_EQ(Run.Sequence(), (std::vector<std::string>{"box", "window", "step:mkdir", "step:click",
                                                        "box", "returned"}))
        << Run;
    EXPECT_EQ(Run.Boxes(), (std::vector<TBox>{ErrorBox(InvalidFileName, false),
                                              CompletionBox(RobotTitle, true)}))
        << Run;
    if (!Run.Of("window").empty())
        ExpectTheWindow(Run.Of("window").front());
    EXPECT_TRUE(IsEmptyFile(Marker));
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1)
        << "nothing but the marker";
}

// Presses of Setup that are already in the program's queue when the step asks the program to
// end (here: put there right after the completion box's OK, before the step goes on to end the
// program) run nothing: one step, one completion box, the marker created once.
TEST_F(QtE2E, PressesQueuedBehindTheEndRunNothing)
{
    for (const char* Kind : {"keys", "clicks"}) {
        SCOPED_TRACE(Kind);
        Clean();
        std::string FolderStep = "mkdir=" + Folder.string();
        TRun Run = RunRobot({FolderStep, std::string("queue=") + Kind + ":5", "click"});
        EXPECT_TRUE(Run.EndedCleanly()) << Run;
        EXPECT_TRUE(Run.StepsDone()) << Run;
        EXPECT_EQ(Run.Sequence(),
                  (std::vector<std::string>{"box", "step:mkdir", "step:queue", "step:click", "box",
                                            "queued", "returned"}))
            << Run;
        ASSERT_EQ(Run.Of("queued").size(), 1u) << Run;
        EXPECT_TRUE(Run.Of("queued").front()["ok"].toBool()) << Run;
        EXPECT_EQ(Run.Boxes(), (std::vector<TBox>{ErrorBox(InvalidFileName, false),
                                                  CompletionBox(RobotTitle, true)}))
            << Run;
        EXPECT_TRUE(IsEmptyFile(Marker)) << "the marker created once and left";
    }
}

TEST_F(QtE2E, SetupWhileTheFolderIsStillMissingFailsAgainAndTheWindowStays)
{
    TRun Run = RunRobot({"describe", "click", "describe", "close"});
    EXPECT_TRUE(Run.EndedCleanly(3)) << Run;
    EXPECT_TRUE(Run.StepsDone()) << Run;
    EXPECT_EQ(Run.Sequence(), (std::vector<std::string>{"box", "window", "step:click", "box",
                                                        "window", "step:close", "returned"}))
        << Run;
    EXPECT_EQ(Run.Boxes(), (std::vector<TBox>{ErrorBox(InvalidFileName, false),
                                              ErrorBox(InvalidFileName, true)}))
        << Run;
    for (const QJsonObject& Window : Run.Of("window"))
        ExpectTheWindow(Window);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Folder)));
}

TEST_F(QtE2E, ClosingTheWindowAfterAFailureEndsTheProgram)
{
    ExpectFailedStartThenClose(InvalidFileName, 3);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Folder)));
}

TEST_F(QtE2E, ADirectoryAtTheMarkerPathIsLeftAlone)
{
    fs::create_directories(Marker);
    WriteFile(Marker / "inside", "mine");
    std::string Before = Snapshot(Folder);
    ExpectFailedStartThenClose(AccessDenied, 5);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(Marker)));
    EXPECT_EQ(Snapshot(Folder), Before);
}

TEST_F(QtE2E, AMarkerThatCannotBeDeletedIsReportedAndKept)
{
    if (geteuid() == 0) {
        // The robot runs as nobody: it has to reach the folder to find the marker at all.
        fs::path Parent = Folder.parent_path();
        int Reachable = RunUnprivileged([&] { return access(Parent.c_str(), X_OK) == 0 ? 1 : 0; });
        if (Reachable != 1)
            GTEST_SKIP() << "user nobody cannot reach " << Parent << "; build elsewhere";
    }
    fs::create_directory(Folder);
    WriteFile(Marker, "");
    fs::permissions(Folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    TRunOptions AsNobody{Robot, true};
    TRun Run = RunRobot({"describe", "click", "describe", "close"}, AsNobody);
    if (geteuid() == 0 && !Run.Of("start").empty()) {
        EXPECT_EQ(Run.Of("start").front()["uid"].toInt(), Nobody) << Run;
    }
    EXPECT_TRUE(Run.EndedCleanly(5)) << Run;
    EXPECT_TRUE(Run.StepsDone()) << Run;
    EXPECT_EQ(Run.Sequence(), (std::vector<std::string>{"box", "window", "step:click", "box",
                                                        "window", "step:close", "returned"}))
        << Run;
    EXPECT_EQ(Run.Boxes(),
              (std::vector<TBox>{ErrorBox(AccessDenied, false), ErrorBox(AccessDenied, true)}))
        << Run;
    for (const QJsonObject& Window : Run.Of("window"))
        ExpectTheWindow(Window);
    EXPECT_TRUE(IsEmptyFile(Marker));
}

struct TLinkCase
{
    const char* Name;
    enum { Missing, File, Directory } Target;
    bool Refused; // the error box instead of the completion box
};

// A link at the marker path is never followed to make a file; a link to a file is a marker.
TEST_F(QtE2E, ALinkAtTheMarkerPath)
{
    const TLinkCase Cases[] = {
        {"dangling", TLinkCase::Missing, true},
        {"to a directory", TLinkCase::Directory, true},
        {"to a file", TLinkCase::File, false},
    };
    for (const TLinkCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Clean();
        fs::create_directory(Folder);
        fs::path Target = Outside.Path() / Case.Name;
        if (Case.Target == TLinkCase::File)
            WriteFile(Target, "keep me");
        else if (Case.Target == TLinkCase::Directory)
            fs::create_directory(Target);
        fs::create_symlink(Target, Marker);
        std::string OutsideBefore = Snapshot(Outside.Path());

        if (Case.Refused) {
            ExpectFailedStartThenClose(AccessDenied, 5);
            EXPECT_TRUE(fs::is_symlink(Marker));
            EXPECT_EQ(fs::read_symlink(Marker), Target);
        } else {
            TRun Run = RunRobot({});
            EXPECT_TRUE(Run.EndedCleanly()) << Run;
            EXPECT_EQ(Run.Boxes(), std::vector<TBox>{CompletionBox()}) << Run;
            EXPECT_FALSE(fs::exists(fs::symlink_status(Marker))) << "the link is gone";
        }
        EXPECT_EQ(Snapshot(Outside.Path()), OutsideBefore) << "the target is as it was";
        EXPECT_EQ(fs::exists(fs::symlink_status(Target)), Case.Target != TLinkCase::Missing);
        fs::remove_all(Target);
    }
}

// A start that fails outside the creation handler (here: the design is not in the program) is
// reported in the error box under the application's title, and the process ends with a failure,
// without a crash and without Run.
TEST_F(QtE2E, AFailedStartIsReportedAndEndsWithAFailure)
{
    fs::create_directory(Folder);
    TRun Run = RunRobot({}, {E2E_NODESIGN_ROBOT});
    EXPECT_TRUE(Run.Finished) << Run;
    EXPECT_FALSE(Run.Crashed) << Run;
    EXPECT_EQ(Run.ExitCode, 1) << Run;
    EXPECT_EQ(Run.Sequence(), std::vector<std::string>{"box"}) << Run;
    EXPECT_EQ(
        Run.Boxes(),
        (std::vector<TBox>{{"Nodesign", "Resource TFORM1 not found.", "Critical", {"OK"}, false}}))
        << Run;
    EXPECT_TRUE(fs::is_empty(Folder)) << "the step never ran";
}

} // namespace
