// The C++ runtime's record of the exceptions being handled, as Setup.exe links it: one record
// for the process, since Setup.exe runs C++ code on its UI thread only. The runtime's own keeps
// one a thread in emulated thread-local storage, which brings that emulation and its locks.
namespace __cxxabiv1 {

struct __cxa_eh_globals
{
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

namespace {
__cxa_eh_globals Globals;
}

extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept
{
    return &Globals;
}

extern "C" __cxa_eh_globals* __cxa_get_globals_fast() noexcept
{
    return &Globals;
}

} // namespace __cxxabiv1
