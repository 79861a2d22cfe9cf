// Times Windows programs from outside:  bench_timer FIRST LAST MARKER PROGRAM...
// Each run starts a program, waits for its completion box (a visible top-level window of the
// process showing "Upgrade dokončeno."), presses the box's OK the moment it is seen and waits
// for the process to end. Rounds FIRST to LAST are timed, each program once a round, after one
// untimed round. The marker is made present before every program's run in round i when i is
// odd and absent when it is even, so every program flips it both ways equally often. The order
// of the programs turns by one every round, so that none is always the one that runs first
// (after the marker is set up and the previous round's last program) or last. One line a run
// on the output:
//   ROUND PROGRAM BOX_MS EXIT_MS PEAK_KB
// PEAK_KB is the process's PeakWorkingSetSize, last read just before it ended. (Wine 8 answers
// PrivateUsage with the process's swap alone.)
// With BENCH_HOLD set to a file's path, each run stops at its box: it writes "box ROUND PROGRAM"
// to the output, waits for that file to appear (meanwhile what the process holds can be read
// from outside: its Unix process is the one of the program's name in this prefix), removes it
// and presses OK. Such runs are not timed.
#include "driver.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::wstring Completed = L"Upgrade dokončeno.";

struct TRun
{
    bool Ok = false;
    double Box = 0, Exit = 0;
    SIZE_T Peak = 0;
};

double Milliseconds(const LARGE_INTEGER& From, const LARGE_INTEGER& To)
{
    static LARGE_INTEGER Frequency = [] {
        LARGE_INTEGER F;
        QueryPerformanceFrequency(&F);
        return F;
    }();
    return double(To.QuadPart - From.QuadPart) * 1000.0 / double(Frequency.QuadPart);
}

struct TSearch
{
    DWORD Process;
    HWND Found;
};

BOOL CALLBACK FindVisible(HWND Window, LPARAM Data)
{
    auto* Search = reinterpret_cast<TSearch*>(Data);
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    if (Process == Search->Process && IsWindowVisible(Window)) {
        Search->Found = Window;
        return FALSE;
    }
    return TRUE;
}

HWND VisibleWindowOf(DWORD Process)
{
    TSearch Search = {Process, nullptr};
    EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&Search));
    return Search.Found;
}

bool Exists(const std::wstring& Path)
{
    return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SetMarker(const std::wstring& Marker, bool Present)
{
    if (!Present)
        return (DeleteFileW(Marker.c_str()) || !Exists(Marker)) && !Exists(Marker);
    HANDLE File = CreateFileW(Marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return File != INVALID_HANDLE_VALUE && CloseHandle(File);
}

void Fail(const std::wstring& Program, const char* What)
{
    fwprintf(stderr, L"%ls: %hs\n", Program.c_str(), What);
}

// The file BENCH_HOLD names, or nothing.
std::wstring HoldFile()
{
    const wchar_t* Value = _wgetenv(L"BENCH_HOLD");
    return Value ? Value : L"";
}

TRun RunOnce(const std::wstring& Program, int Round)
{
    TRun Run;
    STARTUPINFOW Startup = {sizeof(Startup)};
    PROCESS_INFORMATION Info = {};
    std::wstring CommandLine = L"\"" + Program + L"\"";
    LARGE_INTEGER Start, Shown, Ended;
    QueryPerformanceCounter(&Start);
    Shown = Ended = Start;
    if (!CreateProcessW(Program.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &Startup, &Info)) {
        Fail(Program, "does not start");
        return Run;
    }

    HWND Box = nullptr;
    for (;;) {
        if (HWND Window = VisibleWindowOf(Info.dwProcessId)) {
            QueryPerformanceCounter(&Shown);
            Box = Window;
            break;
        }
        if (WaitForSingleObject(Info.hProcess, 0) == WAIT_OBJECT_0 ||
            Milliseconds(Start, Shown) > WaitLimit)
            break;
        Sleep(1);
        QueryPerformanceCounter(&Shown);
    }
    static const std::wstring Hold = HoldFile();
    if (Box && !Hold.empty()) {
        wprintf(L"box %d %ls\n", Round, Program.substr(Program.find_last_of(L"\\/") + 1).c_str());
        fflush(stdout);
        while (!Exists(Hold) && WaitForSingleObject(Info.hProcess, 1) == WAIT_TIMEOUT) {
        }
        DeleteFileW(Hold.c_str());
    }
    if (!Box || !ShowsText(Box, Completed) || !PressOk(Box)) {
        Fail(Program, "showed no completion box with an OK button");
        TerminateProcess(Info.hProcess, 99);
    }

    PROCESS_MEMORY_COUNTERS Memory = {sizeof(Memory)};
    for (;;) {
        // Read while the process is still there: an ended one has no working set.
        if (GetProcessMemoryInfo(Info.hProcess, &Memory, sizeof(Memory)))
            Run.Peak = std::max(Run.Peak, Memory.PeakWorkingSetSize);
        DWORD Wait = WaitForSingleObject(Info.hProcess, 1);
        QueryPerformanceCounter(&Ended);
        if (Wait == WAIT_OBJECT_0)
            break;
        if (Milliseconds(Start, Ended) > 2 * WaitLimit) {
            Fail(Program, "did not end");
            TerminateProcess(Info.hProcess, 99);
            WaitForSingleObject(Info.hProcess, WaitLimit);
            break;
        }
    }
    DWORD Code = 99;
    GetExitCodeProcess(Info.hProcess, &Code);
    CloseHandle(Info.hThread);
    CloseHandle(Info.hProcess);
    if (Box && Code != 0)
        Fail(Program, "ended with an error");
    Run.Ok = Box && Code == 0 && Run.Peak > 0;
    Run.Box = Milliseconds(Start, Shown);
    Run.Exit = Milliseconds(Start, Ended);
    return Run;
}

} // namespace

int wmain(int Argc, wchar_t** Argv)
{
    if (Argc < 5) {
        fwprintf(stderr, L"usage: bench_timer FIRST LAST MARKER PROGRAM...\n");
        return 2;
    }
    int First = _wtoi(Argv[1]);
    int Last = _wtoi(Argv[2]);
    std::wstring Marker = Argv[3];
    std::vector<std::wstring> Programs(Argv + 4, Argv + Argc);
    for (int Round = First - 1; Round <= Last; ++Round) {
        for (size_t Turn = 0; Turn < Programs.size(); ++Turn) {
            const std::wstring& Program = Programs[(Turn + size_t(Round)) % Programs.size()];
            bool Present = Round % 2 != 0;
            if (!SetMarker(Marker, Present)) {
                Fail(Marker, "cannot be set up");
                return 1;
            }
            TRun Run = RunOnce(Program, Round);
            if (!Run.Ok)
                return 1;
            if (Exists(Marker) == Present) {
                Fail(Program, "left the marker as it was");
                return 1;
            }
            if (Round >= First && HoldFile().empty())
                wprintf(L"%d %ls %.2f %.2f %lu\n", Round,
                        Program.substr(Program.find_last_of(L"\\/") + 1).c_str(), Run.Box, Run.Exit,
                        static_cast<unsigned long>(Run.Peak / 1024));
        }
    }
    fflush(stdout);
    return 0;
}
