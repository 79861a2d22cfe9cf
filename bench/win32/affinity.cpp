// Sets the processors of every process of the Wine prefix it runs in:  bench_affinity MASK
// MASK is a number (0x3: processors 0 and 1). Wine gives each new thread its process's mask, not
// the Unix affinity its creator had, so the background programs (the desktop, services, ...) stay
// on the processors given here, and so do the threads they start later. Exit code 1 when a
// process could not be set.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>

int wmain(int Argc, wchar_t** Argv)
{
    if (Argc != 2) {
        fwprintf(stderr, L"usage: bench_affinity MASK\n");
        return 2;
    }
    DWORD_PTR Mask = wcstoul(Argv[1], nullptr, 0);
    HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (Snapshot == INVALID_HANDLE_VALUE)
        return 1;
    int Failed = 0;
    PROCESSENTRY32W Entry = {sizeof(Entry)};
    for (BOOL More = Process32FirstW(Snapshot, &Entry); More;
         More = Process32NextW(Snapshot, &Entry)) {
        if (Entry.th32ProcessID == 0)
            continue;
        HANDLE Process = OpenProcess(PROCESS_SET_INFORMATION | PROCESS_QUERY_INFORMATION, FALSE,
                                     Entry.th32ProcessID);
        if (!Process || !SetProcessAffinityMask(Process, Mask)) {
            fwprintf(stderr, L"%ls: its processors could not be set\n", Entry.szExeFile);
            ++Failed;
        }
        if (Process)
            CloseHandle(Process);
    }
    CloseHandle(Snapshot);
    return Failed ? 1 : 0;
}
