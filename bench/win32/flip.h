// The marker flipped with the system's own calls and nothing in between, as the reference
// programs do it: present and not a folder -> deleted; else created empty. C and C++ alike.
#pragma once

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include <windows.h>

typedef wchar_t TNativeChar;

static inline bool Exists(const wchar_t* Marker)
{
    DWORD Attributes = GetFileAttributesW(Marker);
    return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

static inline bool Flip(const wchar_t* Marker)
{
    if (Exists(Marker))
        return DeleteFileW(Marker) != 0;
    HANDLE File = CreateFileW(Marker, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    return File != INVALID_HANDLE_VALUE && CloseHandle(File);
}
