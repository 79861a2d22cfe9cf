// The program's life on a desktop from its start to its end, as the desktop around it makes it:
// a session manager of the tests' own (libSM) that saves the session and tells the program to
// die, presses that arrive after the step asked to end, the X server ended at random moments
// during start-up, a display that accepts the connection and never answers, and displays that
// refuse it for a reason of their own. The program is the unchanged Setup.cpp around a marker of
// its own; what it did is read from outside: the X server's windows, the marker's folder as a
// file watcher (inotify) saw it change, exit status, signals and core files.
#include "tempdir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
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


const std::string MainTitle = "Quarbo TEST";

// A private X server: Xvfb picks a free display and tells it through a pipe.
class TXvfb
{
public:
    explicit TXvfb(const std::vector<std::string>& Extra = {})
    {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            return;
        std::string Fd = std::to_string(Pipe[1]);
        // -noreset: without it the server starts afresh whenever its last client leaves, and a
        // program that connects meanwhile is refused.
        std::vector<std::string> Words = {"Xvfb", "-displayfd", Fd,  "-nolisten", "tcp",
                                          "-noreset", "-screen", "0", "1024x768x24"};
        Words.insert(Words.end(), Extra.begin(), Extra.end());
        FPid = fork();
        if (FPid == 0) {
            close(Pipe[0]);
            int Null = open("/dev/null", O_WRONLY);
            dup2(Null, STDOUT_FILENO);
            dup2(Null, STDERR_FILENO);
            std::vector<char*> Argv;
            for (std::string& Word : Words)
                Argv.push_back(Word.data());
            Argv.push_back(nullptr);
            execvp("Xvfb", Argv.data());
            _exit(127);
        }
        close(Pipe[1]);
        std::string Number;
        char C;
        while (read(Pipe[0], &C, 1) == 1 && C != '\n')
            Number += C;
        close(Pipe[0]);
        if (!Number.empty())
            FDisplay = ":" + Number;
    }
    ~TXvfb() { Stop(); }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    const std::string& Display() const { return FDisplay; }

    void Stop()
    {
        if (FPid <= 0)
            return;
        kill(FPid, SIGKILL); // at once: the program has no time to part from it in order
        waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

private:
    pid_t FPid = -1;
    std::string FDisplay;
};

// What xdotool writes, run against Display.
std::string Xdotool(const std::string& Display, const QStringList& Arguments)
{
    QProcess Tool;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("DISPLAY", QString::fromStdString(Display));
    Tool.setProcessEnvironment(Environment);
    Tool.start("xdotool", Arguments);
    Tool.waitForFinished(30000);
    return Tool.readAllStandardOutput().toStdString();
}

struct TWindow
{
    std::string Id, Title;
};

// The visible top-level windows of the process Pid, with their titles as the X server holds them.
std::vector<TWindow> WindowsOf(const std::string& Display, qint64 Pid)
{
    std::vector<TWindow> Found;
    std::string Ids = Xdotool(Display, {"search", "--onlyvisible", "--pid", QString::number(Pid)});
    size_t Start = 0;
    while (Start < Ids.size()) {
        size_t End = Ids.find('\n', Start);
        if (End == std::string::npos)
            End = Ids.size();
        std::string Id = Ids.substr(Start, End - Start);
        Start = End + 1;
        if (Id.empty())
            continue;
        std::string Title = Xdotool(Display, {"getwindowname", QString::fromStdString(Id)});
        if (!Title.empty() && Title.back() == '\n')
            Title.pop_back();
        Found.push_back({Id, Title});
    }
    return Found;
}

// The first visible window of the process Pid whose title Match takes, waited for.
template <class F>
TWindow WaitForWindow(const std::string& Display, qint64 Pid, F&& Match,
                      std::chrono::milliseconds Limit = 20s)
{
    auto Until = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < Until) {
        for (const TWindow& Window : WindowsOf(Display, Pid))
            if (Match(Window))
                return Window;
        std::this_thread::sleep_for(50ms);
    }
    return {};
}

// The program, started with its marker folder as the test left it, in an environment of the
// test's making: no desktop of the machine's, only what Environment names.
class TRunning
{
public:
    TRunning(const fs::path& WorkingFolder, const fs::path& Home,
             const std::vector<std::pair<QString, QString>>& Environment)
    {
        QProcessEnvironment Own = QProcessEnvironment::systemEnvironment();
        for (const char* Name : {"QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY",
                                 "SESSION_MANAGER", "DISPLAY", "XAUTHORITY"})
            Own.remove(Name);
        Own.insert("HOME", QString::fromStdString(Home.string()));
        for (const auto& [Name, Value] : Environment)
            Own.insert(Name, Value);
        FProcess.setProcessEnvironment(Own);
        FProcess.setWorkingDirectory(QString::fromStdString(WorkingFolder.string()));
        // A crash would leave its core file in the working folder.
        FProcess.setChildProcessModifier([] {
            rlimit Limit;
            getrlimit(RLIMIT_CORE, &Limit);
            Limit.rlim_cur = Limit.rlim_max;
            setrlimit(RLIMIT_CORE, &Limit);
        });
        FProcess.start(QString::fromStdString(Program.string()), {});
        FProcess.waitForStarted(10000);
    }
    ~TRunning()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

    qint64 Pid() const { return FProcess.processId(); }
    bool Finish(int Milliseconds = 30000) { return FProcess.waitForFinished(Milliseconds); }
    bool Running() const { return FProcess.state() != QProcess::NotRunning; }
    bool Crashed() const { return FProcess.exitStatus() == QProcess::CrashExit; }
    int ExitCode() const { return FProcess.exitCode(); }
    std::string Errors() { return FProcess.readAllStandardError().toStdString(); }

private:
    QProcess FProcess;
};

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

class QtLife : public ::testing::Test
{
protected:
    TTempDir Work; // the program's working folder, where a core file would go
    TTempDir Home;

    void SetUp() override
    {
        Clean();
        fs::create_directories(Folder.parent_path());
        // Qt's per-user files go to the home folder, also as root.
        fs::permissions(Home.Path(), fs::perms::all);
    }
    void TearDown() override { Clean(); }

    static void Clean()
    {
        std::error_code Ignored;
        fs::remove_all(Folder, Ignored);
    }

    std::unique_ptr<TRunning> Start(const std::string& Display,
                                    std::vector<std::pair<QString, QString>> Environment = {})
    {
        Environment.emplace_back("DISPLAY", QString::fromStdString(Display));
        return std::make_unique<TRunning>(Work.Path(), Home.Path(), Environment);
    }

    std::vector<std::string> CoreFiles() const
    {
        std::vector<std::string> Found;
        for (const auto& Entry : fs::directory_iterator(Work.Path()))
            if (Entry.path().filename().string().rfind("core", 0) == 0)
                Found.push_back(Entry.path().filename().string());
        return Found;
    }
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
            Keys << "--repeat" << "30" << "--delay" << "1" << "Return";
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

} // namespace
