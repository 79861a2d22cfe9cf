// Callgrind counts the instructions of what runs inside Counted(...) and nothing else, when
// run with --instr-atstart=no --collect-atstart=no. Outside callgrind the requests do nothing.
#pragma once

#include <valgrind/callgrind.h>

template <class TBody> auto Counted(TBody Body)
{
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    auto Result = Body();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
    return Result;
}
