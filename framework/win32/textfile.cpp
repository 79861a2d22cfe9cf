#include "../textfile.h"

#include "native.h"

namespace {

// The file at Name opened for writing with read sharing, never through a link: a new file when
// there is none, else the entry itself (not what it leads to) and only when it is an ordinary
// file, then truncated. Whoever can write into the folder could otherwise have the file created,
// or truncated, wherever a link there points. INVALID_HANDLE_VALUE, with the last error set,
// when it cannot be opened.
HANDLE OpenForRewrite(const wchar_t* Name)
{
    HANDLE File = CreateFileW(Name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (File != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
        return File;
    File = CreateFileW(Name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (File == INVALID_HANDLE_VALUE) {
        // A name that is taken for a new file but leads nowhere when opened: a link to nothing
        // (Wine shows a Unix link as what it leads to, and one that leads nowhere as nothing).
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            SetLastError(ERROR_ACCESS_DENIED);
        return File;
    }
    BY_HANDLE_FILE_INFORMATION Information = {};
    if (GetFileInformationByHandle(File, &Information) &&
        !(Information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && SetEndOfFile(File))
        return File;
    DWORD Error = GetLastError();
    if (Information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        Error = ERROR_ACCESS_DENIED;
    CloseHandle(File);
    SetLastError(Error);
    return INVALID_HANDLE_VALUE;
}

} // namespace

void RewritText(TextFile& F)
{
    HANDLE File = OpenForRewrite(W(F.Name));
    if (File == INVALID_HANDLE_VALUE) {
        SetInOutRes(int(GetLastError()));
        return;
    }
    F.Handle = reinterpret_cast<intptr_t>(File);
    SetInOutRes(0);
}

void Close(TextFile& F)
{
    if (F.Handle == -1) {
        SetInOutRes(FileNotOpen);
        return;
    }
    HANDLE File = reinterpret_cast<HANDLE>(F.Handle);
    F.Handle = -1;
    SetInOutRes(CloseHandle(File) ? 0 : int(GetLastError()));
}
