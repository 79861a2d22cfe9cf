#include "private_display.h"

#include <QProcessEnvironment>

#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

TXvfb::TXvfb(const std::vector<std::string>& Extra)
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return;
    std::string Fd = std::to_string(Pipe[1]);
    // -noreset: without it the server starts afresh whenever its last client leaves, and a
    // program that connects meanwhile is refused.
    std::vector<std::string> Words = {"Xvfb",     "-displayfd", Fd,  "-nolisten",  "tcp",
                                      "-noreset", "-screen",    "0", "1024x768x24"};
    Words.insert(Words.end(), Extra.begin(), Extra.end());
    std::vector<char*> Argv;
    Argv.reserve(Words.size() + 1);
    for (std::string& Word : Words)
        Argv.push_back(Word.data());
    Argv.push_back(nullptr);
    FPid = fork();
    if (FPid == 0) {
        close(Pipe[0]);
        int Null = open("/dev/null", O_WRONLY);
        dup2(Null, STDOUT_FILENO);
        dup2(Null, STDERR_FILENO);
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

TXvfb::~TXvfb()
{
    Stop();
    if (FHold >= 0)
        close(FHold);
}

void TXvfb::Stop(int Signal)
{
    if (FPid <= 0)
        return;
    kill(FPid, Signal);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
    // The name the X library tries first and an X server must have: "\0/tmp/.X11-unix/X<N>".
    const std::string Name = std::string(1, '\0') + "/tmp/.X11-unix/X" + FDisplay.substr(1);
    sockaddr_un Address = {};
    Address.sun_family = AF_UNIX;
    if (FDisplay.empty() || Name.size() > sizeof Address.sun_path)
        return;
    Name.copy(Address.sun_path, Name.size());
    FHold = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FHold >= 0 && bind(FHold, reinterpret_cast<sockaddr*>(&Address),
                           socklen_t(offsetof(sockaddr_un, sun_path) + Name.size())) != 0) {
        close(FHold);
        FHold = -1;
    }
}

int FreeDisplayNumber()
{
    int Free = 4711;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(Free)) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(Free) + "-lock"))
        ++Free;
    return Free;
}

std::string RunOn(const std::string& Display, const QString& Tool, const QStringList& Arguments)
{
    QProcess Process;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("DISPLAY", QString::fromStdString(Display));
    Process.setProcessEnvironment(Environment);
    Process.start(Tool, Arguments);
    Process.waitForFinished(30000);
    return Process.readAllStandardOutput().toStdString();
}

std::string Xdotool(const std::string& Display, const QStringList& Arguments)
{
    return RunOn(Display, "xdotool", Arguments);
}

TPlace PlaceOf(const std::string& Display, const TWindow& Window)
{
    std::string Info = RunOn(Display, "xwininfo", {"-id", QString::fromStdString(Window.Id)});
    TPlace Place;
    auto Value = [&](const std::string& Key, long& Into) {
        size_t At = Info.find(Key);
        if (At != std::string::npos)
            Into = std::strtol(Info.c_str() + At + Key.size(), nullptr, 10);
    };
    Value("Absolute upper-left X:", Place.X);
    Value("Absolute upper-left Y:", Place.Y);
    Value("Width:", Place.Width);
    Value("Height:", Place.Height);
    return Place;
}

std::string TransientFor(const std::string& Display, const TWindow& Window)
{
    std::string Line =
        RunOn(Display, "xprop", {"-id", QString::fromStdString(Window.Id), "WM_TRANSIENT_FOR"});
    size_t Hash = Line.find("# ");
    if (Line.rfind("WM_TRANSIENT_FOR(WINDOW)", 0) != 0 || Hash == std::string::npos)
        return "";
    return std::to_string(std::strtoul(Line.c_str() + Hash + 2, nullptr, 0));
}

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

TWindow WaitForTitle(const std::string& Display, qint64 Pid, const std::string& Title)
{
    return WaitForWindow(Display, Pid, [&](const TWindow& W) { return W.Title == Title; });
}

void Press(const std::string& Display, const TWindow& Window, const std::string& Key)
{
    Xdotool(Display, {"windowfocus", "--sync", QString::fromStdString(Window.Id)});
    Xdotool(Display, {"key", QString::fromStdString(Key)});
}

TRunning::TRunning(const std::filesystem::path& Executable,
                   const std::filesystem::path& WorkingFolder, const std::filesystem::path& Home,
                   const TEnvironment& Environment, const QStringList& Arguments)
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
    FProcess.start(QString::fromStdString(Executable.string()), Arguments);
    FProcess.waitForStarted(10000);
}

TRunning::~TRunning()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

std::vector<std::string> CoreFilesIn(const std::filesystem::path& WorkingFolder)
{
    std::vector<std::string> Found;
    for (const auto& Entry : std::filesystem::directory_iterator(WorkingFolder))
        if (Entry.path().filename().string().rfind("core", 0) == 0)
            Found.push_back(Entry.path().filename().string());
    return Found;
}
