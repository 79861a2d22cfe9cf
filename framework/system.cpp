#include "system.h"

#include <csignal>

int ExitCode = 0;

namespace {
volatile std::sig_atomic_t WorkDone = 0;
}

void MessageShown()
{
    WorkDone = 1;
}

int OutsideEndCode()
{
    return WorkDone ? ExitEndedAfterItsMessage : 1;
}

std::string DecimalText(int Value)
{
    // The digits from the last, of the magnitude as unsigned: the most negative value has none
    // as an int.
    char Digits[12];
    char* First = Digits + sizeof Digits;
    unsigned Rest = Value < 0 ? 0u - unsigned(Value) : unsigned(Value);
    do
        *--First = char('0' + Rest % 10);
    while (Rest /= 10);
    if (Value < 0)
        *--First = '-';
    return std::string(First, Digits + sizeof Digits);
}

std::string ToUtf8(std::u16string_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        char32_t c = Text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
            Text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (Text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            Out += char(c);
        } else if (c < 0x800) {
            Out += char(0xC0 | (c >> 6));
            Out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            Out += char(0xE0 | (c >> 12));
            Out += char(0x80 | ((c >> 6) & 0x3F));
            Out += char(0x80 | (c & 0x3F));
        } else {
            Out += char(0xF0 | (c >> 18));
            Out += char(0x80 | ((c >> 12) & 0x3F));
            Out += char(0x80 | ((c >> 6) & 0x3F));
            Out += char(0x80 | (c & 0x3F));
        }
    }
    return Out;
}

String FromUtf8(std::string_view Text)
{
    String Out;
    Out.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        unsigned char b = Text[i];
        int Extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t c = Extra == 0 ? b : Extra == 1 ? b & 0x1F : Extra == 2 ? b & 0x0F : b & 0x07;
        bool Valid = Extra >= 0 && i + Extra < Text.size();
        for (int k = 1; Valid && k <= Extra; ++k) {
            unsigned char n = Text[i + k];
            Valid = (n & 0xC0) == 0x80;
            c = (c << 6) | (n & 0x3F);
        }
        if (!Valid) {
            Out += u'\uFFFD';
            ++i;
            continue;
        }
        i += Extra + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            Out += char16_t(0xD800 + (c >> 10));
            Out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            Out += char16_t(c);
        }
    }
    return Out;
}
