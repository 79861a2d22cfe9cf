#include "display.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// How long the display may take to answer before it is asked again by a connection of the
// program's own, and how long that one may take.
constexpr auto Patience = 3s;
constexpr auto ProbePatience = 2s;
constexpr auto Recheck = 1s;
// How long Qt may take to end the process itself once the X server has closed the connection.
constexpr auto Grace = 2s;

// Qt's messages while it opens the display, held back: when no display can be opened, the
// program says so in one line of its own instead of Qt's advice about its plugins.
struct THeldMessage
{
    QtMsgType Type;
    QByteArray Category;
    QString Text;
};
std::vector<THeldMessage> HeldMessages;
QtMessageHandler LaterHandler = nullptr;

// Standard error while the display is being opened goes to a file in memory: the X library
// writes an X server's reason for a refusal there itself, and the one line comes instead.
int RealErrors = -1;
int Caught = -1;

std::string Prefix; // "<Title>: no display could be opened: "

std::string DisplayName()
{
    const char* Name = std::getenv("DISPLAY");
    return Name ? Name : "";
}

std::string Quoted(const std::string& Text)
{
    return "\"" + Text + "\"";
}

void WriteAll(int Fd, const std::string& Text)
{
    for (size_t Done = 0; Done < Text.size();) {
        ssize_t Wrote = write(Fd, Text.data() + Done, Text.size() - Done);
        if (Wrote <= 0)
            return;
        Done += size_t(Wrote);
    }
}

[[noreturn]] void Say(const std::string& Why)
{
    WriteAll(RealErrors >= 0 ? RealErrors : STDERR_FILENO, Prefix + Why + "\n");
    std::_Exit(1);
}

std::string CaughtText()
{
    std::string Text;
    if (Caught < 0)
        return Text;
    char Buffer[4096];
    for (off_t At = 0;;) {
        ssize_t Got = pread(Caught, Buffer, sizeof Buffer, At);
        if (Got <= 0)
            break;
        Text.append(Buffer, size_t(Got));
        At += Got;
    }
    return Text;
}

std::string FirstLine(const std::string& Text)
{
    size_t Start = Text.find_first_not_of(" \t\r\n");
    if (Start == std::string::npos)
        return "";
    size_t End = Text.find_first_of("\r\n", Start);
    return Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
}

// Why the X display cannot be opened, seen by a connection of the program's own.
std::string WhyNoX()
{
    std::string Name = DisplayName();
    if (Name.empty())
        return "DISPLAY is not set";
    size_t Before = CaughtText().size();
    xcb_connection_t* Connection = xcb_connect(Name.c_str(), nullptr);
    int Error = xcb_connection_has_error(Connection);
    xcb_disconnect(Connection);
    // A server that refuses the connection gives its reason, which the X library writes out.
    std::string Reason = FirstLine(CaughtText().substr(Before));
    switch (Error) {
    case 0: return Quoted(Name) + " could not be opened";
    case XCB_CONN_CLOSED_PARSE_ERR: return Quoted(Name) + " is not the name of a display";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return Quoted(Name) + " names a screen that its X server does not have";
    default: break;
    }
    if (!Reason.empty())
        return Quoted(Name) + " refused the connection: " + Reason;
    return "there is no X server at " + Quoted(Name);
}

// Why Qt's platform plugin Plugin, which it found, could not be started: a library of the
// plugin's that does not load (the plugin's own file, or one it needs, missing or broken), as
// the system's loader says; for Wayland's, no compositor to connect to; for X11's, the display.
std::string WhyNotStarted(const QString& Plugin)
{
    QStringList Folders;
    if (const char* Own = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"); Own && *Own)
        Folders << QString::fromLocal8Bit(Own);
    for (const QString& Folder : QCoreApplication::libraryPaths())
        Folders << Folder + QStringLiteral("/platforms");
    for (const QString& Folder : Folders)
        for (const QString& File : QDir(Folder).entryList(
                 {QStringLiteral("libq") + Plugin + QStringLiteral("*.so")}, QDir::Files)) {
            const QByteArray Path = QFile::encodeName(Folder + u'/' + File);
            if (void* Library = dlopen(Path.constData(), RTLD_LAZY | RTLD_LOCAL)) {
                dlclose(Library);
                continue;
            }
            const char* Why = dlerror();
            return "the platform plugin " + Quoted(Plugin.toStdString()) +
                   " could not be loaded: " + (Why ? Why : Path.toStdString());
        }
    if (Plugin.startsWith(QLatin1String("wayland"))) {
        const char* Name = std::getenv("WAYLAND_DISPLAY");
        std::string Socket = Name && *Name ? Name : "wayland-0";
        if (Socket[0] != '/') {
            const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
            if (!Runtime || !*Runtime)
                return "there is no Wayland compositor to connect to: XDG_RUNTIME_DIR is not set";
            Socket = std::string(Runtime) + "/" + Socket;
        }
        return "there is no Wayland compositor at " + Quoted(Socket);
    }
    if (Plugin == QLatin1String("xcb"))
        return WhyNoX();
    return "the platform plugin " + Quoted(Plugin.toStdString()) + " could not be started";
}

// The plugin named in the first of Qt's held messages that says Words followed by its quoted
// name; null when none says it.
QString PluginNamedAfter(const QString& Words)
{
    for (const THeldMessage& Held : HeldMessages) {
        qsizetype At = Held.Text.indexOf(Words);
        if (At < 0)
            continue;
        At += Words.size();
        return Held.Text.mid(At, Held.Text.indexOf(u'"', At) - At);
    }
    return {};
}

// Why no display could be opened, from Qt's last word (Fatal) and what it said before.
std::string WhyNot(const QString& Fatal)
{
    const QString Unloadable =
        PluginNamedAfter(QStringLiteral("Could not load the Qt platform plugin \""));
    if (!Unloadable.isNull())
        return WhyNotStarted(Unloadable);
    const QString Plugin =
        PluginNamedAfter(QStringLiteral("Could not find the Qt platform plugin \""));
    if (!Plugin.isNull()) {
        std::string Why = "there is no platform plugin " + Quoted(Plugin.toStdString());
        const QString Available = QStringLiteral("Available platform plugins are: ");
        qsizetype List = Fatal.indexOf(Available);
        if (List >= 0) {
            QString Names = Fatal.mid(List + Available.size()).trimmed();
            if (Names.endsWith(u'.'))
                Names.chop(1);
            Why += " (there are: " + Names.toStdString() + ")";
        }
        return Why;
    }
    return WhyNoX();
}

// What Qt says as it finds the X connection broken, before it ends the process itself (while
// the display is being opened, what it says is held back and standard error is the file in
// memory: nothing would be seen of it): the one line is said instead.
bool SaysTheConnectionBroke(const QString& Text)
{
    return Text.startsWith(QLatin1String("The X11 connection broke"));
}

void Hold(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
{
    if (Type == QtFatalMsg)
        Say(WhyNot(Text));
    if (SaysTheConnectionBroke(Text))
        Say(Quoted(DisplayName()) + " went away");
    HeldMessages.push_back({Type, Context.category, Text});
}

// The process ends while the display is being opened without a word through Qt (the X library
// ends it when the connection breaks while it is being set up, after writing to standard error,
// which is the file in memory then): the one line comes instead.
bool Opening = false;

void EndedWhileOpening()
{
    if (Opening)
        Say(Quoted(DisplayName()) + " went away");
}

// Qt's X platform reads the server's replies while it sets its screens up, and a reply that
// does not come because the server ended meanwhile is a crash there (SIGSEGV). Such a crash is
// the display going away when the server has closed the program's own connection to it (a
// socket of the process's whose other end is the display's local socket, hung up); any other
// is a crash, and stays one. The display's socket taking connections tells nothing: another
// server may have taken its number by then.
std::string DisplaySocket; // "/tmp/.X11-unix/X<number>", or none
std::string GoneLine;

void FindDisplaySocket()
{
    std::string Name = DisplayName();
    size_t Colon = Name.find(':');
    if (Colon == std::string::npos || (Colon != 0 && Name.compare(0, Colon, "unix") != 0))
        return;
    std::string Number = Name.substr(Colon + 1, Name.find('.', Colon) - Colon - 1);
    if (Number.empty() || Number.find_first_not_of("0123456789") != std::string::npos)
        return;
    DisplaySocket = "/tmp/.X11-unix/X" + Number;
}

// Whether Fd is a connection to the display's local socket (by its file name, or by the
// abstract name of the same spelling that the X library tries first) that the server closed.
bool IsAConnectionTheDisplayClosed(int Fd)
{
    sockaddr_un Peer = {};
    socklen_t Length = sizeof Peer;
    if (getpeername(Fd, reinterpret_cast<sockaddr*>(&Peer), &Length) != 0 ||
        Peer.sun_family != AF_UNIX || Length <= offsetof(sockaddr_un, sun_path))
        return false;
    const char* Path = Peer.sun_path;
    size_t PathLength = Length - offsetof(sockaddr_un, sun_path);
    if (Path[0] == '\0') { // an abstract name
        ++Path;
        --PathLength;
    }
    PathLength = strnlen(Path, PathLength);
    if (DisplaySocket.compare(0, std::string::npos, Path, PathLength) != 0)
        return false;
    pollfd Closed = {Fd, POLLRDHUP, 0};
    return poll(&Closed, 1, 0) == 1 && (Closed.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// The descriptors looked at: the connection is among the first a starting program opens.
constexpr int SocketsLookedAt = 1024;

void OnCrash(int Signal)
{
    for (int Fd = 0; !DisplaySocket.empty() && Fd < SocketsLookedAt; ++Fd)
        if (IsAConnectionTheDisplayClosed(Fd)) {
            WriteAll(RealErrors >= 0 ? RealErrors : STDERR_FILENO, GoneLine);
            _exit(1);
        }
    signal(Signal, SIG_DFL); // the same fault again, now as the crash it is
}

// Once the display is open: its loss is said in one line of the program's own, "<Title>: the
// display ":N" went away", and ends the process with OutsideEndCode(), as the session's end does.
// Qt finds the loss as it reads the connection, and whatever it says of it then (its own lines,
// and the X library's) is this line instead. A program that Qt does not let find it, because its
// thread waits on something else (a call to a session bus that went away with the display), is
// ended by a watch of the program's own on the connection, a little after the X server closed
// it.
std::atomic<xcb_connection_t*> Open = nullptr; // until Qt closes it, as the application ends
std::string LostLine;

[[noreturn]] void Lost()
{
    WriteAll(STDERR_FILENO, LostLine);
    _exit(OutsideEndCode());
}

void WhileOpen(QtMsgType Type, const QMessageLogContext& Context, const QString& Text)
{
    xcb_connection_t* Connection = Open;
    if ((Connection && xcb_connection_has_error(Connection)) || SaysTheConnectionBroke(Text))
        Lost();
    if (LaterHandler)
        LaterHandler(Type, Context, Text);
    else
        std::fputs((qFormatLogMessage(Type, Context, Text) + u'\n').toLocal8Bit().constData(),
                   stderr);
}

// One thread of the program's own watches the display, from before Qt opens it to the end: while
// Qt opens it, it ends the process when the display neither lets Qt's connection through nor
// answers one of the program's own (it accepted the connection and says nothing); once it is
// open, it ends the process a little after the X server closed Qt's connection, should Qt not
// find that itself (WatchTheConnection).
class TWatch
{
public:
    TWatch() = default;
    ~TWatch() { WatchForHangUp(-1); }
    TWatch(const TWatch&) = delete;
    TWatch& operator=(const TWatch&) = delete;

    void Start()
    {
        auto State = std::make_shared<TState>();
        std::thread([State] { Watch(*State); }).detach();
        FState = State;
    }

    // Qt has opened the display, or failed to: the display is no longer waited for.
    void Opened()
    {
        if (!FState)
            return;
        {
            std::lock_guard<std::mutex> Guard(FState->Lock);
            FState->Opened = true;
        }
        FState->Changed.notify_all();
    }

    // From now on the thread watches Socket (a copy of the connection's) for the server's closing
    // it; none (-1): the thread ends. Only the first call counts. Nothing without Start.
    void WatchForHangUp(int Socket)
    {
        if (!FState)
            return;
        {
            std::lock_guard<std::mutex> Guard(FState->Lock);
            if (FState->HandedOver)
                return;
            FState->Opened = true;
            FState->HandedOver = true;
            FState->Socket = Socket;
        }
        FState->Changed.notify_all();
    }

private:
    // Shared with the thread, which outlives this object.
    struct TState
    {
        std::mutex Lock;
        std::condition_variable Changed;
        bool Opened = false;
        bool HandedOver = false;
        int Socket = -1;
    };
    std::shared_ptr<TState> FState;

    static void Watch(TState& State)
    {
        std::unique_lock<std::mutex> Guard(State.Lock);
        if (!State.Changed.wait_for(Guard, Patience, [&] { return State.Opened; }))
            WhileSlow(State, Guard);
        State.Changed.wait(Guard, [&] { return State.HandedOver; });
        const int Socket = State.Socket;
        Guard.unlock();
        if (Socket < 0)
            return;
        pollfd Hangup = {Socket, POLLRDHUP, 0};
        while (poll(&Hangup, 1, -1) < 0 && errno == EINTR) {
        }
        if (Hangup.revents & POLLNVAL)
            return;
        std::this_thread::sleep_for(Grace);
        Lost();
    }

    // Asked again each second while Qt is slow: the display may go away meanwhile, and Qt may
    // then wait for ever on something else. Returns once Qt has opened it.
    static void WhileSlow(TState& State, std::unique_lock<std::mutex>& Guard)
    {
        for (;;) {
            // The probe may wait for ever: it is left to itself, and what it finds is shared.
            struct TProbe
            {
                std::mutex Lock;
                std::condition_variable Done;
                bool Answered = false, Connected = false;
            };
            auto Probe = std::make_shared<TProbe>();
            std::thread([Probe, Name = DisplayName()] {
                xcb_connection_t* Connection = xcb_connect(Name.c_str(), nullptr);
                bool Connected = !xcb_connection_has_error(Connection);
                xcb_disconnect(Connection);
                std::lock_guard<std::mutex> Done(Probe->Lock);
                Probe->Answered = true;
                Probe->Connected = Connected;
                Probe->Done.notify_all();
            }).detach();
            Guard.unlock();
            std::unique_lock<std::mutex> Waiting(Probe->Lock);
            bool Answered =
                Probe->Done.wait_for(Waiting, ProbePatience, [&] { return Probe->Answered; });
            bool Connected = Probe->Connected;
            Waiting.unlock();
            Guard.lock();
            if (State.Opened)
                return;
            if (!Answered)
                Say(Quoted(DisplayName()) + " does not answer");
            if (!Connected)
                Say(Quoted(DisplayName()) + " went away"); // it was there when Qt began
            // It answers: Qt is slow, not the display silent.
            if (State.Changed.wait_for(Guard, Recheck, [&] { return State.Opened; }))
                return;
        }
    }
};

void WatchTheConnection(QApplication& Made, TWatch& Watch)
{
    auto* X11 = Made.nativeInterface<QNativeInterface::QX11Application>();
    if (!X11 || !X11->connection())
        return;
    Open = X11->connection();
    qAddPostRoutine([] { Open = nullptr; });
    qInstallMessageHandler(WhileOpen);
    // A copy of the connection's socket of its own, which stays valid whatever Qt does with its
    // own: the server's closing it shows on both.
    int Socket = fcntl(xcb_get_file_descriptor(Open), F_DUPFD_CLOEXEC, 3);
    if (Socket >= 0)
        Watch.WatchForHangUp(Socket);
}

} // namespace

QApplication* OpenDisplay(const std::function<QApplication*()>& Make, const String& Title)
{
    Prefix = ToUtf8(Title);
    if (!Prefix.empty())
        Prefix += ": ";
    Prefix += "no display could be opened: ";
    FindDisplaySocket();
    GoneLine = Prefix + Quoted(DisplayName()) + " went away\n";
    LostLine = ToUtf8(Title) + (Title.empty() ? "" : ": ") + "the display " +
               Quoted(DisplayName()) + " went away\n";

    // A display that goes away while the program writes to it would otherwise end the process
    // with SIGPIPE: the write fails instead, and the lost connection ends it with exit code 1.
    std::signal(SIGPIPE, SIG_IGN);

    RealErrors = dup(STDERR_FILENO);
    Caught = memfd_create("display-errors", MFD_CLOEXEC);
    if (RealErrors >= 0 && Caught >= 0)
        dup2(Caught, STDERR_FILENO);
    LaterHandler = qInstallMessageHandler(Hold);
    struct sigaction Crash = {}, EarlierSegv = {}, EarlierBus = {};
    Crash.sa_handler = OnCrash;
    sigaction(SIGSEGV, &Crash, &EarlierSegv);
    sigaction(SIGBUS, &Crash, &EarlierBus);

    QApplication* Made = nullptr;
    std::exception_ptr Failure; // passed on once standard error and the handlers are back
    static bool Registered = false;
    if (!Registered)
        std::atexit(EndedWhileOpening);
    Registered = true;
    Opening = true;
    TWatch Watch;
    try {
        Watch.Start();
        Made = Make();
    } catch (...) {
        Failure = std::current_exception();
    }
    Watch.Opened();
    Opening = false;

    sigaction(SIGSEGV, &EarlierSegv, nullptr);
    sigaction(SIGBUS, &EarlierBus, nullptr);
    qInstallMessageHandler(LaterHandler);
    if (RealErrors >= 0) {
        std::string Said = CaughtText();
        dup2(RealErrors, STDERR_FILENO);
        close(RealErrors);
        RealErrors = -1;
        WriteAll(STDERR_FILENO, Said);
    }
    if (Caught >= 0)
        close(Caught);
    Caught = -1;
    for (const THeldMessage& Held : HeldMessages) {
        QMessageLogContext Context(nullptr, 0, nullptr, Held.Category.constData());
        if (LaterHandler)
            LaterHandler(Held.Type, Context, Held.Text);
    }
    HeldMessages.clear();
    if (Failure)
        std::rethrow_exception(Failure);
    if (Made)
        WatchTheConnection(*Made, Watch);
    return Made;
}
