#include "../textfile.h"

#include "native.h"

void RewritText(TextFile& F)
{
    HANDLE File = CreateFileW(W(F.Name), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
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
