// Callgrind counts the instructions of what runs inside Counted(...) and nothing else, when
// run with --instr-atstart=no --collect-atstart=no. Outside callgrind the requests do nothing.
// The wall time of the body, system calls included, goes to the standard output in
// nanoseconds.
#pragma once

#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdio>

template <class TBody> auto Counted(TBody Body)
{
    auto Start = std::chrono::steady_clock::now();
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    auto Result = Body();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
    auto End = std::chrono::steady_clock::now();
    printf("%lld\n",
           static_cast<long long>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(End - Start).count()));
    return Result;
}
