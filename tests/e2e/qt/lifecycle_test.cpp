// The program's life on a desktop from its start to its end, as the desktop around it makes it:
// a session manager of the tests' own (libSM) that saves the session and tells the program to
// die, presses that arrive after the step asked to end, the X server ended at random moments
// during start-up, a display that accepts the connection and never answers, one that is slow to
// answer, and displays that refuse it for a reason of their own. The program is the unchanged
// Setup.cpp around a marker of its own; what it did is read from outside: the X server's
// windows, the marker's folder as a file watcher (inotify) saw it change, exit status, signals
// and core files.
#include "marker_case.h"
#include "private_display.h"
#include "setupversion.h"
#include "tempdir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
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

    // On Display; with no display at all when it is empty.
    std::unique_ptr<TRunning> Start(const std::string& Display,
                                    std::vector<std::pair<QString, QString>> Environment = {},
                                    const QStringList& Arguments = {})
    {
        if (!Display.empty())
            Environment.emplace_back("DISPLAY", QString::fromStdString(Display));
        return std::make_unique<TRunning>(Program, Work.Path(), Home.Path(), Environment,
                                          Arguments);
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
// the program ends of itself, with no signal and no core file: with exit code 1 when the marker
// is as it was, and with 76 when the step had flipped it (its message was coming up).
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
        EXPECT_EQ(Running->ExitCode(), fs::exists(Marker) ? 76 : 1) << Errors;
        EXPECT_EQ(CoreFiles(), std::vector<std::string>{});
    }
}

// The address of the local socket at Path (an X server's is /tmp/.X11-unix/X<number>).
sockaddr_un LocalAddress(const fs::path& Path)
{
    sockaddr_un Address = {};
    Address.sun_family = AF_UNIX;
    Path.string().copy(Address.sun_path, sizeof Address.sun_path - 1);
    return Address;
}

// A server that takes connections and never says a word: a socket of the test's own, which
// listens and never reads (the system completes the connection all the same). A local socket at
// Path, or, where Path is empty, a TCP one at Port of 127.0.0.1.
class TSilentServer
{
public:
    TSilentServer(const fs::path& Path, int Port)
    {
        FSocket = socket(Path.empty() ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (FSocket < 0)
            return;
        bool Bound;
        if (Path.empty()) {
            sockaddr_in Address = {};
            Address.sin_family = AF_INET;
            Address.sin_port = htons(uint16_t(Port));
            Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            Bound = bind(FSocket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
        } else {
            sockaddr_un Address = LocalAddress(Path);
            Bound = bind(FSocket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
            if (Bound)
                FPath = Path; // the socket file is this server's own, to remove at its end
        }
        FListening = Bound && listen(FSocket, 16) == 0;
    }
    ~TSilentServer()
    {
        if (FSocket >= 0)
            close(FSocket);
        if (!FPath.empty())
            fs::remove(FPath);
    }
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;

    bool Listening() const { return FListening; }

private:
    int FSocket = -1;
    fs::path FPath;
    bool FListening = false;
};

// The local socket of the X display Number, its folder made where there is none.
fs::path DisplaySocket(int Number)
{
    fs::create_directories("/tmp/.X11-unix");
    return "/tmp/.X11-unix/X" + std::to_string(Number);
}

// A display that takes the connection and never says a word.
class TSilentDisplay
{
public:
    // At /tmp/.X11-unix/X<Number>, or over TCP at 127.0.0.1, port 6000 + Number.
    TSilentDisplay(int Number, bool Tcp)
        : FServer(Tcp ? fs::path() : DisplaySocket(Number), 6000 + Number),
          FName(FServer.Listening() ? (Tcp ? "127.0.0.1:" : ":") + std::to_string(Number) : "")
    {
    }

    const std::string& Name() const { return FName; } // empty when it could not be made

private:
    TSilentServer FServer;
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

// A display in front of a real X server: a proxy of the test's own, at a display number of its
// own, which passes everything on both ways. It holds back all the server says until Hold has
// passed since the first client connected (a server busy for a while, a slow link). Told to
// Cut, it closes each client's connection as soon as it has passed on the client's first request
// for an atom (InternAtom), before the server's answer (the server ending just then), and goes
// on taking connections (as another server does that took the number at once).
class TProxyDisplay
{
public:
    enum TAtoms { PassOn, Cut };

    TProxyDisplay(const std::string& Server, std::chrono::milliseconds Hold, TAtoms Atoms = PassOn)
        : FHold(Hold), FAtoms(Atoms)
    {
        FServer = "/tmp/.X11-unix/X" + Server.substr(Server.find(':') + 1);
        for (int Number = FreeDisplayNumber(), Tries = 0; FName.empty() && Tries < 100;
             ++Number, ++Tries) {
            FListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (FListen < 0)
                return;
            fs::path Path = "/tmp/.X11-unix/X" + std::to_string(Number);
            sockaddr_un Address = LocalAddress(Path);
            if (bind(FListen, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
                listen(FListen, 16) == 0) {
                FPath = Path;
                FName = ":" + std::to_string(Number);
            } else {
                close(FListen);
                FListen = -1;
            }
        }
        if (FName.empty() || pipe2(FStop, O_CLOEXEC) != 0) {
            FName.clear();
            return;
        }
        FThread = std::thread([this] { Serve(); });
    }
    ~TProxyDisplay()
    {
        if (FThread.joinable()) {
            (void)!write(FStop[1], "x", 1);
            FThread.join();
        }
        for (int Fd : {FListen, FStop[0], FStop[1]})
            if (Fd >= 0)
                close(Fd);
        if (!FPath.empty())
            fs::remove(FPath);
    }
    TProxyDisplay(const TProxyDisplay&) = delete;
    TProxyDisplay& operator=(const TProxyDisplay&) = delete;

    const std::string& Name() const { return FName; } // empty when it could not be made

    // How long the first client waited for the server's first word; zero while none came.
    std::chrono::milliseconds FirstWait() const { return std::chrono::milliseconds(FFirstWait); }

    // How many connections were closed as their client asked for an atom.
    int Cuts() const { return FCuts; }

private:
    std::chrono::milliseconds FHold;
    TAtoms FAtoms;
    std::string FServer, FName;
    fs::path FPath;
    int FListen = -1;
    int FStop[2] = {-1, -1};
    std::thread FThread;
    std::atomic<long long> FFirstWait{0};
    std::atomic<int> FCuts{0};

    struct TPair
    {
        int Client, Server;
        std::string FromClient; // all the client said, when it is read
        size_t Next = 0;        // where in it the client's next request begins
    };

    // The number of Size bytes at At of what a client said, in its own byte order (this
    // machine's, where the tests run).
    static size_t Number(const std::string& Said, size_t At, size_t Size)
    {
        size_t Value = 0;
        for (size_t Byte = Size; Byte-- > 0;)
            Value = Value << 8 | uint8_t(Said[At + Byte]);
        return Value;
    }

    // Whether a client that said Said asks for an atom (request 16) from Next on; Next moves
    // past each whole request. The first is the setup: twelve bytes, then the authorization's
    // name and data, each padded to four. Each request after it gives its length in units of
    // four in its bytes 2 and 3, or, when that is 0, in 4 to 7.
    static bool AsksForAnAtom(const std::string& Said, size_t& Next)
    {
        auto Padded = [](size_t Size) { return (Size + 3) / 4 * 4; };
        if (Next == 0) {
            if (Said.size() < 12)
                return false;
            Next = 12 + Padded(Number(Said, 6, 2)) + Padded(Number(Said, 8, 2));
        }
        while (Next + 4 <= Said.size()) {
            if (uint8_t(Said[Next]) == 16)
                return true;
            size_t Units = Number(Said, Next + 2, 2);
            if (Units == 0 && Next + 8 > Said.size())
                return false;
            Units = Units ? Units : Number(Said, Next + 4, 4);
            if (Units == 0)
                return false; // not a request: nothing more is known
            Next += 4 * Units;
        }
        return false;
    }

    // Passes on what From says, with the files it sends along (X clients hand shared memory to
    // the server that way); what was passed is added to PassedOn, when given.
    static bool Pass(int From, int To, std::string* PassedOn = nullptr)
    {
        char Buffer[65536];
        alignas(cmsghdr) char Files[CMSG_SPACE(sizeof(int) * 16)];
        iovec Data = {Buffer, sizeof Buffer};
        msghdr Message = {};
        Message.msg_iov = &Data;
        Message.msg_iovlen = 1;
        Message.msg_control = Files;
        Message.msg_controllen = sizeof Files;
        ssize_t Got = recvmsg(From, &Message, MSG_CMSG_CLOEXEC);
        if (Got <= 0)
            return false;
        std::vector<int> Passed;
        for (cmsghdr* Part = CMSG_FIRSTHDR(&Message); Part; Part = CMSG_NXTHDR(&Message, Part))
            if (Part->cmsg_level == SOL_SOCKET && Part->cmsg_type == SCM_RIGHTS)
                for (size_t i = 0; i < (Part->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i)
                    Passed.push_back(reinterpret_cast<int*>(CMSG_DATA(Part))[i]);
        bool Sent = true;
        for (ssize_t Done = 0; Sent && Done < Got;) {
            iovec Rest = {Buffer + Done, size_t(Got - Done)};
            msghdr Out = {};
            Out.msg_iov = &Rest;
            Out.msg_iovlen = 1;
            alignas(cmsghdr) char OutFiles[CMSG_SPACE(sizeof(int) * 16)];
            if (Done == 0 && !Passed.empty()) {
                Out.msg_control = OutFiles;
                Out.msg_controllen = CMSG_SPACE(sizeof(int) * Passed.size());
                cmsghdr* Part = CMSG_FIRSTHDR(&Out);
                Part->cmsg_level = SOL_SOCKET;
                Part->cmsg_type = SCM_RIGHTS;
                Part->cmsg_len = CMSG_LEN(sizeof(int) * Passed.size());
                std::memcpy(CMSG_DATA(Part), Passed.data(), sizeof(int) * Passed.size());
            }
            ssize_t Wrote = sendmsg(To, &Out, MSG_NOSIGNAL);
            Sent = Wrote > 0;
            Done += Sent ? Wrote : 0;
        }
        for (int Fd : Passed)
            close(Fd);
        if (PassedOn)
            PassedOn->append(Buffer, size_t(Got));
        return Sent;
    }

    void Serve()
    {
        std::vector<TPair> Pairs;
        std::chrono::steady_clock::time_point Release{};
        bool First = true;
        for (;;) {
            const auto Now = std::chrono::steady_clock::now();
            const bool Holding = First || Now < Release;
            std::vector<pollfd> Watched = {{FStop[0], POLLIN, 0}, {FListen, POLLIN, 0}};
            for (const TPair& Pair : Pairs) {
                Watched.push_back({Pair.Client, POLLIN, 0});
                Watched.push_back({Pair.Server, short(Holding ? 0 : POLLIN), 0});
            }
            int Timeout = -1;
            if (!First && Holding)
                Timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(Release - Now)
                                  .count()) +
                          1;
            if (poll(Watched.data(), Watched.size(), Timeout) < 0 && errno != EINTR)
                break;
            if (Watched[0].revents)
                break;
            std::vector<TPair> Left;
            for (size_t i = 0; i < Pairs.size(); ++i) {
                const pollfd& FromClient = Watched[2 + 2 * i];
                const pollfd& FromServer = Watched[3 + 2 * i];
                bool Open = true;
                TPair& Pair = Pairs[i];
                if (FromClient.revents) {
                    bool Read = FAtoms == Cut;
                    Open = Pass(Pair.Client, Pair.Server, Read ? &Pair.FromClient : nullptr);
                    if (Open && Read && AsksForAnAtom(Pair.FromClient, Pair.Next)) {
                        Open = false;
                        ++FCuts;
                    }
                }
                if (Open && FromServer.revents) {
                    if (FFirstWait == 0)
                        FFirstWait = std::max<long long>(
                            1, std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - (Release - FHold))
                                   .count());
                    Open = Pass(Pair.Server, Pair.Client);
                }
                if (Open) {
                    Left.push_back(Pairs[i]);
                } else {
                    close(Pairs[i].Client);
                    close(Pairs[i].Server);
                }
            }
            Pairs = Left;
            if (Watched[1].revents) {
                int Client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
                int Server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un Address = LocalAddress(FServer);
                if (Client >= 0 && Server >= 0 &&
                    connect(Server, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0) {
                    Pairs.push_back({Client, Server, {}, 0});
                    if (First) {
                        First = false;
                        Release = std::chrono::steady_clock::now() + FHold;
                    }
                } else {
                    for (int Fd : {Client, Server})
                        if (Fd >= 0)
                            close(Fd);
                }
            }
        }
        for (const TPair& Pair : Pairs) {
            close(Pair.Client);
            close(Pair.Server);
        }
    }
};

// A display that takes three and a half seconds to say its first word: longer than the program
// waits (three) before it looks whether the display answers at all, and well within what it
// waits in all (five, README: "does not answer"). The program is left to it, and gets its error
// box, its window and its completion box there.
TEST_F(QtLife, ASlowDisplayThatDoesAnswerIsLeftAlone)
{
    TXvfb X;
    ASSERT_FALSE(X.Display().empty()) << "Xvfb did not start";
    TProxyDisplay Slow(X.Display(), 3500ms);
    ASSERT_FALSE(Slow.Name().empty()) << "no proxy: " << strerror(errno);
    Clean();
    auto Running = Start(Slow.Name());
    TWindow Error = WaitForBox(X.Display(), *Running);
    ASSERT_FALSE(Error.Id.empty()) << "no error box: " << Running->Errors();
    EXPECT_EQ(Error.Title, "Setup");
    EXPECT_GE(Slow.FirstWait(), 3500ms) << "the server's first word was not held back";
    ::Press(X.Display(), Error, "Return");
    TWindow Main = WaitForMain(X.Display(), *Running);
    ASSERT_FALSE(Main.Id.empty()) << "no main window after the error box";
    fs::create_directory(Folder);
    ::Press(X.Display(), Main, "Return");
    TWindow Completion = WaitForBox(X.Display(), *Running);
    ASSERT_FALSE(Completion.Id.empty()) << "no completion box";
    ::Press(X.Display(), Completion, "Return");
    ASSERT_TRUE(Running->Finish()) << "the program stayed";
    std::string Errors = Running->Errors();
    EXPECT_FALSE(Running->Crashed()) << Errors;
    EXPECT_EQ(Running->ExitCode(), 0) << Errors;
    EXPECT_EQ(Errors.find("no display could be opened"), std::string::npos) << Errors;
    EXPECT_TRUE(fs::is_regular_file(Marker) && fs::file_size(Marker) == 0);
}

// The server closes the program's connection as Qt first asks it for the atoms it needs (the X
// server ending then), while the display's number goes on taking connections (another server
// took it at once, as servers started side by side do).
// The program ends by itself with the one line that the display went away: exit code 1, no
// signal, no core, the marker untouched.
TEST_F(QtLife, AConnectionClosedAsQtAsksForAtomsIsTheDisplayGoneWhoeverHasItsNumberNow)
{
    TXvfb X;
    ASSERT_FALSE(X.Display().empty()) << "Xvfb did not start";
    TProxyDisplay Cutting(X.Display(), 0ms, TProxyDisplay::Cut);
    ASSERT_FALSE(Cutting.Name().empty()) << "no proxy: " << strerror(errno);
    for (int Run = 0; Run < 3; ++Run) {
        SCOPED_TRACE("run " + std::to_string(Run));
        Clean();
        fs::create_directory(Folder);
        auto Running = Start(Cutting.Name());
        ExpectNoDisplay(*Running, {"\"" + Cutting.Name() + "\" went away"}, "");
        EXPECT_EQ(Cutting.Cuts(), Run + 1) << "the connection was not cut";
        EXPECT_EQ(CoreFiles(), std::vector<std::string>{});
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
// window left by a failure) the manager asks it to save its state, in each of the ways the
// session management protocol has: its own state (SmSaveLocal), the user's data (SmSaveGlobal)
// or both, for a logout or as a checkpoint. Each time it says it must never be started again
// (RestartStyleHint RestartNever, 3), so that a desktop that restores sessions does not run the
// step at the next login; it stays up until told. The manager then tells it to die: it ends
// there and leaves the marker as the step left it, with exit code 1 when the step was not done
// (the error box, the window after it) and 76 when it was and only its message was still up.
// One program a way: the hint a client has set once stays set.
TEST_F(QtLife, TheSessionNeverStartsItAgainAndItsEndEndsItAsTheStepLeftIt)
{
    enum TWhile { CompletionBox, ErrorBox, MainWindow };
    const struct
    {
        const char* Save;
        TWhile While;
    } Table[] = {
        {"save both shutdown", CompletionBox}, {"save local shutdown", ErrorBox},
        {"save global shutdown", MainWindow},  {"save both checkpoint", ErrorBox},
        {"save local checkpoint", MainWindow}, {"save global checkpoint", CompletionBox},
    };
    for (const auto& [Save, While] : Table) {
        SCOPED_TRACE(std::string(Save) + ", " +
                     (While == CompletionBox ? "completion box"
                      : While == ErrorBox    ? "error box"
                                             : "main window after a failure"));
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

        Session.Order(Save);
        ASSERT_FALSE(Session.Next("saved").empty()) << Session.Said();
        std::string Said = Session.Said();
        EXPECT_NE(Said.find("\nproperty RestartStyleHint 3\n"), std::string::npos) << Said;
        EXPECT_EQ(Said.find("\nproperty RestartStyleHint 0\n"), std::string::npos) << Said;
        EXPECT_NE(Said.find("\nsaved 1\n"), std::string::npos) << Said;
        EXPECT_FALSE(Running->Finish(500)) << "a saved session is not yet its end";

        Session.Order("die");
        ASSERT_TRUE(Running->Finish(10000)) << "the program stayed after the session's end";
        std::string Errors = Running->Errors();
        EXPECT_FALSE(Running->Crashed()) << Errors;
        EXPECT_EQ(Running->ExitCode(), While == CompletionBox ? 76 : 1) << Errors;
        EXPECT_EQ(CoreFiles(), std::vector<std::string>{});
        EXPECT_EQ(fs::exists(Marker), While == CompletionBox) << "the marker as the step left it";
    }
}

// Ended from outside while each window is up: a signal to end (a shutdown's SIGTERM, Ctrl+C's
// SIGINT, a closed terminal's SIGHUP) or the X server gone. After the step, with its message
// still up, the program ends with 76: done, as the marker shows; before it (the error box, the
// window after it) with 1, the marker as it was. No crash, no core.
TEST_F(QtLife, EndedFromOutsideItsCodeSaysWhetherTheStepWasDone)
{
    enum TWhile { CompletionBox, ErrorBox, MainWindow };
    const struct
    {
        const char* Name;
        int Signal; // 0: the X server ends
    } Ends[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"X server", 0}};
    for (const auto& End : Ends)
        for (TWhile While : {CompletionBox, ErrorBox, MainWindow}) {
            SCOPED_TRACE(std::string(End.Name) + ", " +
                         (While == CompletionBox ? "completion box"
                          : While == ErrorBox    ? "error box"
                                                 : "main window after a failure"));
            TXvfb X;
            ASSERT_FALSE(X.Display().empty());
            Clean();
            if (While == CompletionBox)
                fs::create_directory(Folder);
            auto Running = Start(X.Display());
            TWindow Box = WaitForBox(X.Display(), *Running);
            ASSERT_FALSE(Box.Id.empty()) << "no box came up";
            if (While == MainWindow) {
                Press(X.Display(), Box, "Return");
                ASSERT_FALSE(WaitForMain(X.Display(), *Running).Id.empty());
            }
            EXPECT_EQ(fs::exists(Marker), While == CompletionBox);
            if (End.Signal)
                kill(pid_t(Running->Pid()), End.Signal);
            else
                X.Stop(SIGKILL);
            ASSERT_TRUE(Running->Finish(10000)) << "the program stayed";
            std::string Errors = Running->Errors();
            EXPECT_FALSE(Running->Crashed()) << Errors;
            EXPECT_EQ(Running->ExitCode(), While == CompletionBox ? 76 : 1) << Errors;
            EXPECT_EQ(CoreFiles(), std::vector<std::string>{});
            EXPECT_EQ(fs::exists(Marker), While == CompletionBox);
        }
}

// What a user asks of a command before running it: --help, -h and --version are answered on
// standard output, with exit code 0, and nothing else is done: no display is opened (there is
// none to open), the marker's folder is not touched. The help names this build's marker and
// both options; the version is the project's, with the licence's copyright line.
TEST_F(QtLife, HelpAndVersionAreAnsweredAndChangeNothing)
{
    const std::string Version =
        std::string("Setup ") + SETUP_VERSION_TEXT + "\n" + SETUP_COPYRIGHT_TEXT + "\n";
    for (const char* Asked : {"--help", "-h", "--version"}) {
        SCOPED_TRACE(Asked);
        Clean();
        fs::create_directory(Folder);
        TMarkerWatch Watch;
        ASSERT_TRUE(Watch.Watching());
        auto Running = Start("", {}, {Asked});
        ASSERT_TRUE(Running->Finish(10000)) << "the program stayed";
        std::string Output = Running->Output();
        EXPECT_EQ(Running->Errors(), "");
        EXPECT_FALSE(Running->Crashed());
        EXPECT_EQ(Running->ExitCode(), 0);
        if (std::string(Asked) == "--version") {
            EXPECT_EQ(Output, Version);
        } else {
            EXPECT_EQ(Output.rfind("Usage: Setup [--help | --version]\n", 0), 0u) << Output;
            EXPECT_NE(Output.find(Marker.string()), std::string::npos) << Output;
            EXPECT_NE(Output.find("-h, --help"), std::string::npos) << Output;
            EXPECT_EQ(Output.back(), '\n');
        }
        EXPECT_EQ(Watch.Changes(), "");
        EXPECT_TRUE(fs::is_empty(Folder));
    }
}

// Any other command line is left alone, as the program takes none: the step runs and its box
// comes up; answered, the program ends with 0.
TEST_F(QtLife, OtherArgumentsAreIgnored)
{
    for (const char* Given : {"--helpme", "-v", "help", "--", "-hv", "--Version"}) {
        SCOPED_TRACE(Given);
        TXvfb X;
        ASSERT_FALSE(X.Display().empty());
        Clean();
        fs::create_directory(Folder);
        TMarkerWatch Watch;
        ASSERT_TRUE(Watch.Watching());
        auto Running = Start(X.Display(), {}, {Given});
        TWindow Box = WaitForBox(X.Display(), *Running);
        ASSERT_FALSE(Box.Id.empty()) << "no box came up";
        EXPECT_EQ(Watch.Changes(), "+");
        Press(X.Display(), Box, "Return");
        ASSERT_TRUE(Running->Finish(10000)) << "the program stayed";
        EXPECT_EQ(Running->ExitCode(), 0) << Running->Errors();
        EXPECT_EQ(Running->Output(), "");
        EXPECT_TRUE(fs::exists(Marker));
    }
}

// Copies started together (a double-click, a menu entry launched twice): one runs the step and
// shows its message; each other one finds it at work, says so in a box of its own and, answered,
// ends with 75, the marker untouched. So the marker is created once, whichever copy wins. The
// copies share the user's runtime folder, or have none (the lock then lives in /tmp).
TEST_F(QtLife, CopiesStartedTogetherFlipTheMarkerOnce)
{
    const struct
    {
        int Copies;
        bool RuntimeFolder;
    } Table[] = {{2, true}, {10, true}, {2, false}};
    for (const auto& Case : Table) {
        SCOPED_TRACE(std::to_string(Case.Copies) + " copies, " +
                     (Case.RuntimeFolder ? "with" : "without") + " a runtime folder");
        TXvfb X;
        ASSERT_FALSE(X.Display().empty());
        Clean();
        fs::create_directory(Folder);
        TMarkerWatch Watch;
        ASSERT_TRUE(Watch.Watching());
        TTempDir Runtime;
        fs::permissions(Runtime.Path(), fs::perms::owner_all);
        std::vector<std::pair<QString, QString>> Environment;
        if (Case.RuntimeFolder)
            Environment.emplace_back("XDG_RUNTIME_DIR", QString::fromStdString(Runtime.Path()));
        std::vector<std::unique_ptr<TRunning>> Copies;
        Copies.reserve(size_t(Case.Copies));
        for (int Copy = 0; Copy < Case.Copies; ++Copy)
            Copies.push_back(Start(X.Display(), Environment));
        std::vector<TWindow> Boxes;
        for (auto& Copy : Copies) {
            Boxes.push_back(WaitForBox(X.Display(), *Copy));
            ASSERT_FALSE(Boxes.back().Id.empty()) << "a copy showed no box";
        }
        EXPECT_EQ(Watch.Changes(), "+") << "with every copy's box up";
        std::map<int, int> Codes;
        for (size_t Copy = 0; Copy < Copies.size(); ++Copy) {
            Press(X.Display(), Boxes[Copy], "Return");
            ASSERT_TRUE(Copies[Copy]->Finish(10000)) << "a copy stayed";
            EXPECT_FALSE(Copies[Copy]->Crashed());
            ++Codes[Copies[Copy]->ExitCode()];
        }
        EXPECT_EQ(Codes, (std::map<int, int>{{0, 1}, {75, Case.Copies - 1}}));
        EXPECT_EQ(Watch.Changes(), "+");
        EXPECT_TRUE(fs::exists(Marker));
    }
}

// A session bus that takes the connection and never answers: the bus that D-Bus started for a
// display (no session bus of the user's: SSH, CI, kiosks) as it goes away with the display, so
// that Qt's accessibility bridge waits on it.
class TSilentBus
{
public:
    explicit TSilentBus(const fs::path& Path) : FServer(Path, 0), FPath(Path) {}

    std::string Address() const { return FServer.Listening() ? "unix:path=" + FPath.string() : ""; }

private:
    TSilentServer FServer;
    fs::path FPath;
};

// One run with the X server ended Delay after the start: how it ended, what it said, how long
// it took from the X server's end.
struct TLostRun
{
    bool Ended = false, Crashed = false;
    int ExitCode = -1;
    std::string Display, Errors, Changes;
    std::chrono::milliseconds Took{};
};

TLostRun RunAndLoseTheDisplay(const fs::path& Work, const fs::path& Home,
                              std::chrono::microseconds Delay, bool SilentBus, bool Watched)
{
    TLostRun Run;
    std::unique_ptr<TMarkerWatch> Watch;
    if (Watched)
        Watch = std::make_unique<TMarkerWatch>();
    TSilentBus Bus(Work / "bus");
    fs::create_directories(Work / "runtime");
    fs::permissions(Work / "runtime", fs::perms::owner_all);
    TXvfb X;
    Run.Display = X.Display();
    if (Run.Display.empty())
        return Run;
    std::vector<std::pair<QString, QString>> Environment = {
        {"DISPLAY", QString::fromStdString(X.Display())},
        {"XDG_RUNTIME_DIR", QString::fromStdString((Work / "runtime").string())}};
    if (SilentBus)
        Environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(Bus.Address()));
    TRunning Running(Program, Work, Home, Environment);
    std::this_thread::sleep_for(Delay);
    X.Stop(SIGTERM);
    auto Stopped = std::chrono::steady_clock::now();
    Run.Ended = Running.Finish(8000);
    Run.Took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - Stopped);
    Run.Crashed = Running.Crashed();
    Run.ExitCode = Running.ExitCode();
    Run.Errors = Running.Errors();
    std::error_code Gone;
    if (!Run.Ended) // where its threads wait, for the message
        for (const auto& Task :
             fs::directory_iterator("/proc/" + std::to_string(Running.Pid()) + "/task", Gone))
            Run.Errors += "thread " + ReadFile(Task.path() / "comm") + " waits in " +
                          ReadFile(Task.path() / "wchan") + "\n";
    if (Watch)
        Run.Changes = Watch->Changes();
    return Run;
}

// What every run must show: it ended of itself within a few seconds of the X server's end, no
// crash, and said so in one line of its own that names the display.
void ExpectEndedWithOneLine(const TLostRun& Run, const std::string& Trace)
{
    SCOPED_TRACE(Trace);
    ASSERT_FALSE(Run.Display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(Run.Ended) << "still running 8 s after the X server's end: " << Run.Errors;
    EXPECT_LT(Run.Took.count(), 5000) << "ended " << Run.Took.count() << " ms after the X server";
    EXPECT_FALSE(Run.Crashed) << Run.Errors;
    EXPECT_EQ(std::count(Run.Errors.begin(), Run.Errors.end(), '\n'), 1) << Run.Errors;
    EXPECT_EQ(Run.Errors.rfind("Setup: ", 0), 0u) << Run.Errors;
    EXPECT_NE(Run.Errors.find("\"" + Run.Display + "\""), std::string::npos) << Run.Errors;
}

// The X server ended at the moments of the start-up where Qt's accessibility bridge asks the
// session bus (about 25 to 32 ms after the start here) and around them, 400 runs, with no
// session bus at all and with one that never answers: each run ends within a few seconds of
// the X server's end, with its one line; with 1, or with 76 exactly when the step flipped the
// marker. The runs without the marker's folder (the error box: never done) go eight at a time,
// each with its own runtime folder; those with it one at a time, each watched.
TEST_F(QtLife, ALostDisplayEndsItWithinSecondsWithOneLine)
{
    auto MomentOf = [](int Run, int Runs) {
        // Half the runs in 20-40 ms, the others spread over 0-120 ms.
        return Run % 2 ? std::chrono::microseconds(20'000 + (Run * 20'000 / Runs))
                       : std::chrono::microseconds(Run * 120'000 / Runs);
    };
    constexpr int Lanes = 8, LaneRuns = 40;
    std::vector<std::vector<TLostRun>> Results(Lanes);
    std::vector<std::unique_ptr<TTempDir>> Works;
    Works.reserve(Lanes);
    for (int Lane = 0; Lane < Lanes; ++Lane)
        Works.push_back(std::make_unique<TTempDir>());
    std::vector<std::thread> Threads;
    Threads.reserve(Lanes);
    for (int Lane = 0; Lane < Lanes; ++Lane)
        Threads.emplace_back([&, Lane] {
            for (int Run = 0; Run < LaneRuns; ++Run)
                Results[Lane].push_back(RunAndLoseTheDisplay(
                    Works[Lane]->Path(), Home.Path(),
                    MomentOf(Run * Lanes + Lane, Lanes * LaneRuns), Run % 2 == 0, false));
        });
    for (std::thread& Thread : Threads)
        Thread.join();
    for (int Lane = 0; Lane < Lanes; ++Lane)
        for (int Run = 0; Run < LaneRuns; ++Run) {
            const TLostRun& Lost = Results[Lane][size_t(Run)];
            std::string Trace =
                "without the folder, lane " + std::to_string(Lane) + ", run " +
                std::to_string(Run) + ", after " +
                std::to_string(MomentOf(Run * Lanes + Lane, Lanes * LaneRuns).count()) + " us" +
                (Run % 2 == 0 ? ", silent bus" : "");
            ExpectEndedWithOneLine(Lost, Trace);
            EXPECT_EQ(Lost.ExitCode, 1) << Trace << ": " << Lost.Errors;
        }
    EXPECT_FALSE(fs::exists(Folder));
    for (const auto& Lane : Works)
        EXPECT_EQ(CoreFilesIn(Lane->Path()), std::vector<std::string>{});

    constexpr int Watched = 80;
    std::map<int, int> Codes;
    for (int Run = 0; Run < Watched; ++Run) {
        Clean();
        fs::create_directory(Folder);
        bool Silent = Run % 5 == 0;
        auto Moment = MomentOf(Run, Watched);
        TLostRun Lost = RunAndLoseTheDisplay(Work.Path(), Home.Path(), Moment, Silent, true);
        std::string Trace = "with the folder, run " + std::to_string(Run) + ", after " +
                            std::to_string(Moment.count()) + " us" + (Silent ? ", silent bus" : "");
        ExpectEndedWithOneLine(Lost, Trace);
        EXPECT_TRUE(Lost.Changes == "" || Lost.Changes == "+") << Trace;
        EXPECT_EQ(Lost.ExitCode, Lost.Changes == "+" ? 76 : 1) << Trace << ": " << Lost.Errors;
        ++Codes[Lost.ExitCode];
    }
    std::string Tally;
    for (const auto& [Code, Count] : Codes)
        Tally += std::to_string(Code) + " x" + std::to_string(Count) + "; ";
    RecordProperty("exit codes with the folder", Tally);
    EXPECT_EQ(CoreFiles(), std::vector<std::string>{});
}

} // namespace
