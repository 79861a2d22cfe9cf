// The C runtime's hook for the errors of its math functions: the runtime's own writes each to
// the standard error stream, with the text of every kind of error. The program calls none of
// them; should one ever fail, 0 leaves the error to the function, as the runtime's hook does
// after its message.
#include <math.h>

extern "C" int __cdecl _matherr(struct _exception*)
{
    return 0;
}
