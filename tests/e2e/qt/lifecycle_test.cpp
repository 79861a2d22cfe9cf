// The program's life on a desktop from its start to its end, as the desktop around it makes it:
// a session manager of the tests' own (libSM) that saves the session and tells the program to
// die, presses that arrive after the step asked to end, the X server ended at random moments
// during start-up, a display that accepts the connection and never answers, and displays that
// refuse it for a reason of their own. The program is the unchanged Setup.cpp around a marker of
// its own; what it did is read from outside: the X server's windows, the marker's folder as a
// file watcher (inotify) saw it change, exit status, signals and core files.
#include "marker_case.h"
#include "private_display.h"
#include "tempdir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path Program = LIFE_PROGRAM;
const fs::path Marker = LIFE_MARKER_PATH;
const fs::path Folder = Marker.parent_path();
const fs::path SessionManager = LIFE_SESSION_MANAGER;

const std::string MainTitle = "Quarbo TEST";

// How the marker's folder changed while it was watched, as the kernel reports it: the marker
// created, deleted, in the order it happened.
class TMarkerWatch
{
public:
    TMarkerWatch()
    {
        FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FFd >= 0)
            FWatch = inotify_add_watch(FFd, Folder.c_str(), IN_CREATE | IN_DELETE);
    }
    ~TMarkerWatch()
    {
        if (FFd >= 0)
            close(FFd);
    }
    TMarkerWatch(const TMarkerWatch&) = delete;
    TMarkerWatch& operator=(const TMarkerWatch&) = delete;

    bool Watching() const { return FWatch >= 0; }

    // "+" for each creation of the marker, "-" for each deletion, so far.
    std::string Changes()
    {
        alignas(inotify_event) char Buffer[4096];
        for (;;) {
            ssize_t Got = read(FFd, Buffer, sizeof Buffer);
            if (Got <= 0)
                break;
            for (char* At = Buffer; At < Buffer + Got;) {
                auto* Event = reinterpret_cast<inotify_event*>(At);
                if (Event->len && Marker.filename() == Event->name)
                    FChanges += Event->mask & IN_CREATE ? '+' : '-';
                At += sizeof(inotify_event) + Event->len;
            }
        }
        return FChanges;
    }

private:
    int FFd = -1, FWatch = -1;
    std::string FChanges;
};

class QtLife : public TMarkerCase
{
protected:
    QtLife() : TMarkerCase(Folder) {}

    TTempDir Work; // the program's working folder, where a core file would go

    std::unique_ptr<TRunning> Start(const std::string& Display,
                                    std::vector<std::pair<QString, QString>> Environment = {})
    {
        Environment.emplace_back("DISPLAY", QString::fromStdString(Display));
        return std::make_unique<TRunning>(Program, Work.Path(), Home.Path(), Environment);
    }

    std::vector<std::string> CoreFiles() const { return CoreFilesIn(Work.Path()); }
};

// A box: any visible window but the main one.
TWindow WaitForBox(const std::string& Display, const TRunning& Running,
                   std::chrono::milliseconds Limit = 20s)
{
    return WaitForWindow(
        Display, Running.Pid(), [](const TWindow& W) { return W.Title != MainTitle; }, Limit);
}

TWindow WaitForMain(const std::string& Display, const TRunning& Running)
{
    return WaitForWindow(Display, Running.Pid(),
                         [](const TWindow& W) { return W.Title == MainTitle; });
}

// After a failed start, with the folder then made, a burst of Enter keys on the main window: the
// first presses Setup, which creates the marker, says so and asks the application to end. Each
// further key, whether it closes the box or reaches the window after it, must not run the step
// again: the marker is created once and never deleted. The keys come addressed to the window
// (as automation and remote-input tools send them) or through XTest, as from a keyboard.
TEST_F(QtLife, KeysThatComeAfterTheStepAskedToEndRunNothing)
{
    for (bool Addressed : {true, false}) {
        for (int Round = 0; Round < 4; ++Round) {
            SCOPED_TRACE(std::string(Addressed ? "keys sent to the window" : "XTest keys") +
                         ", round " + std::to_string(Round));
            TXvfb X;
            ASSERT_FALSE(X.Display().empty()) << "Xvfb did not start";
            Clean();
            auto Running = Start(X.Display());
            TWindow Error = WaitForBox(X.Display(), *Running);
            ASSERT_FALSE(Error.Id.empty()) << "no error box";
            Xdotool(X.Display(), {"windowfocus", "--sync", QString::fromStdString(Error.Id)});
            Xdotool(X.Display(), {"key", "Return"});
            TWindow Main = WaitForMain(X.Display(), *Running);
            ASSERT_FALSE(Main.Id.empty()) << "no main window after the error box";
            fs::create_directory(Folder);
            TMarkerWatch Watch;
            ASSERT_TRUE(Watch.Watching());
            Xdotool(X.Display(), {"windowfocus", "--sync", QString::fromStdString(Main.Id)});
            QStringList Keys = {"key"};
            if (Addressed)
                Keys << "--window" << QString::fromStdString(Main.Id);
            Keys << "--repeat"
                 << "30"
                 << "--delay"
                 << "1"
                 << "Return";
            Xdotool(X.Display(), Keys);
            // Whatever box the keys left up is answered, until the program ends.
            for (int Box = 0; Box < 40 && !Running->Finish(300); ++Box) {
                TWindow Up = WaitForBox(X.Display(), *Running, 2s);
                if (Up.Id.empty())
                    continue;
                Xdotool(X.Display(), {"windowfocus", "--sync", QString::fromStdString(Up.Id)});
                Xdotool(X.Display(), {"key", "Return"});
            }
            ASSERT_FALSE(Running->Running()) << "the program stayed";
            EXPECT_EQ(Watch.Changes(), "+") << "the marker created once, never deleted";
            EXPECT_TRUE(fs::exists(Marker));
            EXPECT_EQ(Running->ExitCode(), 0) << Running->Errors();
        }
    }
}

// The X server ends at some moment of the program's start-up: before it connected, while it
// builds its first box, while the box comes up, while the main window is made. Whenever it is,
// the program ends with exit code 1, of itself, with no signal and no core file.
TEST_F(QtLife, TheXServerEndingDuringStartUpEndsItWith1AndNoCrash)
{
    constexpr int Runs = 40;
    for (int Run = 0; Run < Runs; ++Run) {
        auto Delay = std::chrono::microseconds(Run * 150'000 / Runs); // 0 to 150 ms
        bool Folder = Run % 2 == 0; // the completion box, else the error box and the window
        int Signal = Run % 4 < 2 ? SIGTERM : SIGKILL;
        SCOPED_TRACE("run " + std::to_string(Run) + ": after " + std::to_string(Delay.count()) +
                     " us, " + (Folder ? "with" : "without") + " the folder, " + strsignal(Signal));
        Clean();
        if (Folder)
            fs::create_directory(::Folder);
        for (const auto& Entry : fs::directory_iterator(Work.Path()))
            fs::remove_all(Entry.path());
        TXvfb X;
        ASSERT_FALSE(X.Display().empty()) << "Xvfb did not start";
        auto Running = Start(X.Display());
        std::this_thread::sleep_for(Delay);
        X.Stop(Signal);
        ASSERT_TRUE(Running->Finish()) << "the program stayed";
        std::string Errors = Running->Errors();
        EXPECT_FALSE(Running->Crashed()) << Errors;
        EXPECT_EQ(Running->ExitCode(), 1) << Errors;
        EXPECT_EQ(CoreFiles(), std::vector<std::string>{});
    }
}

// A display number that no server and no socket uses.
int FreeDisplayNumber()
{
    int Free = 4711;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(Free)) ||
           fs::exists("/tmp/.X" + std::to_string(Free) + "-lock"))
        ++Free;
    return Free;
}

// A display that takes the connection and never says a word: a socket of the test's own, which
// listens and never reads (the system completes the connection all the same).
class TSilentDisplay
{
public:
    // At /tmp/.X11-unix/X<Number>, or over TCP at 127.0.0.1, port 6000 + Number.
    TSilentDisplay(int Number, bool Tcp)
    {
        FSocket = socket(Tcp ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (FSocket < 0)
            return;
        bool Bound;
        if (Tcp) {
            sockaddr_in Address = {};
            Address.sin_family = AF_INET;
            Address.sin_port = htons(uint16_t(6000 + Number));
            Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            Bound = bind(FSocket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
            FName = "127.0.0.1:" + std::to_string(Number);
        } else {
            fs::create_directories("/tmp/.X11-unix");
            FPath = "/tmp/.X11-unix/X" + std::to_string(Number);
            sockaddr_un Address = {};
            Address.sun_family = AF_UNIX;
            FPath.string().copy(Address.sun_path, sizeof Address.sun_path - 1);
            Bound = bind(FSocket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
            FName = ":" + std::to_string(Number);
        }
        if (!Bound || listen(FSocket, 16) != 0)
            FName.clear();
    }
    ~TSilentDisplay()
    {
        if (FSocket >= 0)
            close(FSocket);
        if (!FPath.empty())
            fs::remove(FPath);
    }
    TSilentDisplay(const TSilentDisplay&) = delete;
    TSilentDisplay& operator=(const TSilentDisplay&) = delete;

    const std::string& Name() const { return FName; } // empty when it could not be made

private:
    int FSocket = -1;
    fs::path FPath;
    std::string FName;
};

// What a run that could open no display must show: it ends by itself with exit code 1, no
// signal and no core, having said one line on standard error, and it never looked at the
// marker's folder.
void ExpectNoDisplay(TRunning& Running, const std::vector<std::string>& Said,
                     const std::string& NotSaid)
{
    ASSERT_TRUE(Running.Finish(30000)) << "still running after 30 s";
    std::string Errors = Running.Errors();
    EXPECT_FALSE(Running.Crashed()) << Errors;
    EXPECT_EQ(Running.ExitCode(), 1) << Errors;
    ASSERT_FALSE(Errors.empty());
    EXPECT_EQ(Errors.find('\n'), Errors.size() - 1) << "one line: " << Errors;
    EXPECT_EQ(Errors.rfind("Setup: no display could be opened: ", 0), 0u) << Errors;
    for (const std::string& Text : Said)
        EXPECT_NE(Errors.find(Text), std::string::npos)
            << "does not say " << Text << ": " << Errors;
    if (!NotSaid.empty()) {
        EXPECT_EQ(Errors.find(NotSaid), std::string::npos) << Errors;
    }
    EXPECT_TRUE(fs::is_empty(Folder)) << "the marker was touched";
}

TEST_F(QtLife, ADisplayThatNeverAnswersIsOneLineAfterAFewSeconds)
{
    for (bool Tcp : {false, true}) {
        SCOPED_TRACE(Tcp ? "over TCP" : "on a local socket");
        // The first number free for a socket of this kind: another test run beside this one
        // may hold the one before it.
        std::unique_ptr<TSilentDisplay> Display;
        for (int Number = FreeDisplayNumber(), Tries = 0;
             (!Display || Display->Name().empty()) && Tries < 100; ++Number, ++Tries)
            Display = std::make_unique<TSilentDisplay>(Number, Tcp);
        const TSilentDisplay& Silent = *Display;
        ASSERT_FALSE(Silent.Name().empty()) << "no listening socket: " << strerror(errno);
        Clean();
        fs::create_directory(Folder);
        auto Running = Start(Silent.Name());
        ExpectNoDisplay(*Running, {"\"" + Silent.Name() + "\" does not answer"}, "");
    }
}

// The platform plugins Qt has here, by the names they are asked for with: the files of its
// platforms folder, libq<name>.so, where a family's generic one (libqwayland-generic.so) is
// asked for by the family's name.
std::vector<std::string> PlatformPlugins()
{
    std::vector<std::string> Names;
    for (const char* Folder : {"/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms",
                               "/usr/lib/aarch64-linux-gnu/qt6/plugins/platforms"}) {
        std::error_code Missing;
        for (const auto& Entry : fs::directory_iterator(Folder, Missing)) {
            std::string File = Entry.path().filename().string();
            if (File.rfind("libq", 0) == 0 && File.size() > 7 &&
                File.compare(File.size() - 3, 3, ".so") == 0) {
                std::string Name = File.substr(4, File.size() - 7);
                const std::string Generic = "-generic";
                if (Name.size() > Generic.size() &&
                    Name.compare(Name.size() - Generic.size(), Generic.size(), Generic) == 0)
                    Name.erase(Name.size() - Generic.size());
                Names.push_back(Name);
            }
        }
    }
    return Names;
}

// A working display, but no platform plugin of the name asked for; the X11 plugin there but a
// library it needs broken; Wayland's plugin asked for with no compositor to reach; an X server
// that refuses the connection (it wants a cookie the program does not have); no X server at all.
// Each time the line names the real cause.
TEST_F(QtLife, TheLineNamesTheRealCause)
{
    std::vector<std::string> Plugins = PlatformPlugins();
    ASSERT_NE(std::find(Plugins.begin(), Plugins.end(), "xcb"), Plugins.end());
    for (const char* Platform : {"xbc", "waylnad"}) {
        SCOPED_TRACE(Platform);
        TXvfb X;
        ASSERT_FALSE(X.Display().empty());
        Clean();
        fs::create_directory(Folder);
        auto Running = Start(X.Display(), {{"QT_QPA_PLATFORM", Platform}});
        std::vector<std::string> Said = {"no platform plugin \"" + std::string(Platform) + "\""};
        Said.insert(Said.end(), Plugins.begin(), Plugins.end());
        ExpectNoDisplay(*Running, Said, "does not answer");
    }
    {
        SCOPED_TRACE("a library of the X11 plugin's broken");
        // An empty file in the loader's path in place of one of the libraries the plugin needs
        // and the program itself does not.
        TTempDir Libraries;
        const std::string Broken = "libxcb-icccm.so.4";
        {
            std::ofstream Empty(Libraries.Path() / Broken);
        }
        TXvfb X;
        ASSERT_FALSE(X.Display().empty());
        Clean();
        fs::create_directory(Folder);
        auto Running =
            Start(X.Display(), {{"LD_LIBRARY_PATH", QString::fromStdString(Libraries.Path())}});
        ExpectNoDisplay(*Running, {"\"xcb\"", Broken}, "could not be opened");
    }
    const bool Wayland = std::find_if(Plugins.begin(), Plugins.end(), [](const std::string& Name) {
                             return Name.rfind("wayland", 0) == 0;
                         }) != Plugins.end();
    EXPECT_TRUE(Wayland) << "Qt's Wayland plugin is not installed (qt6-wayland)";
    for (bool Runtime : {false, true}) {
        if (!Wayland)
            break;
        SCOPED_TRACE(Runtime ? "Wayland, no compositor in the runtime folder"
                             : "Wayland, no runtime folder");
        TTempDir Run;
        Clean();
        fs::create_directory(Folder);
        TRunning::TEnvironment Environment = {{"QT_QPA_PLATFORM", "wayland"}};
        if (Runtime)
            Environment.emplace_back("XDG_RUNTIME_DIR", QString::fromStdString(Run.Path()));
        // No DISPLAY either: the line must not blame it.
        TRunning Running(Program, Work.Path(), Home.Path(), Environment);
        ExpectNoDisplay(Running,
                        {"Wayland compositor",
                         Runtime ? (Run.Path() / "wayland-0").string() : "XDG_RUNTIME_DIR"},
                        "DISPLAY");
    }
    {
        SCOPED_TRACE("authorisation refused");
        TTempDir Keys;
        fs::path Cookies = Keys.Path() / "server.auth";
        QProcess Xauth;
        Xauth.start("xauth", {"-f", QString::fromStdString(Cookies.string()), "add", ":0", ".",
                              "00112233445566778899aabbccddeeff"});
        ASSERT_TRUE(Xauth.waitForFinished(10000));
        ASSERT_TRUE(fs::file_size(Cookies) > 0);
        TXvfb X({"-auth", Cookies.string()});
        ASSERT_FALSE(X.Display().empty());
        Clean();
        fs::create_directory(Folder);
        auto Running = Start(X.Display(), {{"XAUTHORITY", "/dev/null"}});
        ExpectNoDisplay(*Running,
                        {"\"" + X.Display() + "\" refused the connection", "Authorization"},
                        "does not answer");
    }
    {
        SCOPED_TRACE("no X server");
        std::string Nowhere = ":" + std::to_string(FreeDisplayNumber());
        Clean();
        fs::create_directory(Folder);
        auto Running = Start(Nowhere);
        ExpectNoDisplay(*Running, {"there is no X server at \"" + Nowhere + "\""},
                        "does not answer");
    }
}

// The tests' session manager, running; its reports read line by line.
class TSession
{
public:
    TSession()
    {
        FProcess.start(QString::fromStdString(SessionManager.string()), {});
        FProcess.waitForStarted(10000);
        std::string First = Next("SESSION_MANAGER=");
        if (!First.empty())
            FWhere = First.substr(std::string("SESSION_MANAGER=").size());
    }
    ~TSession()
    {
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // What SESSION_MANAGER says to its clients; empty when the manager did not start.
    const std::string& Where() const { return FWhere; }

    void Order(const char* What)
    {
        FProcess.write((std::string(What) + "\n").c_str());
        FProcess.waitForBytesWritten(5000);
    }

    // The next report that begins with Start, the others before it kept; empty when none
    // comes within Limit.
    std::string Next(const std::string& Start, std::chrono::milliseconds Limit = 10s)
    {
        auto Until = std::chrono::steady_clock::now() + Limit;
        for (;;) {
            while (FProcess.canReadLine()) {
                std::string Line = FProcess.readLine().toStdString();
                if (!Line.empty() && Line.back() == '\n')
                    Line.pop_back();
                FSaid.push_back(Line);
                if (Line.rfind(Start, 0) == 0)
                    return Line;
            }
            auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
                Until - std::chrono::steady_clock::now());
            if (Left.count() <= 0 || !FProcess.waitForReadyRead(int(Left.count())))
                return "";
        }
    }

    // Every report so far, one a line.
    std::string Said() const
    {
        std::string All;
        for (const std::string& Line : FSaid)
            All += Line + "\n";
        return All;
    }

private:
    QProcess FProcess;
    std::string FWhere;
    std::vector<std::string> FSaid;
};

// A session manager's client: while the program is up (a box after the step, the error box, the
// window left by a failure) the user logs out. The manager asks it to save its state: it says it
// must never be started again (RestartStyleHint RestartNever, 3, in the session management
// protocol), so that a desktop that restores sessions does not run the step at the next login;
// it stays up until told. The manager then tells it to die: it ends there, with exit code 1,
// and leaves the marker as the step left it.
TEST_F(QtLife, TheSessionNeverStartsItAgainAndItsEndEndsItWith1)
{
    enum TWhile { CompletionBox, ErrorBox, MainWindow };
    for (TWhile While : {CompletionBox, ErrorBox, MainWindow}) {
        SCOPED_TRACE(While == CompletionBox ? "completion box"
                     : While == ErrorBox    ? "error box"
                                            : "main window after a failure");
        TSession Session;
        ASSERT_FALSE(Session.Where().empty()) << "the session manager did not start";
        TXvfb X;
        ASSERT_FALSE(X.Display().empty());
        Clean();
        if (While == CompletionBox)
            fs::create_directory(Folder);
        auto Running =
            Start(X.Display(), {{"SESSION_MANAGER", QString::fromStdString(Session.Where())}});
        ASSERT_FALSE(Session.Next("registered").empty()) << "the program did not join the session";
        TWindow Box = WaitForBox(X.Display(), *Running);
        ASSERT_FALSE(Box.Id.empty()) << "no box came up";
        if (While == MainWindow) {
            Xdotool(X.Display(), {"windowfocus", "--sync", QString::fromStdString(Box.Id)});
            Xdotool(X.Display(), {"key", "Return"});
            ASSERT_FALSE(WaitForMain(X.Display(), *Running).Id.empty());
        }

        Session.Order("save");
        ASSERT_FALSE(Session.Next("saved").empty()) << Session.Said();
        std::string Said = Session.Said();
        EXPECT_NE(Said.find("\nproperty RestartStyleHint 3\n"), std::string::npos) << Said;
        EXPECT_NE(Said.find("\nsaved 1\n"), std::string::npos) << Said;
        EXPECT_FALSE(Running->Finish(500)) << "a saved session is not yet its end";

        Session.Order("die");
        ASSERT_TRUE(Running->Finish(10000)) << "the program stayed after the session's end";
        std::string Errors = Running->Errors();
        EXPECT_FALSE(Running->Crashed()) << Errors;
        EXPECT_EQ(Running->ExitCode(), 1) << Errors;
        EXPECT_EQ(CoreFiles(), std::vector<std::string>{});
        EXPECT_EQ(fs::exists(Marker), While == CompletionBox) << "the marker as the step left it";
    }
}

} // namespace
