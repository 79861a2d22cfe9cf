// The C++ runtime's helpers that the standard library's templates call to throw, as Setup.exe
// links them. The runtime's own versions build the exception classes with their reference-counted
// string, and that string's whole instantiation comes along with them (a third of the
// executable) for errors that the program never meets. Here the exceptions that carry no text
// are the standard's own types; those that carry one are the framework's Exception with the
// runtime's text, which is what the framework's report makes of the standard's types too.
#include "../sysutils.h"

#include <cstdarg>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

// The runtime's formats: %s, %zu and %% only, as its own formatter has them, cut where the
// runtime cuts them (512 characters beyond the format's length; the formats are far shorter).
class TFormatted
{
public:
    void Add(char C)
    {
        if (FLength < sizeof(FText) - 1)
            FText[FLength++] = C;
    }
    void Add(const char* Text)
    {
        while (*Text)
            Add(*Text++);
    }
    const char* Text()
    {
        FText[FLength] = 0;
        return FText;
    }

private:
    char FText[1024];
    size_t FLength = 0;
};

void Format(TFormatted& Out, const char* Format, va_list Arguments)
{
    for (const char* P = Format; *P; ++P) {
        if (*P != '%') {
            Out.Add(*P);
        } else if (P[1] == 's') {
            Out.Add(va_arg(Arguments, const char*));
            ++P;
        } else if (P[1] == 'z' && P[2] == 'u') {
            size_t Value = va_arg(Arguments, size_t);
            char Digits[24], *D = Digits + sizeof(Digits);
            *--D = 0;
            do
                *--D = char('0' + Value % 10);
            while (Value /= 10);
            Out.Add(D);
            P += 2;
        } else {
            Out.Add('%');
            if (P[1] == '%')
                ++P;
        }
    }
}

[[noreturn]] void ThrowText(const char* Text)
{
    throw Exception(FromUtf8(Text));
}

} // namespace

namespace std {

void __throw_bad_alloc()
{
    throw bad_alloc();
}

void __throw_bad_array_new_length()
{
    throw bad_array_new_length();
}

void __throw_bad_exception()
{
    throw bad_exception();
}

void __throw_bad_cast()
{
    throw bad_cast();
}

void __throw_bad_typeid()
{
    throw bad_typeid();
}

void __throw_logic_error(const char* Text)
{
    ThrowText(Text);
}

void __throw_domain_error(const char* Text)
{
    ThrowText(Text);
}

void __throw_invalid_argument(const char* Text)
{
    ThrowText(Text);
}

void __throw_length_error(const char* Text)
{
    ThrowText(Text);
}

void __throw_out_of_range(const char* Text)
{
    ThrowText(Text);
}

void __throw_out_of_range_fmt(const char* Format, ...)
{
    va_list Arguments;
    va_start(Arguments, Format);
    TFormatted Text;
    ::Format(Text, Format, Arguments);
    va_end(Arguments);
    ThrowText(Text.Text());
}

void __throw_runtime_error(const char* Text)
{
    ThrowText(Text);
}

void __throw_range_error(const char* Text)
{
    ThrowText(Text);
}

void __throw_overflow_error(const char* Text)
{
    ThrowText(Text);
}

void __throw_underflow_error(const char* Text)
{
    ThrowText(Text);
}

} // namespace std
