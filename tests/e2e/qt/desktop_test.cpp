// The program (the unchanged Setup.cpp, around the e2e marker) on a real X server of its own, a
// private Xvfb, driven from outside as a desktop user meets it: its windows found and their titles
// read from the X server, real key events sent to them (XTest, through xdotool), the display
// taken away while a window is up, no display at all. Exit status, signals and core files are
// looked at from outside.
#include "tempdir.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Program = E2E_PROGRAM;
const fs::path Marker = E2E_MARKER_PATH;
const fs::path Folder = Marker.parent_path();

const std::string MainTitle = "Quarbo TEST";

// A private X server: Xvfb picks a free display and tells it through a pipe.
class TXvfb
{
public:
    TXvfb()
    {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            return;
        FPid = fork();
        if (FPid == 0) {
            close(Pipe[0]);
            int Null = open("/dev/null", O_WRONLY);
            dup2(Null, STDOUT_FILENO);
            dup2(Null, STDERR_FILENO);
            std::string Fd = std::to_string(Pipe[1]);
            // -noreset: without it the server starts afresh whenever its last client leaves,
            // and a program that connects meanwhile is refused.
            execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-nolisten", "tcp", "-noreset",
                   "-screen", "0", "1024x768x24", nullptr);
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
        kill(FPid, SIGTERM);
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
    Tool.waitForFinished(10000);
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
template <class F> TWindow WaitForWindow(const std::string& Display, qint64 Pid, F&& Match)
{
    auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < Until) {
        for (const TWindow& Window : WindowsOf(Display, Pid))
            if (Match(Window))
                return Window;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

TWindow WaitForTitle(const std::string& Display, qint64 Pid, const std::string& Title)
{
    return WaitForWindow(Display, Pid, [&](const TWindow& W) { return W.Title == Title; });
}

// A key pressed and released on the keyboard, with the input focus on Window.
void Press(const std::string& Display, const TWindow& Window, const std::string& Key)
{
    Xdotool(Display, {"windowfocus", "--sync", QString::fromStdString(Window.Id)});
    Xdotool(Display, {"key", QString::fromStdString(Key)});
}

// The program, started on a display with its marker folder as the test left it.
class TRunning
{
public:
    TRunning(const fs::path& Executable, const fs::path& WorkingFolder, const fs::path& Home,
             const char* Display)
    {
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.remove("QT_QPA_PLATFORM"); // the platform of the desktop: X
        Environment.remove("XDG_RUNTIME_DIR");
        Environment.remove("WAYLAND_DISPLAY");
        Environment.insert("HOME", QString::fromStdString(Home.string()));
        if (Display)
            Environment.insert("DISPLAY", Display);
        else
            Environment.remove("DISPLAY");
        FProcess.setProcessEnvironment(Environment);
        FProcess.setWorkingDirectory(QString::fromStdString(WorkingFolder.string()));
        // A crash would leave its core file in the working folder.
        FProcess.setChildProcessModifier([] {
            rlimit Limit;
            getrlimit(RLIMIT_CORE, &Limit);
            Limit.rlim_cur = Limit.rlim_max;
            setrlimit(RLIMIT_CORE, &Limit);
        });
        FProcess.start(QString::fromStdString(Executable.string()), {});
        FProcess.waitForStarted(10000);
    }
    ~TRunning()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    qint64 Pid() const { return FProcess.processId(); }
    bool Finish() { return FProcess.waitForFinished(30000); }
    bool Crashed() const { return FProcess.exitStatus() == QProcess::CrashExit; }
    int ExitCode() const { return FProcess.exitCode(); }
    std::string Errors() { return FProcess.readAllStandardError().toStdString(); }

private:
    QProcess FProcess;
};

class QtDesktop : public ::testing::Test
{
protected:
    TTempDir Work; // the program's working folder, where a core file would go
    TTempDir Home;
    TXvfb X;

    void SetUp() override
    {
        Clean();
        fs::create_directories(Folder.parent_path());
        ASSERT_FALSE(X.Display().empty()) << "Xvfb did not start";
        // Qt's per-user files go to the home folder, also as root.
        fs::permissions(Home.Path(), fs::perms::all);
    }
    void TearDown() override { Clean(); }

    static void Clean()
    {
        std::error_code Ignored;
        fs::remove_all(Folder, Ignored);
    }

    std::unique_ptr<TRunning> Start(const fs::path& Executable = Program)
    {
        return std::make_unique<TRunning>(Executable, Work.Path(), Home.Path(),
                                          X.Display().c_str());
    }

    TWindow WaitForTitle(const TRunning& Running, const std::string& Title)
    {
        return ::WaitForTitle(X.Display(), Running.Pid(), Title);
    }
    // A box: any visible window but the main one.
    TWindow WaitForBox(const TRunning& Running)
    {
        return WaitForWindow(X.Display(), Running.Pid(),
                             [&](const TWindow& W) { return W.Title != MainTitle; });
    }
    void Press(const TWindow& Window, const std::string& Key) { ::Press(X.Display(), Window, Key); }

    // The working folder emptied, for the next case.
    void ClearWork() const
    {
        for (const auto& Entry : fs::directory_iterator(Work.Path()))
            fs::remove_all(Entry.path());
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

// Ends with the display gone while each of the program's three windows is up.
TEST_F(QtDesktop, TheDisplayGoingAwayEndsTheProgramWithAFailureAndNoCrash)
{
    enum TWhile { CompletionBox, ErrorBox, MainWindowOnly };
    for (TWhile While : {CompletionBox, ErrorBox, MainWindowOnly}) {
        SCOPED_TRACE(While == CompletionBox ? "completion box"
                     : While == ErrorBox    ? "error box"
                                            : "main window only");
        TXvfb Display;
        ASSERT_FALSE(Display.Display().empty());
        Clean();
        ClearWork();
        if (While == CompletionBox)
            fs::create_directory(Folder);
        TRunning Running(Program, Work.Path(), Home.Path(), Display.Display().c_str());
        TWindow Box = ::WaitForTitle(Display.Display(), Running.Pid(), "Setup");
        ASSERT_FALSE(Box.Id.empty()) << "no box came up";
        if (While == MainWindowOnly) {
            ::Press(Display.Display(), Box, "space");
            ASSERT_FALSE(::WaitForTitle(Display.Display(), Running.Pid(), MainTitle).Id.empty())
                << "no main window after the error box";
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ASSERT_EQ(WindowsOf(Display.Display(), Running.Pid()).size(), 1u);
        }

        Display.Stop();
        ASSERT_TRUE(Running.Finish()) << "the program stayed";
        std::string Errors = Running.Errors();
        EXPECT_FALSE(Running.Crashed()) << Errors;
        EXPECT_EQ(Running.ExitCode(), 1) << Errors;
        EXPECT_EQ(CoreFiles(), std::vector<std::string>{});
        EXPECT_EQ(fs::exists(Marker), While == CompletionBox) << "the marker as the step left it";
    }
}

TEST_F(QtDesktop, NoDisplayIsOneLineAndExitCode1WithTheMarkerUntouched)
{
    // A display number with no server behind it.
    int Free = 4711;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(Free)) ||
           fs::exists("/tmp/.X" + std::to_string(Free) + "-lock"))
        ++Free;
    std::string Nowhere = std::to_string(Free).insert(0, 1, ':');
    const std::pair<const char*, std::string> Table[] = {
        {nullptr, "DISPLAY is not set"},
        {Nowhere.c_str(), std::string(1, '"').append(Nowhere).append(1, '"')},
    };
    for (const auto& [Display, Named] : Table) {
        SCOPED_TRACE(Display ? Display : "DISPLAY unset");
        Clean();
        ClearWork();
        fs::create_directory(Folder);
        TRunning Running(Program, Work.Path(), Home.Path(), Display);
        ASSERT_TRUE(Running.Finish());
        std::string Errors = Running.Errors();
        EXPECT_FALSE(Running.Crashed()) << Errors;
        EXPECT_EQ(Running.ExitCode(), 1) << Errors;
        ASSERT_FALSE(Errors.empty());
        EXPECT_EQ(Errors.find('\n'), Errors.size() - 1) << "one line: " << Errors;
        EXPECT_NE(Errors.find("no display could be opened"), std::string::npos) << Errors;
        EXPECT_NE(Errors.find(Named), std::string::npos) << Errors;
        EXPECT_EQ(CoreFiles(), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(Folder)) << "the marker was touched";
    }
}

// The title is the one the program started with, also once its file is gone.
TEST_F(QtDesktop, TheTitleHoldsAfterTheExecutableIsRemoved)
{
    TTempDir Copies;
    fs::path Copy = Copies.Path() / "Setup";
    fs::copy_file(Program, Copy);
    auto Running = Start(Copy);
    TWindow First = WaitForBox(*Running);
    ASSERT_EQ(First.Title, "Setup");
    fs::remove(Copy);
    Press(First, "space");
    TWindow Main = WaitForTitle(*Running, MainTitle);
    ASSERT_FALSE(Main.Id.empty());
    // The button Setup, at (18, 24) in the window, clicked with the mouse.
    Xdotool(X.Display(),
            {"mousemove", "--window", QString::fromStdString(Main.Id), "50", "36", "click", "1"});
    TWindow Second = WaitForBox(*Running);
    EXPECT_EQ(Second.Title, "Setup");
    Press(Second, "space");
    ASSERT_FALSE(WaitForTitle(*Running, MainTitle).Id.empty());
    Xdotool(X.Display(), {"windowclose", QString::fromStdString(Main.Id)});
}

TEST_F(QtDesktop, TheBoxesTitleIsTheFileNameUpToItsFirstFullStopAsTheServerHoldsIt)
{
    const std::pair<std::string, std::string> Table[] = {
        {"SETUP.BIN", "Setup"},
        {"tool.new.bin", "tool"},
        {".hidden", ""},
        {".hidden.bin", ""},
        {"\U00010400\U00010401\U00010402", "\U00010400\U00010429\U0001042A"},
    };
    for (const auto& [File, Title] : Table) {
        SCOPED_TRACE(File);
        Clean();
        fs::create_directory(Folder);
        TTempDir Copies;
        fs::path Copy = Copies.Path() / File;
        fs::copy_file(Program, Copy);
        auto Running = Start(Copy);
        TWindow Box = WaitForBox(*Running);
        ASSERT_FALSE(Box.Id.empty());
        EXPECT_EQ(Box.Title, Title);
        Press(Box, "Return");
        ASSERT_TRUE(Running->Finish());
        EXPECT_EQ(Running->ExitCode(), 0);
    }
}

// After a failed start, the focused Setup is pressed by Enter, the keypad's Enter and Space.
TEST_F(QtDesktop, EnterAndSpacePressTheFocusedButton)
{
    for (const char* Key : {"Return", "KP_Enter", "space"}) {
        SCOPED_TRACE(Key);
        Clean();
        auto Running = Start();
        TWindow Error = WaitForBox(*Running);
        ASSERT_FALSE(Error.Id.empty());
        Press(Error, "Return");
        TWindow Main = WaitForTitle(*Running, MainTitle);
        ASSERT_FALSE(Main.Id.empty());
        fs::create_directory(Folder);
        Press(Main, Key);
        TWindow Completion = WaitForBox(*Running);
        ASSERT_FALSE(Completion.Id.empty()) << "the key did not press Setup";
        Press(Completion, "Return");
        ASSERT_TRUE(Running->Finish());
        EXPECT_EQ(Running->ExitCode(), 0);
        EXPECT_TRUE(fs::exists(Marker));
    }
}

} // namespace
