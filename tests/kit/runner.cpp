// The test kit's runner, started by run-tests.cmd: makes sure that the folders the tests use on
// drive C are not there, runs every test program of the kit, removes the folders again (after
// each program, also after a failed, killed or interrupted one) and ends with one line
// "N passed, N failed".
//
// While it runs, a note in the user's temporary folder says so, and a named mutex tells a second
// run started beside it that this one is going on; a run that was cut short leaves the note
// behind, and the next start names it when it finds the folders left too.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "win32/utf8.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The folders the tests make and remove; none may be there when the kit starts (the test
// programs check the same at their start, tests/support/win32/kit.h).
const wchar_t* const Folders[] = {L"C:\\RilHoKet4", L"C:\\setup-e2e", L"C:\\hostile-plant"};

// The test programs, in the order they run: the quick ones first.
const wchar_t* const Programs[] = {L"framework_tests", L"unit1_tests", L"resources_tests",
                                   L"setup_e2e",       L"hostile_e2e", L"desktop_e2e"};

// How long one test program may take before it is ended as failed.
constexpr DWORD ProgramLimit = 15 * 60 * 1000;
// How long the clean-up may take when the console closes or the session ends: Windows ends the
// process some 5 s after such an event.
constexpr DWORD ClosingLimit = 3000;

enum class TStop { No, CtrlC, Closed };
std::atomic<TStop> Interrupted{TStop::No};
HANDLE Job = nullptr;
// Held while the folders are removed: by the main thread or by the console's handler.
SRWLOCK CleaningUp = SRWLOCK_INIT;

void Say(const std::wstring& Text)
{
    // As UTF-8, so that the console and a file it is written to both take it.
    int Length = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), int(Text.size()), nullptr, 0,
                                     nullptr, nullptr);
    std::string Bytes(Length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), int(Text.size()), Bytes.data(), Length, nullptr,
                        nullptr);
    Bytes += "\r\n"; // stdout is binary: written as it stands
    fwrite(Bytes.data(), 1, Bytes.size(), stdout);
    fflush(stdout);
}

bool Exists(const std::wstring& Path)
{
    return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes a folder and everything in it, read-only files too; whether it is gone.
bool RemoveTree(const std::wstring& Path)
{
    DWORD Attributes = GetFileAttributesW(Path.c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(Attributes & FILE_ATTRIBUTE_DIRECTORY) || (Attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return (DeleteFileW(Path.c_str()) || RemoveDirectoryW(Path.c_str())) && !Exists(Path);
    WIN32_FIND_DATAW Entry;
    HANDLE Search = FindFirstFileW((Path + L"\\*").c_str(), &Entry);
    if (Search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring Name = Entry.cFileName;
            if (Name != L"." && Name != L"..")
                RemoveTree(Path + L"\\" + Name);
        } while (FindNextFileW(Search, &Entry));
        FindClose(Search);
    }
    RemoveDirectoryW(Path.c_str());
    return !Exists(Path);
}

std::wstring RecordPath()
{
    wchar_t Temp[MAX_PATH + 1] = L"";
    DWORD Length = GetTempPathW(MAX_PATH + 1, Temp);
    return std::wstring(Temp, Length) + L"setup-tests-running.txt";
}

std::string ReadRecord()
{
    HANDLE File = CreateFileW(RecordPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return "";
    char Buffer[1024];
    DWORD Read = 0;
    ReadFile(File, Buffer, sizeof(Buffer), &Read, nullptr);
    CloseHandle(File);
    std::string Text(Buffer, Read);
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
        Text.pop_back();
    return Text;
}

bool WriteRecord(const std::wstring& Kit)
{
    SYSTEMTIME Now;
    GetLocalTime(&Now);
    wchar_t Stamp[64];
    swprintf(Stamp, 64, L"%04u-%02u-%02u %02u:%02u:%02u", Now.wYear, Now.wMonth, Now.wDay,
             Now.wHour, Now.wMinute, Now.wSecond);
    std::string Text = Narrow(L"at " + std::wstring(Stamp) + L" from " + Kit) + "\r\n";
    HANDLE File = CreateFileW(RecordPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        return false;
    DWORD Written = 0;
    bool Done = WriteFile(File, Text.data(), DWORD(Text.size()), &Written, nullptr) &&
                Written == Text.size();
    return CloseHandle(File) && Done;
}

// The folders made by the run removed, retrying for a while (a program that was just ended may
// still hold a file in one) but not past Limit milliseconds from Start, nor, once the console is
// closing, past ClosingLimit; false, said, when one stays.
bool RemoveFolders(DWORD Start, DWORD Limit)
{
    bool Clean = true;
    for (const wchar_t* Folder : Folders) {
        while (!RemoveTree(Folder)) {
            DWORD Allowed =
                Interrupted == TStop::Closed && ClosingLimit < Limit ? ClosingLimit : Limit;
            if (GetTickCount() - Start >= Allowed)
                break;
            Sleep(100);
        }
        if (Exists(Folder)) {
            Say(L"run-tests: cannot remove " + std::wstring(Folder) + L": error " +
                std::to_wstring(GetLastError()) + L"; remove it yourself");
            Clean = false;
        }
    }
    return Clean;
}

// The programs the tests started ended, the folders gone, and with them the record of the run,
// all within Limit milliseconds (the time to wait for a clean-up already under way included).
bool CleanUp(DWORD Limit)
{
    DWORD Start = GetTickCount();
    while (!TryAcquireSRWLockExclusive(&CleaningUp)) {
        if (GetTickCount() - Start >= Limit)
            return false;
        Sleep(20);
    }
    if (Job)
        TerminateJobObject(Job, 99); // programs the tests started and left running
    bool Clean = RemoveFolders(Start, Limit);
    if (Clean)
        DeleteFileW(RecordPath().c_str());
    ReleaseSRWLockExclusive(&CleaningUp);
    return Clean;
}

BOOL WINAPI OnConsoleEvent(DWORD Event)
{
    if (Event == CTRL_C_EVENT || Event == CTRL_BREAK_EVENT) {
        Interrupted = TStop::CtrlC;
        return TRUE; // the test program is ended; the runner stops after it and cleans up
    }
    // The console is closing, or the session ending: Windows ends the process a few seconds
    // after this, whatever the main thread is doing, so the clean-up is done here.
    Interrupted = TStop::Closed;
    CleanUp(ClosingLimit);
    return FALSE;
}

struct TCounts
{
    int Passed = 0, Failed = 0, Skipped = 0;
    bool Summary = false;
};

// Reads a summary line of GoogleTest: "[  PASSED  ] 12 tests.", "[  FAILED  ] 1 test, listed
// below:", "[  SKIPPED ] 2 tests, listed below:". Lines that name one test are not summaries.
void Count(const std::string& Line, TCounts& Counts)
{
    const std::pair<const char*, int TCounts::*> Kinds[] = {
        {"[  PASSED  ] ", &TCounts::Passed},
        {"[  FAILED  ] ", &TCounts::Failed},
        {"[  SKIPPED ] ", &TCounts::Skipped},
    };
    for (auto [Head, Field] : Kinds) {
        if (Line.compare(0, strlen(Head), Head) != 0)
            continue;
        const char* Rest = Line.c_str() + strlen(Head);
        char* End = nullptr;
        long Number = strtol(Rest, &End, 10);
        if (End != Rest && strncmp(End, " test", 5) == 0) {
            Counts.*Field = int(Number);
            Counts.Summary = true;
        }
    }
}

// Runs one test program, passing its output on as it comes; what it counted.
TCounts Run(const std::wstring& Executable)
{
    TCounts Counts;
    SECURITY_ATTRIBUTES Inherit = {sizeof(Inherit), nullptr, TRUE};
    HANDLE Read = nullptr, Write = nullptr;
    if (!CreatePipe(&Read, &Write, &Inherit, 0)) {
        Say(L"run-tests: no pipe for the output: error " + std::to_wstring(GetLastError()));
        Counts.Failed = 1;
        return Counts;
    }
    SetHandleInformation(Read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW Startup = {sizeof(Startup)};
    Startup.dwFlags = STARTF_USESTDHANDLES;
    Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    Startup.hStdOutput = Write;
    Startup.hStdError = Write;
    PROCESS_INFORMATION Info = {};
    std::wstring CommandLine = L"\"" + Executable + L"\"";
    bool Started = CreateProcessW(Executable.c_str(), CommandLine.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED, nullptr, nullptr, &Startup, &Info);
    CloseHandle(Write);
    if (!Started) {
        Say(L"run-tests: cannot start " + Executable + L": error " +
            std::to_wstring(GetLastError()));
        CloseHandle(Read);
        Counts.Failed = 1;
        return Counts;
    }
    if (Job)
        AssignProcessToJobObject(Job, Info.hProcess); // not where jobs cannot nest (Windows 7)
    ResumeThread(Info.hThread);

    // The output, line by line, until the program has ended and all it wrote is read; not
    // until the pipe ends, which a program it started and left running could hold open.
    std::string Pending;
    char Buffer[4096];
    DWORD Start = GetTickCount();
    bool Ended = false;
    for (;;) {
        DWORD Available = 0;
        if (!PeekNamedPipe(Read, nullptr, 0, nullptr, &Available, nullptr))
            break; // every writer is gone
        if (Available == 0) {
            if (Ended || GetTickCount() - Start > ProgramLimit)
                break;
            if (Interrupted != TStop::No && !Ended)
                TerminateProcess(Info.hProcess, STATUS_CONTROL_C_EXIT); // it did not end by itself
            Ended = WaitForSingleObject(Info.hProcess, 20) == WAIT_OBJECT_0;
            continue;
        }
        DWORD Got = 0;
        if (!ReadFile(Read, Buffer, Available < sizeof(Buffer) ? Available : sizeof(Buffer), &Got,
                      nullptr) ||
            Got == 0)
            break;
        Pending.append(Buffer, Got);
        size_t End;
        while ((End = Pending.find('\n')) != std::string::npos) {
            std::string Line = Pending.substr(0, End);
            Pending.erase(0, End + 1);
            if (!Line.empty() && Line.back() == '\r')
                Line.pop_back();
            Count(Line, Counts);
            std::string Out = Line + "\r\n";
            fwrite(Out.data(), 1, Out.size(), stdout);
        }
        fflush(stdout);
    }
    if (!Pending.empty()) {
        Count(Pending, Counts);
        Say(Widen(Pending));
    }
    CloseHandle(Read);

    DWORD Left = GetTickCount() - Start;
    Ended = WaitForSingleObject(Info.hProcess, Left < ProgramLimit ? ProgramLimit - Left : 0) ==
            WAIT_OBJECT_0;
    DWORD Code = 1;
    if (!Ended) {
        Say(L"run-tests: " + Executable + L" took too long and was ended");
        TerminateProcess(Info.hProcess, 99);
        WaitForSingleObject(Info.hProcess, 10000);
    }
    GetExitCodeProcess(Info.hProcess, &Code);
    CloseHandle(Info.hThread);
    CloseHandle(Info.hProcess);
    if (!Counts.Summary) {
        // Ended from outside, crashed, or interrupted: whatever its exit code says (a process
        // killed under Wine reports 0), it did not get to the end of its tests.
        Say(L"run-tests: " + Executable + L" ended before its summary (exit code " +
            std::to_wstring(Code) +
            L"): it was ended from outside, interrupted or crashed; "
            L"counted as one failure");
        Counts.Failed += 1;
    } else if (Code != 0 && Counts.Failed == 0) {
        Say(L"run-tests: " + Executable + L" ended with code " + std::to_wstring(Code) +
            L" although no test failed; counted as one failure");
        Counts.Failed += 1;
    }
    return Counts;
}

std::wstring KitFolder()
{
    // This program is tests\run-kit.exe inside the kit.
    wchar_t Path[MAX_PATH] = L"";
    DWORD Length = GetModuleFileNameW(nullptr, Path, MAX_PATH);
    std::wstring Folder(Path, Length);
    for (int Up = 0; Up < 2; ++Up)
        Folder.erase(Folder.find_last_of(L'\\'));
    return Folder + L"\\";
}

} // namespace

// The console shows the tests' UTF-8 output as it is while the kit runs, and takes its own code
// page back afterwards.
class TUtf8Console
{
public:
    TUtf8Console() : FOld(GetConsoleOutputCP())
    {
        if (FOld)
            SetConsoleOutputCP(CP_UTF8);
    }
    ~TUtf8Console()
    {
        if (FOld)
            SetConsoleOutputCP(FOld);
    }
    TUtf8Console(const TUtf8Console&) = delete;
    TUtf8Console& operator=(const TUtf8Console&) = delete;

private:
    UINT FOld;
};

// What run-tests.cmd passes on: --pause-at-end when it was started by a double-click (its
// console window closes when it ends), --result FILE: where the exit code goes once the run is
// over, so that the script can tell a runner that was ended from outside, whatever exit code
// Windows or Wine reports for it.
struct TArguments
{
    bool PauseAtEnd = false;
    std::wstring Result;
};

TArguments ReadArguments()
{
    TArguments Arguments;
    int Count = 0;
    wchar_t** Words = CommandLineToArgvW(GetCommandLineW(), &Count);
    for (int I = 1; Words && I < Count; ++I) {
        std::wstring Word = Words[I];
        if (Word == L"--pause-at-end")
            Arguments.PauseAtEnd = true;
        else if (Word == L"--result" && I + 1 < Count)
            Arguments.Result = Words[++I];
    }
    LocalFree(Words);
    return Arguments;
}

// The window stays until the user presses Enter, where there is a user to press it: only when
// the input is the console itself, never when it comes from a file or a pipe.
void PauseAtEnd()
{
    HANDLE Input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD Mode = 0;
    if (!GetConsoleMode(Input, &Mode))
        return;
    Say(L"Press Enter to close this window.");
    FlushConsoleInputBuffer(Input);
    wchar_t Key[64];
    DWORD Read = 0;
    SetConsoleMode(Input, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    ReadConsoleW(Input, Key, 64, &Read, nullptr);
    SetConsoleMode(Input, Mode);
}

int RunKit()
{
    const std::wstring Kit = KitFolder();
    Say(L"Setup test kit, " + Kit);

    // One run at a time: a second one, started beside it, touches nothing.
    HANDLE Running = CreateMutexW(nullptr, FALSE, L"Local\\SetupTestKitRun");
    if (Running && GetLastError() == ERROR_ALREADY_EXISTS) {
        std::string Record = ReadRecord();
        Say(L"run-tests: another run of the test kit is going on" +
            (Record.empty() ? L"" : L" (started " + Widen(Record) + L")") +
            L"; this one changes nothing. Wait until it has ended, then start again.");
        Say(L"0 passed, 0 failed");
        return 2;
    }

    // The folders are the machine's own: if one is there, nothing is touched.
    std::vector<std::wstring> Present;
    for (const wchar_t* Folder : Folders)
        if (Exists(Folder))
            Present.push_back(Folder);
    if (!Present.empty()) {
        for (const std::wstring& Folder : Present)
            Say(L"run-tests: " + Folder + L" exists.");
        std::string Record = ReadRecord();
        if (!Record.empty())
            Say(L"run-tests: it was left by a run of the test kit that did not finish (started " +
                Widen(Record) + L"). Look at it, remove it, and start again.");
        else
            Say(L"run-tests: the tests make and remove these folders themselves, so they do not "
                L"run while one is there. Nothing was changed. Move it away and start again.");
        Say(L"0 passed, 0 failed");
        return 2;
    }
    if (!ReadRecord().empty())
        Say(L"run-tests: an earlier run did not finish (started " + Widen(ReadRecord()) +
            L"); it left none of the folders behind.");
    if (!WriteRecord(Kit)) {
        Say(L"run-tests: cannot write " + RecordPath() + L": error " +
            std::to_wstring(GetLastError()));
        Say(L"0 passed, 1 failed");
        return 1;
    }
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);

    // Programs the tests start and leave behind end with the test program's job.
    Job = CreateJobObjectW(nullptr, nullptr);
    if (Job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION Limits = {};
        Limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(Job, JobObjectExtendedLimitInformation, &Limits, sizeof(Limits));
    }

    SetEnvironmentVariableW(L"SETUP_TESTS_KIT", Kit.c_str());
    TCounts Total;
    for (const wchar_t* Program : Programs) {
        if (Interrupted != TStop::No)
            break;
        Say(L"=== " + std::wstring(Program) + L" ===");
        TCounts Counts = Run(Kit + L"tests\\" + Program + L".exe");
        Total.Passed += Counts.Passed;
        Total.Failed += Counts.Failed;
        Total.Skipped += Counts.Skipped;
        if (Job)
            TerminateJobObject(Job, 99);
        // What a program that was ended or crashed left, for the next one to start as the first
        // did: none of the folders were there when the run started, so the run made them.
        if (Interrupted == TStop::No && !RemoveFolders(GetTickCount(), 10000))
            Total.Failed += 1;
    }
    bool Clean = CleanUp(10000);
    if (Interrupted == TStop::CtrlC)
        Say(std::wstring(L"run-tests: interrupted with Ctrl+C; ") +
            (Clean ? L"the folders the tests made are removed" : L"not every folder is removed"));
    if (Interrupted != TStop::No)
        Total.Failed += 1;
    if (!Clean)
        Total.Failed += 1;
    if (Total.Skipped)
        Say(std::to_wstring(Total.Skipped) + L" skipped, each with its reason above");
    Say(std::to_wstring(Total.Passed) + L" passed, " + std::to_wstring(Total.Failed) + L" failed");
    return Total.Failed == 0 && Total.Passed > 0 ? 0 : 1;
}

int main()
{
    // Binary: the lines carry their own \r\n, which text mode would write as \r\r\n.
    _setmode(_fileno(stdout), _O_BINARY);
    TArguments Arguments = ReadArguments();
    int Code;
    {
        TUtf8Console Console;
        Code = RunKit();
    }
    if (!Arguments.Result.empty()) {
        HANDLE File = CreateFileW(Arguments.Result.c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (File != INVALID_HANDLE_VALUE) {
            std::string Text = std::to_string(Code) + "\r\n";
            DWORD Written = 0;
            WriteFile(File, Text.data(), DWORD(Text.size()), &Written, nullptr);
            CloseHandle(File);
        }
    }
    if (Arguments.PauseAtEnd)
        PauseAtEnd();
    return Code;
}
