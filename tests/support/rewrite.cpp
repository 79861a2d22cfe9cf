#include "rewrite.h"

#include "framework/textfile.h"

int RewriteEmpty(const String& File)
{
    TextFile F;
    AssignText(F, File);
    if (int Code = IOResult())
        return Code;
    RewritText(F);
    if (int Code = IOResult())
        return Code;
    Close(F);
    return IOResult();
}
