// A private X server for the tests (Xvfb), its windows read and real key events sent to them
// through xdotool, and the program started on it in an environment of the test's making.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

// A private X server: Xvfb picks a free display and tells it through a pipe. Extra: more of
// Xvfb's options.
class TXvfb
{
public:
    explicit TXvfb(const std::vector<std::string>& Extra = {});
    ~TXvfb();
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Display() const { return FDisplay; }

    // Ends the server with Signal. Its display number stays taken until this object goes: a
    // socket of the test's own holds the server's abstract name, so that no other server started
    // meanwhile (another test's, with -displayfd) takes the number, and a program that is still
    // to connect finds no display rather than another server.
    void Stop(int Signal = SIGTERM);

private:
    pid_t FPid = -1;
    int FHold = -1;
    std::string FDisplay;
};

// A display number that no server and no socket uses (yet).
int FreeDisplayNumber();

// What xdotool writes, run against Display.
std::string Xdotool(const std::string& Display, const QStringList& Arguments);

struct TWindow
{
    std::string Id, Title;
};

// The visible top-level windows of the process Pid, with their titles as the X server holds them.
std::vector<TWindow> WindowsOf(const std::string& Display, qint64 Pid);

// The first visible window of the process Pid whose title Match takes, waited for; an empty
// window when none came within Limit.
template <class F>
TWindow WaitForWindow(const std::string& Display, qint64 Pid, F&& Match,
                      std::chrono::milliseconds Limit = std::chrono::seconds(20))
{
    auto Until = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < Until) {
        for (const TWindow& Window : WindowsOf(Display, Pid))
            if (Match(Window))
                return Window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

TWindow WaitForTitle(const std::string& Display, qint64 Pid, const std::string& Title);

// A window's place and size on the screen, as the X server holds them (xwininfo).
struct TPlace
{
    long X = 0, Y = 0, Width = 0, Height = 0;
};
TPlace PlaceOf(const std::string& Display, const TWindow& Window);

// The window that Window says it belongs to (ICCCM's WM_TRANSIENT_FOR), as an id like
// TWindow's; empty when it says none.
std::string TransientFor(const std::string& Display, const TWindow& Window);

// What a tool writes, run against Display.
std::string RunOn(const std::string& Display, const QString& Tool, const QStringList& Arguments);

// A key pressed and released on the keyboard, with the input focus on Window.
void Press(const std::string& Display, const TWindow& Window, const std::string& Key);

// The program Executable, started with its marker folder as the test left it, in an environment
// of the test's making: none of the machine's desktop (its display, Wayland, session manager, X
// authority, Qt platform), only what Environment names (DISPLAY among them, if any); with
// Arguments on its command line. Its core file, after a crash, would be left in WorkingFolder.
class TRunning
{
public:
    using TEnvironment = std::vector<std::pair<QString, QString>>;

    TRunning(const std::filesystem::path& Executable, const std::filesystem::path& WorkingFolder,
             const std::filesystem::path& Home, const TEnvironment& Environment,
             const QStringList& Arguments = {});
    ~TRunning();
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

    qint64 Pid() const { return FProcess.processId(); }
    bool Finish(int Milliseconds = 30000) { return FProcess.waitForFinished(Milliseconds); }
    bool Running() const { return FProcess.state() != QProcess::NotRunning; }
    bool Crashed() const { return FProcess.exitStatus() == QProcess::CrashExit; }
    int ExitCode() const { return FProcess.exitCode(); }
    std::string Errors() { return FProcess.readAllStandardError().toStdString(); }
    std::string Output() { return FProcess.readAllStandardOutput().toStdString(); }

private:
    QProcess FProcess;
};

// The core files a crash left in WorkingFolder, by name.
std::vector<std::string> CoreFilesIn(const std::filesystem::path& WorkingFolder);
