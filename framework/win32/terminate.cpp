// The terminate handler, as Setup.exe links it.
#include <cstdlib>

// An exception that nothing catches ends the program at once. Without this, the runtime's
// default prints the exception's demangled type to a console that a windowed program does not
// have, and its demangler alone would be a fifth of the executable.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
} // namespace __gnu_cxx
