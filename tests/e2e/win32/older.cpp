#include "older.h"

#include <algorithm>
#include <cstring>

namespace {

bool SameName(const std::wstring& A, const std::wstring& B)
{
    return _wcsicmp(A.c_str(), B.c_str()) == 0;
}

std::string Narrowed(const std::wstring& Text)
{
    return std::string(Text.begin(), Text.end()); // library names are ASCII
}

// A library's export names as the debugged process has them mapped: each name's text and the
// address of its text there.
struct TExportNames
{
    std::wstring Library;
    std::vector<std::string> Names;
    std::vector<uintptr_t> Addresses;
};

bool ReadBytes(HANDLE Process, uintptr_t Address, void* Into, SIZE_T Size)
{
    SIZE_T Read = 0;
    return ReadProcessMemory(Process, reinterpret_cast<const void*>(Address), Into, Size, &Read) &&
           Read == Size;
}

// A text that ends in a zero byte, read one byte at a time: for names outside the export
// directory, where the mapping may end right after them.
std::string ReadText(HANDLE Process, uintptr_t Address)
{
    std::string Text;
    char C = 0;
    while (Text.size() < 512 && ReadBytes(Process, Address + Text.size(), &C, 1) && C)
        Text += C;
    return Text;
}

// The export names of the library mapped at Base; false when its headers cannot be read.
bool ReadExportNames(HANDLE Process, uintptr_t Base, TExportNames& Table)
{
    IMAGE_DOS_HEADER Dos;
    IMAGE_NT_HEADERS32 Nt;
    if (!ReadBytes(Process, Base, &Dos, sizeof(Dos)) || Dos.e_magic != IMAGE_DOS_SIGNATURE ||
        !ReadBytes(Process, Base + Dos.e_lfanew, &Nt, sizeof(Nt)) ||
        Nt.Signature != IMAGE_NT_SIGNATURE)
        return false;
    const IMAGE_DATA_DIRECTORY& Entry =
        Nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (!Entry.VirtualAddress || Entry.Size < sizeof(IMAGE_EXPORT_DIRECTORY))
        return true; // no exports: nothing to hide
    // The directory with its tables and, as linkers lay it out, the names' texts.
    std::vector<char> Block(Entry.Size);
    if (!ReadBytes(Process, Base + Entry.VirtualAddress, Block.data(), Block.size()))
        return false;
    IMAGE_EXPORT_DIRECTORY Directory;
    std::memcpy(&Directory, Block.data(), sizeof(Directory));
    auto Text = [&](DWORD Rva) {
        if (Rva >= Entry.VirtualAddress && Rva < Entry.VirtualAddress + Entry.Size) {
            const char* Start = Block.data() + (Rva - Entry.VirtualAddress);
            return std::string(Start, strnlen(Start, Block.data() + Block.size() - Start));
        }
        return ReadText(Process, Base + Rva);
    };
    Table.Library.clear();
    for (char C : Text(Directory.Name))
        Table.Library += wchar_t(C);
    std::vector<DWORD> Rvas(Directory.NumberOfNames);
    if (!Rvas.empty() && !ReadBytes(Process, Base + Directory.AddressOfNames, Rvas.data(),
                                    Rvas.size() * sizeof(DWORD)))
        return false;
    for (DWORD Rva : Rvas) {
        Table.Names.push_back(Text(Rva));
        Table.Addresses.push_back(Base + Rva);
    }
    return true;
}

// Writes one byte into the debugged process, through a page that may be read-only.
bool WriteByte(HANDLE Process, uintptr_t Address, char Byte)
{
    void* At = reinterpret_cast<void*>(Address);
    SIZE_T Written = 0;
    if (WriteProcessMemory(Process, At, &Byte, 1, &Written) && Written == 1)
        return true;
    DWORD Old = 0;
    if (!VirtualProtectEx(Process, At, 1, PAGE_READWRITE, &Old))
        return false;
    bool Done = WriteProcessMemory(Process, At, &Byte, 1, &Written) && Written == 1;
    VirtualProtectEx(Process, At, 1, Old, &Old);
    return Done;
}

// A last letter for Names[Index] that keeps the table sorted (the loader searches it by halves).
char OtherLastLetter(const std::vector<std::string>& Names, size_t Index)
{
    std::string Name = Names[Index];
    const char Original = Name.back();
    for (int Step = 1; Step < 95; ++Step) {
        for (int C : {Original + Step, Original - Step}) {
            if (C <= ' ' || C > '~')
                continue;
            Name.back() = char(C);
            if ((Index == 0 || Names[Index - 1] < Name) &&
                (Index + 1 == Names.size() || Name < Names[Index + 1]))
                return char(C);
        }
    }
    return 0;
}

} // namespace

const std::vector<THiddenExport>& Windows7WithoutTheUpdate()
{
    // Wine's own uxtheme and comctl32 import GetDpiForWindow; Windows 7's do not have it to
    // import, and nothing of Windows 7 looks for the others.
    static const std::vector<THiddenExport> Hidden = {
        {L"KERNEL32.dll", "SetDefaultDllDirectories", {}},
        {L"KERNEL32.dll", "AddDllDirectory", {}},
        {L"KERNEL32.dll", "RemoveDllDirectory", {}},
        {L"USER32.dll", "GetDpiForWindow", {L"uxtheme.dll", L"comctl32.dll"}},
        {L"USER32.dll", "AdjustWindowRectExForDpi", {}},
        {L"USER32.dll", "GetSystemMetricsForDpi", {}},
        {L"USER32.dll", "SystemParametersInfoForDpi", {}},
        {L"shcore.dll", "GetDpiForMonitor", {}},
    };
    return Hidden;
}

struct TOlderProgram::TState
{
    std::wstring Executable, Folder;
    std::vector<THiddenExport> Hidden;
    HANDLE Started = nullptr; // set once the process is made, or could not be
    PROCESS_INFORMATION Info = {};
    HANDLE Thread = nullptr;

    mutable CRITICAL_SECTION Lock;
    std::string Failures;
    std::vector<std::string> HiddenSoFar;
    // A name hidden, and its letter as it was, until it is written back.
    struct THidden
    {
        const THiddenExport* Export;
        uintptr_t LastLetter;
        char Original;
        bool Back;
    };
    std::vector<THidden> Changes;

    void Fail(const std::string& What)
    {
        EnterCriticalSection(&Lock);
        Failures += What + "; ";
        LeaveCriticalSection(&Lock);
    }

    // The library mapped at Base: its hidden names changed, the names it imports written back.
    void Mapped(uintptr_t Base)
    {
        TExportNames Table;
        if (!ReadExportNames(Info.hProcess, Base, Table)) {
            Fail("the export table of a library cannot be read");
            return;
        }
        for (THidden& Change : Changes) {
            if (Change.Back)
                continue;
            for (const std::wstring& Importer : Change.Export->WrittenBackFor)
                if (SameName(Importer, Table.Library)) {
                    if (!WriteByte(Info.hProcess, Change.LastLetter, Change.Original))
                        Fail(Change.Export->Name + " cannot be written back");
                    Change.Back = true;
                }
        }
        for (const THiddenExport& Export : Hidden) {
            if (!SameName(Export.Library, Table.Library))
                continue;
            auto Found = std::find(Table.Names.begin(), Table.Names.end(), Export.Name);
            if (Found == Table.Names.end()) {
                Fail(Export.Name + " is not in " + Narrowed(Table.Library));
                continue;
            }
            size_t Index = size_t(Found - Table.Names.begin());
            char Letter = OtherLastLetter(Table.Names, Index);
            uintptr_t At = Table.Addresses[Index] + Export.Name.size() - 1;
            if (!Letter || !WriteByte(Info.hProcess, At, Letter)) {
                Fail(Export.Name + " cannot be hidden");
                continue;
            }
            Changes.push_back({&Export, At, Export.Name.back(), false});
            EnterCriticalSection(&Lock);
            HiddenSoFar.push_back(Narrowed(Export.Library) + "!" + Export.Name);
            LeaveCriticalSection(&Lock);
        }
    }

    // Whether every name that is to be written back is.
    bool AllBack() const
    {
        size_t ToWriteBack = 0;
        for (const THiddenExport& Export : Hidden)
            ToWriteBack += Export.WrittenBackFor.empty() ? 0 : 1;
        size_t Back = 0;
        for (const THidden& Change : Changes)
            Back += Change.Back ? 1 : 0;
        return ToWriteBack > 0 && Back == ToWriteBack;
    }
};

TOlderProgram::TOlderProgram(const std::wstring& Executable,
                             const std::vector<THiddenExport>& Hidden, const std::wstring& Folder)
    : FState(std::make_unique<TState>())
{
    FState->Executable = Executable;
    FState->Folder = Folder;
    FState->Hidden = Hidden;
    InitializeCriticalSection(&FState->Lock);
    FState->Started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The debugger's thread: the one that starts the process is the one told of its events.
    FState->Thread = CreateThread(nullptr, 0, Debug, FState.get(), 0, nullptr);
    if (!FState->Thread) {
        FState->Fail("no debugger thread");
        return;
    }
    WaitForSingleObject(FState->Started, INFINITE);
    FInfo = FState->Info;
}

TOlderProgram::~TOlderProgram()
{
    Kill();
    if (FState->Thread) {
        // It ends with the process, or has left it already.
        WaitForSingleObject(FState->Thread, INFINITE);
        CloseHandle(FState->Thread);
    }
    CloseHandle(FState->Started);
    DeleteCriticalSection(&FState->Lock);
}

std::string TOlderProgram::Failures() const
{
    EnterCriticalSection(&FState->Lock);
    std::string Result = FState->Failures;
    LeaveCriticalSection(&FState->Lock);
    return Result;
}

std::vector<std::string> TOlderProgram::HiddenSoFar() const
{
    EnterCriticalSection(&FState->Lock);
    std::vector<std::string> Result = FState->HiddenSoFar;
    LeaveCriticalSection(&FState->Lock);
    return Result;
}

DWORD WINAPI TOlderProgram::Debug(void* Data)
{
    TState& State = *static_cast<TState*>(Data);
    STARTUPINFOW Startup = {sizeof(Startup)};
    std::wstring CommandLine = L"\"" + State.Executable + L"\"";
    if (!CreateProcessW(State.Executable.c_str(), CommandLine.data(), nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS, nullptr,
                        State.Folder.empty() ? nullptr : State.Folder.c_str(), &Startup,
                        &State.Info)) {
        State.Info = {};
        State.Fail("CreateProcessW: error " + std::to_string(GetLastError()));
        SetEvent(State.Started);
        return 1;
    }
    SetEvent(State.Started);
    for (;;) {
        DEBUG_EVENT Event;
        if (!WaitForDebugEvent(&Event, INFINITE)) {
            State.Fail("WaitForDebugEvent: error " + std::to_string(GetLastError()));
            return 1;
        }
        DWORD Answer = DBG_CONTINUE;
        switch (Event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (Event.u.CreateProcessInfo.hFile)
                CloseHandle(Event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (Event.u.LoadDll.hFile)
                CloseHandle(Event.u.LoadDll.hFile);
            State.Mapped(reinterpret_cast<uintptr_t>(Event.u.LoadDll.lpBaseOfDll));
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint is the debugger's; every other exception is the
            // program's own to handle.
            if (Event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                Answer = DBG_EXCEPTION_NOT_HANDLED;
            break;
        default: break;
        }
        ContinueDebugEvent(Event.dwProcessId, Event.dwThreadId, Answer);
        if (Event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
            return 0;
        if (State.AllBack()) {
            // Alone from here on: nothing is hidden any more that Wine's libraries import.
            DebugSetProcessKillOnExit(FALSE);
            DebugActiveProcessStop(State.Info.dwProcessId);
            return 0;
        }
    }
}
