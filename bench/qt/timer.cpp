// Times programs on an X display from outside:  bench-xtimer FIRST LAST MARKER PROGRAM...
// Each run starts a program, waits for the first top-level window of the process to be mapped
// (its box: the X server reports the map at once, nothing is polled), asks that window to close
// as a window manager's close button does (WM_DELETE_WINDOW) and waits for the process to end.
// Rounds FIRST to LAST are timed, each program once a round, after one untimed round. The
// marker is made present before every program's run in round i when i is odd and absent when it
// is even. The order of the programs turns by one every round, so that none is always the one
// that runs first or last. One line a run on the output:
//   ROUND PROGRAM BOX_MS EXIT_MS PEAK_KB PRIVATE_KB
// PEAK_KB is the process's peak resident set (getrusage's ru_maxrss of the reaped child, the
// kernel's VmHWM), shared libraries' pages included. PRIVATE_KB is what the process alone has
// written to (the Private_Dirty of its smaps_rollup: its heap, its stacks, the libraries' data
// it changed), read while its box is up, before the close request is sent (a program may end
// at once on that request); the time the reading took, while the program waited for events,
// is not counted in EXIT_MS.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct TRun
{
    bool Ok = false;
    double Box = 0, Exit = 0;
    long PeakKb = 0;
    long PrivateKb = 0;
};

double Now()
{
    timespec T;
    clock_gettime(CLOCK_MONOTONIC, &T);
    return double(T.tv_sec) * 1000.0 + double(T.tv_nsec) / 1e6;
}

long PidOf(Display* D, Window W)
{
    static Atom NetWmPid = XInternAtom(D, "_NET_WM_PID", False);
    Atom Type;
    int Format;
    unsigned long Count, After;
    unsigned char* Data = nullptr;
    long Pid = -1;
    if (XGetWindowProperty(D, W, NetWmPid, 0, 1, False, XA_CARDINAL, &Type, &Format, &Count, &After,
                           &Data) == Success &&
        Data && Count == 1 && Format == 32)
        Pid = long(*reinterpret_cast<unsigned long*>(Data));
    if (Data)
        XFree(Data);
    return Pid;
}

void AskToClose(Display* D, Window W)
{
    XEvent E = {};
    E.xclient.type = ClientMessage;
    E.xclient.window = W;
    E.xclient.message_type = XInternAtom(D, "WM_PROTOCOLS", False);
    E.xclient.format = 32;
    E.xclient.data.l[0] = long(XInternAtom(D, "WM_DELETE_WINDOW", False));
    E.xclient.data.l[1] = CurrentTime;
    XSendEvent(D, W, False, NoEventMask, &E);
    XFlush(D);
}

long PrivateDirtyKb(pid_t Pid)
{
    std::string Path = "/proc/" + std::to_string(Pid) + "/smaps_rollup";
    FILE* File = fopen(Path.c_str(), "r");
    if (!File)
        return 0;
    char Line[256];
    long Kb = 0;
    while (fgets(Line, sizeof Line, File))
        if (sscanf(Line, "Private_Dirty: %ld kB", &Kb) == 1)
            break;
    fclose(File);
    return Kb;
}

bool Exists(const char* Path)
{
    struct stat St;
    return lstat(Path, &St) == 0;
}

bool SetMarker(const char* Marker, bool Present)
{
    if (!Present)
        return (unlink(Marker) == 0 || errno == ENOENT) && !Exists(Marker);
    int Fd = open(Marker, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    return Fd >= 0 && close(Fd) == 0;
}

TRun RunOnce(Display* D, const char* Program)
{
    TRun Run;
    XSync(D, True); // nothing of an earlier run left in the queue
    char* Argv[] = {const_cast<char*>(Program), nullptr};
    double Start = Now();
    pid_t Pid;
    if (posix_spawn(&Pid, Program, nullptr, nullptr, Argv, environ) != 0) {
        fprintf(stderr, "%s: does not start\n", Program);
        return Run;
    }
    Window Box = 0;
    pollfd Connection = {ConnectionNumber(D), POLLIN, 0};
    while (!Box) {
        while (!Box && XPending(D)) {
            XEvent E;
            XNextEvent(D, &E);
            if (E.type != MapNotify)
                continue;
            double Seen = Now();
            if (PidOf(D, E.xmap.window) == Pid) {
                Run.Box = Seen - Start;
                Box = E.xmap.window;
            }
        }
        if (Box)
            break;
        int State;
        if (waitpid(Pid, &State, WNOHANG) == Pid) {
            fprintf(stderr, "%s: ended before it showed a box\n", Program);
            return Run;
        }
        if (Now() - Start > 15000) {
            fprintf(stderr, "%s: showed no box\n", Program);
            kill(Pid, SIGKILL);
            waitpid(Pid, &State, 0);
            return Run;
        }
        poll(&Connection, 1, 10);
    }
    double Reading = Now();
    Run.PrivateKb = PrivateDirtyKb(Pid);
    Reading = Now() - Reading;
    AskToClose(D, Box);

    int State = 0;
    rusage Usage = {};
    alarm(30); // a program that does not end stops the benchmark
    pid_t Reaped = wait4(Pid, &State, 0, &Usage);
    Run.Exit = Now() - Start - Reading;
    alarm(0);
    Run.PeakKb = Usage.ru_maxrss;
    Run.Ok = Reaped == Pid && WIFEXITED(State) && WEXITSTATUS(State) == 0;
    if (!Run.Ok)
        fprintf(stderr, "%s: did not end well (status %d)\n", Program, State);
    if (Run.Ok && Run.PrivateKb == 0) {
        fprintf(stderr, "%s: its memory could not be read\n", Program);
        Run.Ok = false;
    }
    return Run;
}

} // namespace

int main(int Argc, char** Argv)
{
    if (Argc < 5) {
        fprintf(stderr, "usage: bench-xtimer FIRST LAST MARKER PROGRAM...\n");
        return 2;
    }
    int First = atoi(Argv[1]);
    int Last = atoi(Argv[2]);
    const char* Marker = Argv[3];
    Display* D = XOpenDisplay(nullptr);
    if (!D) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    XSelectInput(D, DefaultRootWindow(D), SubstructureNotifyMask);
    int Programs = Argc - 4;
    for (int Round = First - 1; Round <= Last; ++Round) {
        bool Timed = Round >= First;
        for (int Turn = 0; Turn < Programs; ++Turn) {
            int I = 4 + (Turn + Round) % Programs;
            bool Present = Round % 2 != 0;
            if (!SetMarker(Marker, Present)) {
                fprintf(stderr, "%s: cannot be set up\n", Marker);
                return 1;
            }
            TRun Run = RunOnce(D, Argv[I]);
            if (!Run.Ok)
                return 1;
            if (Exists(Marker) == Present) {
                fprintf(stderr, "%s: left the marker as it was\n", Argv[I]);
                return 1;
            }
            if (Timed) {
                const char* Name = strrchr(Argv[I], '/');
                printf("%d %s %.2f %.2f %ld %ld\n", Round, Name ? Name + 1 : Argv[I], Run.Box,
                       Run.Exit, Run.PeakKb, Run.PrivateKb);
            }
        }
    }
    XCloseDisplay(D);
    return 0;
}
