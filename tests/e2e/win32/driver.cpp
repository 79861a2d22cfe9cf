#include "driver.h"

#include "win32/boxreader.h"
#include "win32/utf8.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>

namespace {

struct TSearch
{
    DWORD Process;
    std::vector<HWND> Found;
};

BOOL CALLBACK CollectTopLevel(HWND Window, LPARAM Data)
{
    auto* Search = reinterpret_cast<TSearch*>(Data);
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    if (Process == Search->Process && IsWindowVisible(Window))
        Search->Found.push_back(Window);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND Window, LPARAM Data)
{
    reinterpret_cast<std::vector<HWND>*>(Data)->push_back(Window);
    return TRUE;
}

} // namespace

std::wstring ClassOf(HWND Window)
{
    wchar_t Name[256] = L"";
    int Length = GetClassNameW(Window, Name, 256);
    return std::wstring(Name, Length > 0 ? Length : 0);
}

std::vector<TChild> ChildrenOf(HWND Window)
{
    std::vector<HWND> Handles;
    EnumChildWindows(Window, CollectChild, reinterpret_cast<LPARAM>(&Handles));
    std::vector<TChild> Children;
    for (HWND Handle : Handles) {
        TChild Child = {Handle,
                        ClassOf(Handle),
                        TitleOf(Handle),
                        LONG(GetWindowLongPtrW(Handle, GWL_STYLE)),
                        {},
                        bool(IsWindowVisible(Handle))};
        GetWindowRect(Handle, &Child.Rect);
        MapWindowPoints(nullptr, Window, reinterpret_cast<POINT*>(&Child.Rect), 2);
        Children.push_back(Child);
    }
    return Children;
}

std::vector<TChild> ChildrenOf(HWND Window, const std::wstring& Class)
{
    std::vector<TChild> Matching;
    for (const TChild& Child : ChildrenOf(Window))
        if (Child.Visible && _wcsicmp(Child.Class.c_str(), Class.c_str()) == 0)
            Matching.push_back(Child);
    return Matching;
}

std::vector<std::wstring> ButtonsOf(HWND Window)
{
    std::vector<std::wstring> Texts;
    for (const TBoxButton& Button : ReadBox(Window).Buttons)
        Texts.push_back(Button.Text);
    return Texts;
}

bool ShowsText(HWND Window, const std::wstring& Text)
{
    TBoxReading Box = ReadBox(Window);
    for (const std::wstring& Shown : Box.Texts)
        if (Shown == Text)
            return true;
    return false;
}

bool ShowsIcon(HWND Window)
{
    return ReadBox(Window).Icon;
}

bool IsBoxWindow(HWND Window)
{
    std::wstring Class = ClassOf(Window);
    return Class == L"#32770" || Class == L"TMessageForm";
}

bool PressButton(HWND Window, const std::wstring& Text)
{
    if (IsBoxWindow(Window))
        return false; // a box's buttons go by their ids: PressOk
    for (const TChild& Child : ChildrenOf(Window, L"Button")) {
        if (Child.Text == Text) {
            // Posted: the click may open a modal box, which a sent message would wait for.
            return PostMessageW(Child.Handle, BM_CLICK, 0, 0);
        }
    }
    return false;
}

bool PressOk(HWND Box)
{
    return PressBoxButton(Box, OkIdOf(ReadBox(Box)));
}

std::string DescribeWindow(HWND Window)
{
    if (!Window)
        return "(no window)";
    if (IsBoxWindow(Window))
        return DescribeBox(ReadBox(Window));
    std::string Text = Narrow(ClassOf(Window) + L" \"" + TitleOf(Window) + L"\":");
    for (const TChild& Child : ChildrenOf(Window))
        if (Child.Visible)
            Text += Narrow(L" " + Child.Class + L" \"" + Child.Text + L"\"");
    return Text;
}

void AskToClose(HWND Window)
{
    PostMessageW(Window, WM_CLOSE, 0, 0);
}

SIZE ClientSize(HWND Window)
{
    RECT Client = {};
    GetClientRect(Window, &Client);
    return {Client.right - Client.left, Client.bottom - Client.top};
}

std::function<bool(HWND)> WindowIs(const std::wstring& Class, const std::wstring& Title)
{
    return [Class, Title](HWND Window) {
        return (Class.empty() || ClassOf(Window) == Class) &&
               (Title.empty() || TitleOf(Window) == Title);
    };
}

TProgram::TProgram(const std::wstring& Executable, int ShowCommand, const std::wstring& Folder)
{
    STARTUPINFOW Startup = {sizeof(Startup)};
    if (ShowCommand >= 0) {
        Startup.dwFlags = STARTF_USESHOWWINDOW;
        Startup.wShowWindow = WORD(ShowCommand);
    }
    std::wstring CommandLine = L"\"" + Executable + L"\"";
    if (!CreateProcessW(Executable.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        Folder.empty() ? nullptr : Folder.c_str(), &Startup, &FInfo))
        FInfo = {};
}

TProgram::~TProgram()
{
    Kill();
    if (FInfo.hProcess) {
        CloseHandle(FInfo.hThread);
        CloseHandle(FInfo.hProcess);
    }
}

std::vector<HWND> TProgram::Windows() const
{
    TSearch Search = {FInfo.dwProcessId, {}};
    if (FInfo.hProcess)
        EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&Search));
    return Search.Found;
}

HWND TProgram::WaitForWindow(const std::function<bool(HWND)>& Match, DWORD Limit) const
{
    DWORD Start = GetTickCount();
    for (;;) {
        for (HWND Window : Windows())
            if (Match(Window))
                return Window;
        if (!Running() || GetTickCount() - Start > Limit)
            return nullptr;
        Sleep(50);
    }
}

bool TProgram::WaitUntilGone(HWND Window, DWORD Limit) const
{
    DWORD Start = GetTickCount();
    while (IsWindow(Window) && IsWindowVisible(Window)) {
        if (GetTickCount() - Start > Limit)
            return false;
        Sleep(50);
    }
    return true;
}

bool TProgram::Running() const
{
    return FInfo.hProcess && WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT;
}

namespace {

// Runs Start(Parameter) on a new thread of Process and waits for it to end; false when it did
// not run or did not end in time. Code: its exit code.
bool RunThread(HANDLE Process, LPTHREAD_START_ROUTINE Start, void* Parameter, DWORD& Code)
{
    HANDLE Thread = CreateRemoteThread(Process, nullptr, 0, Start, Parameter, 0, nullptr);
    if (!Thread)
        return false;
    bool Ended =
        WaitForSingleObject(Thread, WaitLimit) == WAIT_OBJECT_0 && GetExitCodeThread(Thread, &Code);
    CloseHandle(Thread);
    return Ended;
}

} // namespace

bool TProgram::RunInside(const std::wstring& Library, const char* Function, void* Data,
                         SIZE_T Size) const
{
    // The library's function at the same distance from its start as in this process; the
    // system's own libraries, LoadLibraryW's among them, at the same place in every process of
    // a session.
    HMODULE Here = LoadLibraryW(Library.c_str());
    auto* Local = Here ? reinterpret_cast<char*>(GetProcAddress(Here, Function)) : nullptr;
    auto* Load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    if (!Running() || !Local || !Load)
        return false;
    const SIZE_T PathSize = (Library.size() + 1) * sizeof(wchar_t);
    const SIZE_T DataAt = (PathSize + 7) / 8 * 8;
    void* Remote = VirtualAllocEx(FInfo.hProcess, nullptr, DataAt + Size, MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    if (!Remote)
        return false;
    char* RemoteData = static_cast<char*>(Remote) + DataAt;
    SIZE_T Done = 0;
    bool Ran = WriteProcessMemory(FInfo.hProcess, Remote, Library.c_str(), PathSize, &Done) &&
               WriteProcessMemory(FInfo.hProcess, RemoteData, Data, Size, &Done);
    // A 32-bit module's address is the whole of the thread's exit code.
    DWORD There = 0, Ignored = 0;
    Ran = Ran && RunThread(FInfo.hProcess, Load, Remote, There) && There;
    if (Ran) {
        auto* Start = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void*>(uintptr_t(There) + (Local - reinterpret_cast<char*>(Here))));
        Ran = RunThread(FInfo.hProcess, Start, RemoteData, Ignored) &&
              ReadProcessMemory(FInfo.hProcess, RemoteData, Data, Size, &Done) && Done == Size;
    }
    VirtualFreeEx(FInfo.hProcess, Remote, 0, MEM_RELEASE);
    return Ran;
}

long TProgram::WaitForExit(DWORD Limit)
{
    if (!FInfo.hProcess || WaitForSingleObject(FInfo.hProcess, Limit) != WAIT_OBJECT_0)
        return -1;
    DWORD Code = 0;
    GetExitCodeProcess(FInfo.hProcess, &Code);
    return long(Code);
}

void TProgram::Kill()
{
    if (Running()) {
        TerminateProcess(FInfo.hProcess, 99);
        WaitForSingleObject(FInfo.hProcess, WaitLimit);
    }
}

namespace {

std::wstring Lower(std::wstring Text)
{
    for (wchar_t& C : Text)
        C = wchar_t(std::towlower(C));
    return Text;
}

// Folder with a trailing backslash, lower case.
std::wstring FolderOf(UINT(WINAPI* Get)(wchar_t*, UINT), const wchar_t* Below = L"")
{
    wchar_t Path[MAX_PATH] = L"";
    UINT Length = Get(Path, MAX_PATH);
    return Lower(std::wstring(Path, Length < MAX_PATH ? Length : 0) + L"\\" + Below);
}

// Whether Path names a file in Folder (a path with a trailing backslash) itself, Depth 0, or in a
// folder in it, Depth 1.
bool InFolder(const std::wstring& Path, const std::wstring& Folder, int Depth)
{
    return Path.size() > Folder.size() && Path.compare(0, Folder.size(), Folder) == 0 &&
           std::count(Path.begin() + long(Folder.size()), Path.end(), L'\\') == Depth;
}

// Whether the module mapped at Base in Process is one of Wine's own libraries, which carry the
// mark "Wine builtin DLL" at offset 0x40 of their image. Wine names such a library by the path
// of a file of its name that it found first, in the program's folder too, when it loads its own
// in that file's place (the file's code never runs): the one case in which a module outside
// the system folder is the system's.
bool WinesOwn(HANDLE Process, const BYTE* Base)
{
    static const char Mark[] = "Wine builtin DLL";
    char Read[sizeof(Mark) - 1] = {};
    SIZE_T Got = 0;
    return ReadProcessMemory(Process, Base + 0x40, Read, sizeof(Read), &Got) &&
           Got == sizeof(Read) && std::equal(Read, Read + sizeof(Read), Mark);
}

} // namespace

std::string TProgram::ModulesFromElsewhere() const
{
    if (!FInfo.hProcess)
        return "(no process)";
    const std::wstring System = FolderOf(GetSystemDirectoryW);
    // On a 64-bit Windows a 32-bit process's system libraries are listed from SysWOW64.
    const std::wstring System32On64 = FolderOf(GetSystemWow64DirectoryW);
    const std::wstring SideBySide = FolderOf(GetWindowsDirectoryW, L"winsxs\\");
    wchar_t Own[MAX_PATH] = L"";
    DWORD OwnLength = MAX_PATH;
    std::wstring Program =
        QueryFullProcessImageNameW(FInfo.hProcess, 0, Own, &OwnLength) ? Lower(Own) : L"";
    HANDLE Snapshot = INVALID_HANDLE_VALUE;
    // A process that is still starting may refuse a snapshot for a moment.
    for (int Try = 0; Try < 50 && Snapshot == INVALID_HANDLE_VALUE; ++Try) {
        Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, FInfo.dwProcessId);
        if (Snapshot == INVALID_HANDLE_VALUE)
            Sleep(20);
    }
    if (Snapshot == INVALID_HANDLE_VALUE)
        return "(no list of modules: error " + std::to_string(GetLastError()) + ")";
    std::string Elsewhere;
    int Count = 0;
    MODULEENTRY32W Entry = {sizeof(Entry)};
    for (BOOL More = Module32FirstW(Snapshot, &Entry); More;
         More = Module32NextW(Snapshot, &Entry)) {
        ++Count;
        const std::wstring Path = Lower(Entry.szExePath);
        if (Path == Program || InFolder(Path, System, 0) ||
            (System32On64 != L"\\" && InFolder(Path, System32On64, 0)) ||
            InFolder(Path, SideBySide, 1) || WinesOwn(FInfo.hProcess, Entry.modBaseAddr))
            continue;
        Elsewhere += Narrow(Entry.szExePath) + "\n";
    }
    CloseHandle(Snapshot);
    return Count ? Elsewhere : "(no modules listed)";
}
