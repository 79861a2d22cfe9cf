// The marker flipped with the system's own calls and nothing in between, as the reference
// programs do it: present and not a folder -> deleted; else created empty.
#pragma once

#include <windows.h>

using TNativeChar = wchar_t;

inline bool Exists(const wchar_t* Marker)
{
    DWORD Attributes = GetFileAttributesW(Marker);
    return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

inline bool Flip(const wchar_t* Marker)
{
    if (Exists(Marker))
        return DeleteFileW(Marker);
    HANDLE File = CreateFileW(Marker, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return File != INVALID_HANDLE_VALUE && CloseHandle(File);
}
