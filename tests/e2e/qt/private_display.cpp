#include "private_display.h"

#include <QProcessEnvironment>

#include <fcntl.h>
#include <sys/resource.h>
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

void TXvfb::Stop(int Signal)
{
    if (FPid <= 0)
        return;
    kill(FPid, Signal);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
}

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
