#include "textfile.h"

#include "sysutils.h"

namespace {
// The program runs one thread, the UI thread: the pending result is the process's.
int InOutRes = 0;
} // namespace

void SetInOutRes(int Code)
{
    InOutRes = Code;
}

void AssignText(TextFile& F, const String& FileName)
{
    F.Name = FileName;
    F.Handle = -1;
    SetInOutRes(0);
}

int IOResult()
{
    int Code = InOutRes;
    InOutRes = 0;
    return Code;
}

void IOCheck()
{
    if (int Code = IOResult())
        throw EInOutError(Code);
}
