// A library planted where a program might pick it up by name. Loaded into a process, it leaves a
// file named after itself in the sentinel folder, holding "static" when the system loaded it while
// starting the process and "dynamic" when it was loaded later, and lets the process go on.
// It needs nothing but ntdll, so that it can stand in for any other library.
#include <windows.h>
#include <winternl.h>

extern "C" NTSTATUS NTAPI NtWriteFile(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                      PLARGE_INTEGER, PULONG);

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID Reserved)
{
    if (Reason != DLL_PROCESS_ATTACH)
        return TRUE;
    static wchar_t Path[] = PLANT_SENTINELS L"\\" PLANT_NAME;
    UNICODE_STRING Name = {USHORT(sizeof(Path) - sizeof(wchar_t)), USHORT(sizeof(Path)), Path};
    OBJECT_ATTRIBUTES Attributes = {sizeof(Attributes),   nullptr, &Name,
                                    OBJ_CASE_INSENSITIVE, nullptr, nullptr};
    IO_STATUS_BLOCK Status;
    HANDLE File;
    if (NT_SUCCESS(NtCreateFile(&File, GENERIC_WRITE | SYNCHRONIZE, &Attributes, &Status, nullptr,
                                FILE_ATTRIBUTE_NORMAL, 0, FILE_OVERWRITE_IF,
                                FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, nullptr,
                                0))) {
        // Windows passes a non-null Reserved for the libraries it loads at the process's start.
        static char Static[] = "static", Dynamic[] = "dynamic";
        LARGE_INTEGER Offset = {};
        NtWriteFile(File, nullptr, nullptr, nullptr, &Status, Reserved ? Static : Dynamic,
                    Reserved ? sizeof(Static) - 1 : sizeof(Dynamic) - 1, &Offset, nullptr);
        NtClose(File);
    }
    return TRUE;
}
