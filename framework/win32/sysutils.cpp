#include "../sysutils.h"

#include "native.h"

namespace {

bool IsDirectoryLink(DWORD Attributes)
{
    return (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Attributes unreadable for another reason than absence: a file locked by another process
// still shows up in a directory search.
bool ExistsLockedOrShared(const String& FileName)
{
    WIN32_FIND_DATAW Data;
    HANDLE Find = FindFirstFileW(W(FileName), &Data);
    if (Find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(Find);
    return !(Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

bool FileExists(const String& FileName)
{
    DWORD Attributes = GetFileAttributesW(W(FileName));
    if (Attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD Error = GetLastError();
        return Error != ERROR_FILE_NOT_FOUND && Error != ERROR_PATH_NOT_FOUND &&
               Error != ERROR_INVALID_NAME && ExistsLockedOrShared(FileName);
    }
    if (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (Attributes & FILE_ATTRIBUTE_DIRECTORY)
            return false;
        // A link counts only when what it leads to can be opened.
        HANDLE File = CreateFileW(W(FileName), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (File != INVALID_HANDLE_VALUE) {
            CloseHandle(File);
            return true;
        }
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    return !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFile(const String& FileName)
{
    if (DeleteFileW(W(FileName)))
        return true;
    DWORD Error = GetLastError();
    DWORD Attributes = GetFileAttributesW(W(FileName));
    if (Attributes != INVALID_FILE_ATTRIBUTES && IsDirectoryLink(Attributes))
        return RemoveDirectoryW(W(FileName)) != 0;
    SetLastError(Error);
    return false;
}

int GetLastOSError()
{
    return int(GetLastError());
}

String GetModuleName()
{
    std::wstring Path(MAX_PATH, L'\0');
    for (;;) {
        DWORD Length = GetModuleFileNameW(nullptr, Path.data(), DWORD(Path.size()));
        if (Length < Path.size()) {
            Path.resize(Length);
            return FromW(Path.c_str());
        }
        Path.resize(Path.size() * 2);
    }
}

String LowerCase(const String& Text)
{
    String Out = Text;
    if (!Out.empty())
        CharLowerBuffW(reinterpret_cast<wchar_t*>(Out.data()), DWORD(Out.size()));
    return Out;
}
