// The program (the unchanged Setup.cpp, around the e2e marker) on a desktop of the test's own
// (tests/e2e/qt/desktop-session): a private Xvfb managed by a real window manager, openbox, with
// assistive technology on. What the window manager and a taskbar get of its windows is read from
// the X server (xprop, xwininfo), what a screen reader gets through AT-SPI (atspi_tree.py), keys
// come through XTest (xdotool), and the exit code from the process.
#include "tempdir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Program = E2E_PROGRAM;
const fs::path Marker = E2E_MARKER_PATH;
const fs::path Folder = Marker.parent_path();
const std::string Session = DESKTOP_SESSION;
const std::string Reader = ATSPI_TREE;

const std::string MainTitle = "Quarbo TEST";

using namespace std::chrono_literals;

// Waits up to 20 s for Done to say yes.
template <class F> bool WaitUntil(F&& Done)
{
    auto Until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < Until) {
        if (Done())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

class TDesktop
{
public:
    explicit TDesktop(const fs::path& Work)
    {
        FSession.setProgram(QString::fromStdString(Session));
        FSession.setArguments({QString::fromStdString(Work.string())});
        FSession.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FSession.start();
        FSession.waitForStarted(10000);
        while (FDisplay.empty() || FBus.empty()) {
            if (!FSession.canReadLine() && !FSession.waitForReadyRead(20000))
                return;
            std::string Line = FSession.readLine().trimmed().toStdString();
            if (Line.rfind("DISPLAY=", 0) == 0)
                FDisplay = Line.substr(8);
            else if (Line.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
                FBus = Line.substr(25);
        }
    }
    ~TDesktop()
    {
        FSession.closeWriteChannel();
        if (!FSession.waitForFinished(10000)) {
            FSession.kill();
            FSession.waitForFinished(5000);
        }
    }
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;

    bool Up() const { return !FDisplay.empty() && !FBus.empty(); }

    QProcessEnvironment Environment(const fs::path& Home) const
    {
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        for (const char* Name : {"QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY",
                                 "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"})
            Environment.remove(Name);
        Environment.insert("DISPLAY", QString::fromStdString(FDisplay));
        Environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(FBus));
        Environment.insert("HOME", QString::fromStdString(Home.string()));
        return Environment;
    }

    // What a tool writes, run on this desktop.
    std::string Run(const QString& Tool, const QStringList& Arguments) const
    {
        QProcess Process;
        Process.setProcessEnvironment(Environment(fs::temp_directory_path()));
        Process.start(Tool, Arguments);
        Process.waitForFinished(20000);
        return Process.readAllStandardOutput().toStdString();
    }

    std::vector<std::string> WindowsOf(qint64 Pid) const
    {
        std::istringstream Ids(
            Run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(Pid)}));
        std::vector<std::string> Found;
        for (std::string Id; std::getline(Ids, Id);)
            if (!Id.empty())
                Found.push_back(Id);
        return Found;
    }

    std::string Title(const std::string& Window) const
    {
        std::string Name = Run("xdotool", {"getwindowname", QString::fromStdString(Window)});
        if (!Name.empty() && Name.back() == '\n')
            Name.pop_back();
        return Name;
    }

    // A property as xprop writes it, after its "NAME(TYPE) = " (or "NAME(WINDOW): "); empty
    // when the window has none. An empty Window is the root window.
    std::string Property(const std::string& Window, const char* Name) const
    {
        QStringList Arguments = Window.empty() ? QStringList{"-root"}
                                               : QStringList{"-id", QString::fromStdString(Window)};
        std::string Line = Run("xprop", Arguments << Name);
        size_t Type = Line.find(')');
        if (Line.rfind(Name, 0) != 0 || Type == std::string::npos || Type + 2 > Line.size())
            return "";
        Line = Line.substr(Line[Type + 1] == ':' ? Type + 2 : Type + 4);
        while (!Line.empty() && Line.back() == '\n')
            Line.pop_back();
        return Line;
    }

    // The numbers of a CARDINAL property, or of the ids of a WINDOW one.
    std::vector<long> Numbers(const std::string& Window, const char* Name) const
    {
        std::string Text = Property(Window, Name);
        std::vector<long> Found;
        for (char& C : Text)
            if (C == ',' || C == '#')
                C = ' ';
        std::istringstream In(Text);
        for (std::string Word; In >> Word;)
            if (!Word.empty() && (std::isdigit(static_cast<unsigned char>(Word[0]))))
                Found.push_back(std::strtol(Word.c_str(), nullptr, 0));
        return Found;
    }

    struct TRect
    {
        long X = 0, Y = 0, Width = 0, Height = 0;
    };

    // The window's own area on the screen, without the window manager's frame.
    TRect Client(const std::string& Window) const
    {
        std::istringstream Lines(Run("xwininfo", {"-id", QString::fromStdString(Window)}));
        TRect Rect;
        for (std::string Line; std::getline(Lines, Line);) {
            auto Value = [&](const char* Key, long& Into) {
                size_t At = Line.find(Key);
                if (At != std::string::npos)
                    Into = std::strtol(Line.c_str() + At + std::string(Key).size(), nullptr, 10);
            };
            Value("Absolute upper-left X:", Rect.X);
            Value("Absolute upper-left Y:", Rect.Y);
            Value("Width:", Rect.Width);
            Value("Height:", Rect.Height);
        }
        return Rect;
    }

    // The window with the window manager's frame round it (_NET_FRAME_EXTENTS: left, right,
    // top, bottom).
    TRect Framed(const std::string& Window) const
    {
        TRect Rect = Client(Window);
        std::vector<long> Extents = Numbers(Window, "_NET_FRAME_EXTENTS");
        if (Extents.size() != 4)
            return {};
        return {Rect.X - Extents[0], Rect.Y - Extents[2], Rect.Width + Extents[0] + Extents[1],
                Rect.Height + Extents[2] + Extents[3]};
    }

    // A key pressed on the keyboard with the focus on Window.
    void Press(const std::string& Window, const std::string& Key) const
    {
        Run("xdotool", {"windowactivate", "--sync", QString::fromStdString(Window)});
        Run("xdotool", {"key", QString::fromStdString(Key)});
    }

    // The accessible objects of the process, one JSON object each (atspi_tree.py).
    std::vector<QJsonObject> Accessible(qint64 Pid) const
    {
        std::istringstream Lines(
            Run("/usr/bin/python3", {QString::fromStdString(Reader), QString::number(Pid)}));
        std::vector<QJsonObject> Found;
        for (std::string Line; std::getline(Lines, Line);)
            Found.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(Line)).object());
        return Found;
    }

private:
    QProcess FSession;
    std::string FDisplay, FBus;
};

std::vector<std::string> States(const QJsonObject& Object)
{
    std::vector<std::string> Found;
    for (const auto& State : Object["states"].toArray())
        Found.push_back(State.toString().toStdString());
    return Found;
}

bool Has(const QJsonObject& Object, const std::string& State)
{
    std::vector<std::string> All = States(Object);
    return std::find(All.begin(), All.end(), State) != All.end();
}

std::string Role(const QJsonObject& Object)
{
    return Object["role"].toString().toStdString();
}

std::string Describe(const std::vector<QJsonObject>& Tree)
{
    std::string Text;
    for (const QJsonObject& Object : Tree)
        Text +=
            std::string(size_t(Object["depth"].toInt()) * 2, ' ') + Role(Object) + " \"" +
            Object["name"].toString().toStdString() + "\" " +
            QJsonDocument(Object["states"].toArray()).toJson(QJsonDocument::Compact).toStdString() +
            "\n";
    return Text;
}

class QtWindowManager : public ::testing::Test
{
protected:
    TTempDir Work, Home, Copies;
    std::unique_ptr<TDesktop> Desktop;

    void SetUp() override
    {
        Clean();
        fs::create_directories(Folder.parent_path());
        fs::permissions(Home.Path(), fs::perms::all);
        Desktop = std::make_unique<TDesktop>(Work.Path());
        ASSERT_TRUE(Desktop->Up()) << "no desktop: Xvfb, openbox, D-Bus and AT-SPI are needed";
    }
    void TearDown() override
    {
        for (auto& Running : FPrograms)
            if (Running->state() != QProcess::NotRunning) {
                Running->kill();
                Running->waitForFinished(5000);
            }
        FPrograms.clear();
        Desktop.reset();
        Clean();
    }
    static void Clean()
    {
        std::error_code Ignored;
        fs::remove_all(Folder, Ignored);
    }

    // The program started as a copy named Name, on the desktop.
    QProcess& Start(const std::string& Name)
    {
        fs::path Copy = Copies.Path() / Name;
        if (!fs::exists(Copy))
            fs::copy_file(Program, Copy);
        FPrograms.push_back(std::make_unique<QProcess>());
        QProcess& Running = *FPrograms.back();
        Running.setProcessEnvironment(Desktop->Environment(Home.Path()));
        Running.setWorkingDirectory(QString::fromStdString(Work.Path().string()));
        Running.start(QString::fromStdString(Copy.string()), {});
        Running.waitForStarted(10000);
        return Running;
    }

    // The process's one visible window, once it is the only one and its title is Title.
    std::string OnlyWindow(const QProcess& Running, const std::string& Title)
    {
        std::string Found;
        WaitUntil([&] {
            std::vector<std::string> Windows = Desktop->WindowsOf(Running.processId());
            Found = Windows.size() == 1 && Desktop->Title(Windows[0]) == Title ? Windows[0] : "";
            return !Found.empty() && Desktop->Numbers(Found, "_NET_FRAME_EXTENTS").size() == 4;
        });
        return Found;
    }

    // The accessible tree once it holds an object of role Role named Name.
    std::vector<QJsonObject> TreeWith(const QProcess& Running, const std::string& Role,
                                      const std::string& Name)
    {
        std::vector<QJsonObject> Tree;
        WaitUntil([&] {
            Tree = Desktop->Accessible(Running.processId());
            for (const QJsonObject& Object : Tree)
                if (::Role(Object) == Role && Object["name"].toString().toStdString() == Name)
                    return true;
            return false;
        });
        return Tree;
    }

    // What every box must be on this desktop: the program's only window, on the taskbar,
    // centred in the work area by its frame; for a screen reader a modal alert titled Title
    // whose focused object is its OK, not the row that holds it.
    void ExpectBox(const QProcess& Running, const std::string& Box, const std::string& Title)
    {
        EXPECT_EQ(Desktop->Title(Box), Title);
        std::vector<long> Clients = Desktop->Numbers("", "_NET_CLIENT_LIST");
        EXPECT_NE(std::find(Clients.begin(), Clients.end(), std::strtol(Box.c_str(), nullptr, 10)),
                  Clients.end())
            << "managed by the window manager: " << Desktop->Property("", "_NET_CLIENT_LIST");
        EXPECT_EQ(Desktop->Property(Box, "_NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos)
            << "on the taskbar while it is the program's only window";

        std::vector<long> Work = Desktop->Numbers("", "_NET_WORKAREA");
        ASSERT_GE(Work.size(), 4u);
        TDesktop::TRect Frame = Desktop->Framed(Box);
        EXPECT_NEAR(2 * Frame.X + Frame.Width, 2 * Work[0] + Work[2], 2) << "centred across";
        EXPECT_NEAR(2 * Frame.Y + Frame.Height, 2 * Work[1] + Work[3], 2) << "centred down";

        std::vector<QJsonObject> Tree = TreeWith(Running, "alert", Title);
        int Alerts = 0;
        for (const QJsonObject& Object : Tree) {
            if (Role(Object) == "alert") {
                ++Alerts;
                EXPECT_TRUE(Has(Object, "modal")) << Describe(Tree);
            }
            if (Role(Object) == "panel") {
                EXPECT_FALSE(Has(Object, "focused")) << Describe(Tree);
            }
            if (Role(Object) == "push button" && Object["name"].toString() == "OK") {
                EXPECT_TRUE(Has(Object, "focused")) << Describe(Tree);
            }
        }
        EXPECT_EQ(Alerts, 1) << Describe(Tree);
    }

    // The rectangle of the first object of role Role (and name Name, unless empty).
    static std::vector<int> PlaceOf(const std::vector<QJsonObject>& Tree, const std::string& Role,
                                    const std::string& Name = "")
    {
        for (const QJsonObject& Object : Tree)
            if (::Role(Object) == Role &&
                (Name.empty() || Object["name"].toString().toStdString() == Name)) {
                std::vector<int> Place;
                for (const auto& Number : Object["place"].toArray())
                    Place.push_back(Number.toInt());
                return Place;
            }
        return {};
    }

private:
    std::vector<std::unique_ptr<QProcess>> FPrograms;
};

} // namespace

// The completion box of copies with long names: the whole title, the text in the middle.
TEST_F(QtWindowManager, TheCompletionBoxHoldsItsTitleAndItsTextInTheMiddle)
{
    const std::pair<std::string, std::string> Table[] = {
        {"Setup", "Setup"},
        {"AktualizacePocitace", "Aktualizacepocitace"},
    };
    for (const auto& [File, Title] : Table) {
        SCOPED_TRACE(File);
        Clean();
        fs::create_directory(Folder);
        QProcess& Running = Start(File);
        std::string Box = OnlyWindow(Running, Title);
        ASSERT_FALSE(Box.empty()) << "no box came up alone";
        ExpectBox(Running, Box, Title);

        std::vector<QJsonObject> Tree = TreeWith(Running, "label", "Upgrade dokončeno.");
        std::vector<int> Alert = PlaceOf(Tree, "alert"),
                         Label = PlaceOf(Tree, "label", "Upgrade dokončeno.");
        ASSERT_EQ(Alert.size(), 4u) << Describe(Tree);
        ASSERT_EQ(Label.size(), 4u) << Describe(Tree);
        EXPECT_NEAR(Label[0] - Alert[0], (Alert[0] + Alert[2]) - (Label[0] + Label[2]), 1)
            << "as far from the left edge as from the right";

        Desktop->Press(Box, "Return");
        ASSERT_TRUE(Running.waitForFinished(20000));
        EXPECT_EQ(Running.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Running.exitCode(), 0);
        EXPECT_TRUE(fs::exists(Marker));
    }
}

// A failed start: the error box, then the main window, a frame for a screen reader with its
// title; closed with the window manager's close (Alt+F4), the process ends with the failure's
// code.
TEST_F(QtWindowManager, AFailedStartShowsTheErrorBoxThenTheFrameAndEndsWithTheFailuresCode)
{
    QProcess& Running = Start("Setup");
    std::string Box = OnlyWindow(Running, "Setup");
    ASSERT_FALSE(Box.empty()) << "no box came up alone";
    ExpectBox(Running, Box, "Setup");
    TreeWith(Running, "label", "Invalid filename.");

    Desktop->Press(Box, "Return");
    std::string Main = OnlyWindow(Running, MainTitle);
    ASSERT_FALSE(Main.empty()) << "no main window after the error box";
    std::vector<QJsonObject> Tree = TreeWith(Running, "frame", MainTitle);
    bool Framed = false;
    for (const QJsonObject& Object : Tree)
        Framed = Framed || (Role(Object) == "frame" && Object["name"].toString() == "Quarbo TEST");
    EXPECT_TRUE(Framed) << Describe(Tree);
    EXPECT_TRUE(Desktop->Property(Main, "_NET_WM_ICON").size() > 0) << "the program's icon";

    Desktop->Press(Main, "alt+F4");
    ASSERT_TRUE(Running.waitForFinished(20000)) << "the window manager's close did not end it";
    EXPECT_EQ(Running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Running.exitCode(), 3) << "the code of \"Invalid filename\"";
    EXPECT_FALSE(fs::exists(Folder));
}
