#include "textfile.h"

#include "sysutils.h"

namespace {
thread_local int InOutRes = 0;
}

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
